// The exam runner: the question screen, the answer entry, paging, the help menu and the
// question-number pop-up.
#include "exam/runner.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "exam/state.h"
#include "exam/timer.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"
#include "storage/questions.h"

namespace runner {
namespace {

using exam::ExamState;
namespace scan = console::scan;

// Drives an exam as a loop over one current position: each pass clears the screen, reads that
// question into the shared CurrentQuestion, draws it, waits for keys, and turns the way the entry
// ended into a move or a stop flag. Answers and guesses go straight into the shared ExamState as
// they are typed, so leaving a question by any route keeps them. The help menu and the number
// pop-up only change the position or set a flag; the next pass redraws the question. Positions,
// answers and the guessed list all count from 1.
constexpr char kUnanswered = ' ';

// --- The question screen ---------------------------------------------------------------------

constexpr int kTitleColumn = 4;
constexpr int kPositionColumn = 33;
constexpr int kTimeLeftColumn = 60;
constexpr int kFirstTextRow = 3;
// The five choices fill rows 10 to 14, right up to the rule on row 15, so these rows must move
// together.
constexpr int kFirstChoiceRow = 10;
constexpr int kUpperRuleRow = 2;
constexpr int kLowerRuleRow = 15;
constexpr int kRuleLength = 79;
constexpr int kKeyLineRow = 24;
constexpr int kPagingLineRow = 25;
constexpr char kAnswerPrompt[] = "Enter the correct answer (A-E)? ";
constexpr char kTimeLeftText[] = "Time left: ";
// The prompt is 32 characters long and starts in column 1, so the answer cell in column 33 follows
// it directly; rewording the prompt to another length stops the build here.
static_assert(sizeof kAnswerPrompt - 1 == kAnswerColumn - 1);

struct Piece {
  std::string_view text;
  uint8_t colour;
};
constexpr Piece kKeyLine[] = {
    {"Answer & <Enter> --> ", colours::kLightBlue},
    {"Sure Answer    ", colours::kLightRed},
    {"Answer & <Space Bar> --> ", colours::kLightBlue},
    {"Guessed Answer", colours::kLightRed},
};
constexpr Piece kPagingLine[] = {
    {"PgUp --> ", colours::kLightBlue}, {"Previous Question   ", colours::kLightRed},
    {"PgDn --> ", colours::kLightBlue}, {"Next Question   ", colours::kLightRed},
    {"F1 --> ", colours::kLightBlue},   {"Help Menu", colours::kLightRed},
};

// --- The help menu ---------------------------------------------------------------------------

constexpr int kHelpRow = 8;
constexpr int kHelpColumn = 22;
constexpr int kHelpWidth = 38;
// One row for each of the eight items plus the top and bottom border.
constexpr int kHelpRows = 10;
constexpr int kHelpItems = sizeof kHelpKeys - 1;
// In the order of kHelpKeys; each item's hot letter is the first occurrence of its key.
constexpr std::string_view kHelpItemTexts[kHelpItems] = {
    "first or next Unanswered question", "find Specific question", "Last question answered",
    "First question", "fiNal question", "End exam & compile results", "Abort exam",
    "eXit help",
};
images::StoredImage<kHelpWidth, kHelpRows> helpImage;

// --- The question-number pop-up ------------------------------------------------------------

constexpr int kPopupRow = 22;
// The 19 characters before the digits put III at column 32 + 19 = 51, which is where kNumberOffset
// places the field; text, column and offset have to change together.
constexpr int kPopupTextColumn = 32;
constexpr int kNumberImageRow = 2;
constexpr int kNumberOffset = 50;  // image column 51, from the pop-up's left edge
constexpr int16_t kNumberLength = 3;
constexpr char kPopupText[] = "Enter Question --> III";
prompts::PopupImage popupImage;

// --- Drawing -----------------------------------------------------------------------------------

void Put(int row, int column, std::string_view text, uint8_t colour) {
  images::SetColour(colour);
  // GotoXY takes the column first, the reverse of Put's own parameters.
  console::GotoXY(column, row);
  console::Write(text);
}

// Positions the cursor once and lets each piece start where the one before it ended, so the spaces
// inside the texts are the gaps. On the key line the first piece is 21 characters long and the
// second therefore starts in column 22.
void PutPieces(int row, const Piece* pieces, int count) {
  console::GotoXY(1, row);
  for (int i = 0; i < count; ++i) {
    images::SetColour(pieces[i].colour);
    console::Write(pieces[i].text);
  }
}

// Builds both stored images on first use. The menu and the pop-up each call it, so either works
// without RunExam having run.
void ComposeImages() {
  static bool composed = false;
  if (composed) return;
  keys::ComposeMenuBox(helpImage, 3, kHelpItemTexts, kHelpKeys, colours::kLightRed);
  prompts::ComposePopup(popupImage, kPopupTextColumn, kPopupText, colours::kYellowOnBlue);
  composed = true;
}

// --- The answer entry --------------------------------------------------------------------------

enum class Left { kEnter, kEscape, kExtended, kTimeUp };
struct EntryEnd {
  Left how;
  uint8_t scan;  // for kExtended
};

// Keeps movement within 1 to exam::kPositions, so a count of 0 still leaves position 1 to show and
// an oversized count cannot carry a position past the arrays.
int QuestionCount() { return std::clamp<int>(ExamState.QuestionCount, 1, exam::kPositions); }

uint8_t ReadEntryKey() {
  return keys::UpCase(ExamState.Timed ? timer::TimedReadKey() : console::ReadKey());
}

// Only the timer's own stop is the time-up code: a character 255 typed while time is left
// (or in an untimed exam) is an ordinary key.
bool IsTimeUp(uint8_t key) {
  return key == timer::kTimeUp && ExamState.Timed && ExamState.TimeLeft <= 0;
}

// Stores and echoes at once, so the answer stands even if the time runs out before Enter. Writing
// moves the cursor on, hence the move back. Entries already in the guessed list stay there.
void StoreAnswer(int position, char answer) {
  ExamState.Answers[position] = answer;
  ExamState.Guessed[position] = false;  // a new answer, not yet confirmed as a guess
  Put(kAnswerRow, kAnswerColumn, std::string_view(&answer, 1), colours::kYellowOnBlack);
  console::GotoXY(kAnswerColumn, kAnswerRow);
}

void RecordGuess(int position) {
  exam::ExamRecord& e = ExamState;
  // Set before the check for room, so the position still counts as guessed when the list is full.
  e.Guessed[position] = true;
  if (e.GuessCount >= exam::kPositions) return;
  // Incremented before use, so entries occupy 1 to GuessCount. Confirming the same position twice
  // adds two entries.
  ++e.GuessCount;
  e.GuessedNumbers[e.GuessCount] = e.QuestionNumbers[position];
  e.GuessedPositions[e.GuessCount] = static_cast<int16_t>(position);
}

// Each letter or Backspace stores the answer and toggles confirming; the Space bar while
// confirming records a guess and leaves, any other key ends confirming. Enter leaves with
// the answer as it stands.
EntryEnd EnterAnswer(int position) {
  bool confirming = false;
  for (;;) {
    const uint8_t key = ReadEntryKey();
    // A zero announces an extended key whose scan code is the next read. That code must be taken
    // here, and without UpCase, which could change it, or it would be mistaken for a typed
    // character.
    if (key == 0) return {Left::kExtended, console::ReadKey()};
    if (IsTimeUp(key)) return {Left::kTimeUp, 0};
    if (key == console::key::kEsc) return {Left::kEscape, 0};
    // Guessed is left alone, so pressing Enter on an earlier guess without retyping the letter
    // keeps it a guess.
    if (key == console::key::kEnter) return {Left::kEnter, 0};
    if ((key >= 'A' && key <= 'E') || key == console::key::kBackspace) {
      StoreAnswer(position, key == console::key::kBackspace ? kUnanswered : static_cast<char>(key));
      // A toggle, not a set: after B then C it is off again and a Space is ignored, while after B,
      // C, D it is on and the Space records D as a guess. Backspace toggles too, so a blank can be
      // recorded as a guess.
      confirming = !confirming;
      continue;
    }
    if (confirming && key == console::key::kSpace) {
      RecordGuess(position);
      return {Left::kEnter, 0};
    }
    confirming = false;
  }
}

// A question that cannot be read is shown empty, so that no other question's text stands
// over this position's layout.
void ReadQuestion(int position) {
  if (questions::GetQuestion(ExamState.QuestionNumbers[position])) return;
  questions::QuestionRecord& q = questions::CurrentQuestion;
  for (auto& line : q.TextLines) line.assign("");
  for (auto& choice : q.Choices) choice.assign("");
}

// --- Moving between questions ----------------------------------------------------------------

struct Place {
  int current = 1;
  // A jump through the menu does not raise this by itself. From 3, jumping to 5 and asking for the
  // last question returns to 3, but PgUp from 5 first counts 5 as reached.
  int furthest = 1;  // the highest position reached by moving forward
};

void MoveForward(Place& p) {
  if (p.current < QuestionCount()) {
    ++p.current;
    p.furthest = std::max(p.furthest, p.current);
  }
}

// The help menu has covered the question screen; the question-number pop-up stands over
// it again, CurrentQuestion still holding the question shown. A timed exam shows the time
// left at the last look at the clock, which stands still while the pop-up asks.
void RedrawQuestionScreen(int position) {
  images::SetColour(colours::kYellowOnBlack);
  console::ClrScr();
  ShowQuestion(position);
  // ShowQuestion draws only the label, so the time itself is added here.
  if (ExamState.Timed) timer::WriteTimeLeft(ExamState.TimeLeft);
}

void ActOnHelp(Place& p) {
  exam::ExamRecord& e = ExamState;
  const int n = QuestionCount();
  switch (ChooseHelpAction()) {
    case kNextUnanswered:
      p.furthest = std::max(p.furthest, p.current);
      // Repeating the search without moving otherwise steps past the position shown.
      if (e.UnansweredCursor != 1 && e.UnansweredCursor != n) ++e.UnansweredCursor;
      // A cursor of 1 stands for a fresh search and is not advanced; at n it stays so as not to
      // pass the end. With 1 and 2 answered out of 5, the first search stops at 3 and the next
      // starts from 4. If position 1 is blank, repeating the search stays there.
      p.current = FindNextUnanswered();
      break;
    case kSpecificQuestion:
      // Moves outside the unanswered search put the cursor back to 1, so the next search begins at
      // the lowest position again.
      e.UnansweredCursor = 1;
      // Has to come before the pop-up, which covers only rows 22 to 24 and would otherwise stand
      // over the help menu.
      RedrawQuestionScreen(p.current);
      p.current = AskQuestionNumber(p.current, n);
      images::SetColour(colours::kYellowOnBlack);
      break;
    case kLastAnswered:
      p.current = p.furthest;
      e.UnansweredCursor = 1;
      break;
    case kFirstQuestion:
      e.UnansweredCursor = 1;
      // Must run before current is overwritten, or the position being left would be lost.
      p.furthest = std::max(p.furthest, p.current);
      p.current = 1;
      break;
    case kFinalQuestion:
      e.UnansweredCursor = 1;
      p.furthest = std::max(p.furthest, p.current);
      p.current = n;
      break;
    case kEndExam:
      e.EndRequested = true;
      break;
    case kAbortExam:
      e.ExamAborted = true;
      break;
    default:
      break;
  }
}

void ActOnEntryEnd(const EntryEnd& end, Place& p) {
  exam::ExamRecord& e = ExamState;
  switch (end.how) {
    case Left::kEnter:
      e.UnansweredCursor = 1;
      MoveForward(p);
      break;
    case Left::kEscape:
      // Nothing moves, so RunExam draws the same question again; unhandled extended keys end the
      // same way.
      break;
    case Left::kTimeUp:
      e.EndRequested = true;
      break;
    case Left::kExtended:
      if (end.scan == scan::kPgUp) {
        e.UnansweredCursor = 1;
        p.furthest = std::max(p.furthest, p.current);
        p.current = std::max(p.current - 1, 1);
      } else if (end.scan == scan::kPgDn) {
        e.UnansweredCursor = 1;
        MoveForward(p);
      } else if (end.scan == scan::kF1) {
        ActOnHelp(p);
      }
      break;
  }
}

}  // namespace

// ExamAborted is not reset here, so it must be false on entry; otherwise the exam ends after the
// first question's entry.
void RunExam() {
  exam::ExamRecord& e = ExamState;
  e.EndRequested = false;
  e.GuessCount = 0;
  // Clears the whole array, not just the positions in use, so no answer from an earlier, longer
  // exam remains.
  std::fill(std::begin(e.Answers), std::end(e.Answers), kUnanswered);
  std::fill(std::begin(e.Guessed), std::end(e.Guessed), false);
  e.UnansweredCursor = 1;
  Place place;
  if (e.Timed) timer::StartExamClock();
  do {
    images::SetColour(colours::kYellowOnBlack);
    console::ClrScr();
    // Must precede ShowQuestion, which draws whatever CurrentQuestion holds.
    ReadQuestion(place.current);
    ShowQuestion(place.current);
    ActOnEntryEnd(EnterAnswer(place.current), place);
  } while (!e.EndRequested && !e.ExamAborted);
  images::SetColour(colours::kYellowOnBlack);
  console::ClrScr();
}

void ShowQuestion(int position) {
  const exam::ExamRecord& e = ExamState;
  const questions::QuestionRecord& q = questions::CurrentQuestion;

  Put(1, kTitleColumn, e.ExamTitle, colours::kLightCyan);
  char counter[32];
  std::snprintf(counter, sizeof counter, "Questions %3d Of %d", position, e.QuestionCount);
  Put(1, kPositionColumn, counter, colours::kLightRed);
  if (e.Timed) Put(1, kTimeLeftColumn, kTimeLeftText, colours::kLightRed);
  const std::string rule(kRuleLength, '=');
  Put(kUpperRuleRow, 1, rule, colours::kLightGrey);
  for (int i = 0; i < questions::kTextLines; ++i) {
    Put(kFirstTextRow + i, 1, q.TextLines[i].text(), colours::kYellowOnBlack);
  }
  const exam::AnswerOrder& order = e.AnswerOrders[position];
  for (int letter = 1; letter <= questions::kChoices; ++letter) {
    std::string line = {static_cast<char>('A' + letter - 1), ')', ' '};
    // ChoiceAt holds choice numbers from 1, hence the - 1, and each entry must lie in 1 to
    // kChoices. With the order 3, 1, 2, 5, 4, letter A shows Choices[2].
    line += q.Choices[order.ChoiceAt[letter] - 1].text();
    Put(kFirstChoiceRow + letter - 1, 1, line, colours::kYellowOnBlack);
  }
  Put(kLowerRuleRow, 1, rule, colours::kLightGrey);
  Put(kAnswerRow, 1, kAnswerPrompt, colours::kLightCyan);
  PutPieces(kKeyLineRow, kKeyLine, std::size(kKeyLine));
  PutPieces(kPagingLineRow, kPagingLine, std::size(kPagingLine));
  Put(kAnswerRow, kAnswerColumn, std::string_view(&e.Answers[position], 1),
      colours::kYellowOnBlack);
  console::GotoXY(kAnswerColumn, kAnswerRow);
}

int FindNextUnanswered() {
  exam::ExamRecord& e = ExamState;
  const int n = QuestionCount();
  // The search runs upward only and does not wrap: with "A CDE" and the cursor at 3 it returns 5,
  // although 2 is blank. A result of n therefore does not show whether n itself is blank.
  int i = std::clamp<int>(e.UnansweredCursor, 1, n);
  while (i != n && e.Answers[i] != kUnanswered) ++i;
  e.UnansweredCursor = static_cast<int16_t>(i);
  return i;
}

int AskQuestionNumber(int current, int count) {
  ComposeImages();
  const images::FormRecord parent = images::CurrentForm;
  // Uses the screen position in the current FieldDescriptor, so it must run before that descriptor
  // is replaced below.
  prompts::ShowPopup(popupImage, kPopupRow, parent, fields::FieldDescriptor.screenRow,
                     fields::FieldDescriptor.screenColumn);

  const std::string help = "Question number from 1 to " + std::to_string(count) +
                           ", then <Enter>.  <Esc> stays on this question.";
  fields::FieldDescriptor = fields::FieldTemplate(help, "", kNumberLength);
  fields::PlaceField(kNumberImageRow, kNumberOffset);
  fields::FieldMode = fields::kEdit;
  images::OutputTarget = images::kToScreen;

  // Declared outside the loop so that a refused number is still in the field when it is asked for
  // again.
  int16_t number = fields::kEmptyInteger;
  int chosen = current;
  for (;;) {
    fields::EditIntegerField(number);
    // The range test also refuses a blank field. With a count of 5, entering 0, 9 or -2 just asks
    // again, and commands other than Enter's and Esc's loop as well.
    if (keys::LastCommand == keys::kNextField && number >= 1 && number <= count) {
      chosen = number;
      break;
    }
    if (keys::LastCommand == keys::kEscape) break;
  }
  // Both ways out of the loop pass here, so the direct-to-screen output set above does not outlast
  // the pop-up.
  images::ResetOutputTarget();
  return chosen;
}

char ChooseHelpAction() {
  ComposeImages();
  std::string choice;
  const char letter = keys::RunMenu(choice, helpImage, kHelpRow, kHelpColumn, kHelpKeys, kHelpItems);
  images::SetColour(colours::kYellowOnBlack);
  // Leaving without a letter becomes kExitHelp, which ActOnHelp lets fall to its default, so the
  // position and the search cursor stay as they were.
  return letter == '\0' ? kExitHelp : letter;
}

}  // namespace runner
