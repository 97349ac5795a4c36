// The study review: outside any exam the student pages through the questions of one
// section (category), or of all sections in turn, each question shown with its five
// choices in stored order, the right one picked out in colour and named, its explanation
// on request, and printed on LPT1 with Enter.
//
// It serves two main-menu choices, told apart by shell::MainMenuChoice: "R" walks the
// pools::BankPool, "V" the pools::MissedPool and also shows how often each question was
// missed. The shell repeats SubjectMenu and, unless Exit was chosen, StudyReview, until
// SelectedSection is kExit; it loads the MissedPool before V.
//
// A section's list is its Numbers in the walked pool, from place 1 up to the section's
// count, ending early at an empty place (0). The review reads questions only by number.
//
// Keys in the review: PgUp and PgDn page (in all-sections mode across sections), Space
// shows the explanation, Enter prints the question, Esc goes back to the section menu;
// every other key is ignored.
#ifndef EXAMPREP_REVIEW_STUDY_H_
#define EXAMPREP_REVIEW_STUDY_H_

#include <cstdint>

namespace study {

constexpr uint8_t kAllSections = 0;
constexpr uint8_t kExit = 100;

// The result of SubjectMenu: kAllSections, a category 1 to 8, or kExit.
extern uint8_t SelectedSection;

// The section menu ("ABPMYCTNFE"; E and Esc are Exit) on a yellow-on-blue screen. A
// section without questions in the walked pool gets NoQuestionsInSectionPopup and the
// menu again. Leaves the start-up screen, cleared.
// R checks too: a section's list ends at its count, so an empty bank section has nothing
// to show, and the pop-up says so rather than showing a review form of a question read
// earlier or returning silently to the menu.
void SubjectMenu();

// Runs the review of SelectedSection until Esc. In all-sections mode it opens on the
// first question of the first section that has any; when no section has one it shows
// NoMoreQuestionsPopup and returns.
void StudyReview();

// The review form for questions::CurrentQuestion and the current section, over rows 1
// to 24. For V a question without an entry in the missed-questions file shows 0 times
// missed, not the count of the entry read before it, as in the exam review.
void ShowReviewForm();

// All-sections mode: on to the first question of the next section that has questions,
// or back to the last question of the nearest earlier section the review went through.
// When there is none, NoMoreQuestionsPopup, and section and question stay.
void NextSection();
void PreviousSection();

// Prints questions::CurrentQuestion on lpt::PrinterOutput as plain lines ended by CR LF,
// the page ended by a form feed. False when the printer refused any of it.
bool PrintQuestion();

// Each shows its message in a box over rows 22 to 24 and waits for a key; the screen
// under it is not restored.
void NoQuestionsInSectionPopup();
void NoMoreQuestionsPopup();
void NoQuestionsInFilePopup();

}  // namespace study

#endif  // EXAMPREP_REVIEW_STUDY_H_
