// The exam runner: shows the picked questions one screen at a time, takes the student's
// answer to each, sure (the letter, then Enter) or guessed (the letter, then the Space
// bar), lets the student page and jump between questions through the F1 help menu, and
// ends when the student ends or abandons the exam or the time of a timed exam runs out.
//
// It reads QuestionCount, QuestionNumbers, AnswerOrders, Timed and ExamTitle of
// exam::ExamState and writes Answers, the guessed list, UnansweredCursor, EndRequested
// and ExamAborted. Each screen reads its question again from the question bank; a
// question that cannot be read is shown with empty text and choices, never with the text
// of the question read before it, which would stand over another question's layout.
//
// Only the timer's own time-up stop ends the exam by time: a character 255 typed while
// time is left, or in an untimed exam, is a key that answers nothing.
//
// The guessed list has room for exam::kPositions confirmations; a confirmation beyond
// them is not recorded (the answer itself stands).
#ifndef EXAMPREP_EXAM_RUNNER_H_
#define EXAMPREP_EXAM_RUNNER_H_

#include <cstdint>

namespace runner {

// The question screen.
constexpr int kAnswerRow = 16;
constexpr int kAnswerColumn = 33;

// The help menu's actions, by their hot letters in menu order.
constexpr char kHelpKeys[] = "USLFNEAX";
constexpr char kNextUnanswered = 'U';
constexpr char kSpecificQuestion = 'S';
constexpr char kLastAnswered = 'L';
constexpr char kFirstQuestion = 'F';
constexpr char kFinalQuestion = 'N';
constexpr char kEndExam = 'E';
constexpr char kAbortExam = 'A';
constexpr char kExitHelp = 'X';

// Runs the exam from position 1 until EndRequested or ExamAborted; a timed exam starts
// its clock first. Leaves the screen cleared in yellow on black.
void RunExam();

// Draws the question screen of position from questions::CurrentQuestion, with the
// position's answer layout and answer; clears nothing. Leaves the text colour yellow on
// black and the cursor on the answer.
void ShowQuestion(int position);

// From UnansweredCursor upward, the first position whose answer is blank, or N when
// none is found first; stores it in UnansweredCursor and returns it.
int FindNextUnanswered();

// The question-number pop-up over rows 22 to 24: asks until a number from 1 to count is
// entered, and returns it, or current when the student leaves with Esc.
int AskQuestionNumber(int current, int count);

// The help menu on a cleared yellow-on-blue screen: returns one of the actions above;
// Esc and F10 count as kExitHelp.
char ChooseHelpAction();

}  // namespace runner

#endif  // EXAMPREP_EXAM_RUNNER_H_
