// The results of a finished exam: its date, scoring, saving to the score history, the
// missed-questions pool, the results form with its rating, and printing the form.
//
// The results form is a 60 x 20 image shown at screen row 2, column 11 (rows 2 to 21,
// columns 11 to 70), clear colour 0Eh. Its 29 fields show, by category row, Requested,
// CorrectByCategory and PercentByCategory of exam::ExamState; on the "Cumulative Score"
// row QuestionCount, TotalCorrect and OverallPercent; and above the table
// scores::SavedExamNumber ("Exam#") and the Date of scores::CurrentScore. A field
// holding its blank marker shows empty: the rows of categories not requested, the exam
// number of an exam not saved.
#ifndef EXAMPREP_EXAM_RESULTS_H_
#define EXAMPREP_EXAM_RESULTS_H_

#include "exam/scoretable.h"
#include "storage/history.h"

namespace results {

// What ShowResultsForm does with the filled form.
using FormMode = scoretable::FormMode;

// After an exam that was not aborted (exam::ExamState.ExamAborted false): the date
// question, scoring, for a bank exam (shell::MainMenuChoice "B") the save question and
// the missed-pool update, the form, the rating on row 22, the print question, and
// "Press any key ..." on row 25. The exam review follows when WrongCount > 0.
void RunResults();

// Writes the 29 fields into the form's image from exam::ExamState and the score
// history's SavedExamNumber and CurrentScore.Date, then shows or prints it. The score
// reports fill those same values from a saved record and call it too.
void ShowResultsForm(FormMode mode);

// The answer history's record of the finished exam in exam::ExamState, dated with the
// Date of scores::CurrentScore; its examNumber is left 0 for the save to set. Per
// position: the question, its category, the stored choice the answer given stands for
// (none for a blank), whether it is right, and sure unless the answer standing was last
// confirmed as a guess (an unanswered position is not sure). A timed exam's time used is
// the time allowed less the time left at the runner's last look at the clock.
history::Exam ExamHistory();

// Adds the wrongly answered and unanswered questions of the review list (entries 1 to
// WrongCount) to "Missed.000": one more TimesMissed for a question already there, a new
// entry missed once otherwise. One record manager transaction: all or nothing, safe
// against another session updating at the same time; a failure is shown once and leaves
// the pool as it was.
void UpdateMissedPool();

}  // namespace results

#endif  // EXAMPREP_EXAM_RESULTS_H_
