// The exam review: after a finished exam the student pages through every question that
// counted against them (the wrongly answered and unanswered ones, then every guessed-
// answer confirmation), each shown with its choices in the shuffled order of the exam,
// the correct letter, the student's letter and how often the question has been missed.
//
// The review reads the finished exam::ExamState (WrongCount, GuessCount, the review
// list, AnswerOrders, Answers, ExamTitle) and writes nothing to it or to any file.
// Review positions 1 to WrongCount are the wrong and unanswered questions in exam order;
// WrongCount + 1 to WrongCount + GuessCount the guessed confirmations in the order made.
//
// Keys on the review screen: PgUp and PgDn page, Space opens the explanation, F1 the help
// menu (first question, final question, return to main menu, exit help); every other key,
// Esc and Enter included, does nothing.
#ifndef EXAMPREP_REVIEW_EXAMREVIEW_H_
#define EXAMPREP_REVIEW_EXAMREVIEW_H_

#include <cstdint>

namespace examreview {

// Runs the review from position 1 until the student chooses "Return to main menu".
// The shell calls it only when WrongCount is above 0.
void ExamReview();

// Clears the screen in yellow on black and draws the review screen of one review
// position (1 to WrongCount + GuessCount) from questions::CurrentQuestion, which the
// caller has read, and the exam record. Reads the question's missed-pool entry itself;
// a question with no entry shows "Missed 0 time(s)".
void DrawExamReviewScreen(int16_t position);

// What the help menu asks for.
enum class HelpAction { kFirst, kFinal, kLeave, kNone };
// The help menu ("FNRE") on a yellow-on-blue screen; leaves the start-up screen, cleared.
// Esc and "Exit help" give kNone.
HelpAction ExamReviewHelpMenu();

// Shows the explanation of questions::CurrentQuestion in a box over rows 16 to 25 until
// a key is pressed, then leaves the start-up screen, cleared; the caller draws again.
// The study review uses it too.
void ShowExplanation();

}  // namespace examreview

#endif  // EXAMPREP_REVIEW_EXAMREVIEW_H_
