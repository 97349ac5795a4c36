// The score reports: the student's saved exams from the score history "Scores.Dat",
// one exam chosen by its number or all of them summed per category ("Diagnostic Exam
// Results"), each shown on the screen and, when the student wants, printed on LPT1.
//
// The one-exam report loads the record into the result fields of exam::ExamState, the
// exam number into scores::SavedExamNumber and the date stays in scores::CurrentScore,
// so that the exam's own results form (results::ShowResultsForm) shows it unchanged.
// The all-exams report keeps its counts in AllExamSums, 32-bit so that no number of
// saved exams makes a sum wrap or read as the blank 32767, and its percentages in
// PercentByCategory and OverallPercent of exam::ExamState. Viewing a report overwrites
// those fields and CurrentScore; the reports never write the file.
//
// Every read opens and closes the file itself. A missing or empty file shows
// "** Incorrect Data Disk **  Press any key to continue" on row 17, any other open
// failure "** Disk Error **  Press any key to continue", and the report goes back to the
// menu; a failure after a successful open stops the program with the run-time error.
#ifndef EXAMPREP_REVIEW_REPORTS_H_
#define EXAMPREP_REVIEW_REPORTS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "exam/results.h"
#include "storage/pools.h"
#include "storage/scorefile.h"

namespace reports {

// The reports menu's hot keys, one per entry: One exam, All exams, Exit.
constexpr char kReportsMenuKeys[] = "OAE";

// The letter ReportsMenu chose: "O", "A" or "E" (Esc counts as "E").
extern std::string ReportsChoice;

// The sums over all saved exams (storage/scorefile.h, which examstats shares). A
// category that no saved exam held has Questions 0: the form shows its count and its
// percentage empty and its correct count 0.
using ExamSums = scorefile::ExamSums;
extern ExamSums AllExamSums;

// The reports loop for the main menu's "rePorts": the menu, then the report chosen,
// until Exit.
void ScoreReports();

// The menu box at row 11, column 34 on a screen cleared in yellow on blue; leaves the
// choice in ReportsChoice. The screen is not cleared afterwards: the messages that
// follow appear below the menu.
void ReportsMenu();

// One saved exam: asked by number on row 17 unless there is only one, shown in the
// results form, then the print question.
void OneExamReport();

// All saved exams summed, shown with today's date in the diagnostic form; the date
// question (a changed date is used for this report only), the form again, then the
// print question.
void AllExamsReport();

// Edits a 4-digit exam number at the cursor, with "Esc to exit" on the bottom line, until
// the student enters a number from 1 to count (anything else is refused silently and
// the field starts again empty). Returns the number, or 32767 after Esc or Abort.
int16_t AskExamNumber(int16_t count);

// Reads exam number (from 1) into scores::CurrentScore and its results into the working
// values of exam::ExamState; on failure sets scores::ScoreFileFailed.
void LoadScoreRecord(int16_t number);

// Fills AllExamSums and the percentages: per category the ratio of the summed correct
// answers to the summed questions (an exam with more questions weighs more), blank for
// a category no exam held; on failure sets scores::ScoreFileFailed.
void SumAllExams();

// The diagnostic form, 60 x 20 at screen row 2, column 11 like the results form, filled
// from AllExamSums and the percentages, with date (MMDDYY) as the report's date; shown
// (the screen cleared first, no key waited for) or printed on LPT1 (the caller has
// tested shared::PrinterReady).
void ShowDiagnosticForm(results::FormMode mode, std::string_view date);

}  // namespace reports

#endif  // EXAMPREP_REVIEW_REPORTS_H_
