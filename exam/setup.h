// The exam setup form: before every exam the student says whether it is timed, how many
// questions it has, and how many of them the computer is to pick from each category.
//
// The form shows how many questions each category holds in the pool the exam draws from
// (the bank pool, or the missed pool for the missed-questions exam), adds the typed
// category counts up as "Questions Picked" and shows what remains. The exam can be
// started from the help menu (F1) only when the category counts add up exactly to the
// number of questions. A category without questions in the pool is never visited.
//
// Refused counts are never kept: the field gets its previous value back, a pop-up on
// rows 23 to 25 says why (a blank, zero or negative question count is refused without
// one) and the same field is edited again. Esc leaves a count unchecked in its field,
// which is then edited again; the check comes when the field is left another way.
#ifndef EXAMPREP_EXAM_SETUP_H_
#define EXAMPREP_EXAM_SETUP_H_

#include <cstdint>

namespace setup {

// Shows the form and edits it until the exam can start or the student leaves. The
// caller has set ExamTitle and cleared ExamAborted. Reads ExamTitle and the counts of the
// pool it selects; writes Timed, QuestionCount, Requested, BankTotal and ExamAborted. On
// return either ExamAborted is true (Return to main menu, or F10 confirmed), or
// QuestionCount lies in 1 to 160 and equals the sum of the Requested entries that are not
// blank. A category count of 0 is taken as blank (not requested); a negative one is
// refused.
void RunExamSetup();

// The pop-ups of the form.
enum class Popup : uint8_t {
  kInvalidEntry,      // "Invalid Entry   *** Press any key to continue **"
  kTooManyQuestions,  // "Maximum of 160 questions allowed    *** Press any key to continue ***"
  kCannotStart,       // "Cannot start exam   *** Press any key to continue ***"
};
// Shows the pop-up on rows 23 to 25 over what stands there and waits for any key. The
// caller redraws the form.
void ShowPopup(Popup popup);

// The help menu on a screen cleared in yellow on blue: 'S' (Start exam), 'R' (Return to
// main menu), 'E' (Exit help), or character 0 when it was left with Esc or F10.
char HelpMenu();

}  // namespace setup

#endif  // EXAMPREP_EXAM_SETUP_H_
