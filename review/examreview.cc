// The exam review screen, its help menu and the explanation box.
#include "review/examreview.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/shared.h"
#include "exam/scoring.h"
#include "exam/state.h"
#include "review/forms.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "storage/missed.h"
#include "storage/questions.h"

namespace examreview {
namespace {

namespace scan = console::scan;
using exam::ExamState;
using questions::CurrentQuestion;

constexpr uint8_t kHotLetter = colours::kLightRed;

// One column short of an 80-column row, so the line end written after the rule moves the cursor
// down one row, not two.
constexpr int kRuleWidth = 79;
constexpr int kTitleRow = 1;
constexpr int kRuleRow = 2;
constexpr int kTextRow = 3;
// Five choices from row 10 fill rows 10 to 14 and the closing rule takes row 15, just above
// kAnswerRow. Move these constants together.
constexpr int kChoicesRow = 10;
constexpr int kAnswerRow = 16;
constexpr int kKeysRow = 24;
constexpr int kHelpKeyRow = 25;


// A text of one colour at the cursor.
struct Piece {
  uint8_t colour;
  // Only a view: the characters must live until PutPieces returns, as string literals do.
  std::string_view text;
};

void Put(int column, int row, uint8_t colour, std::string_view text) {
  console::SetTextAttribute(colour);
  console::GotoXY(column, row);
  console::Write(text);
}

// Each piece starts where the one before ended, so the blanks inside the texts set the columns.
void PutPieces(int row, std::initializer_list<Piece> pieces) {
  console::GotoXY(1, row);
  for (const Piece& p : pieces) {
    console::SetTextAttribute(p.colour);
    console::Write(p.text);
  }
}

// A line written from the cursor and ended, as the question text is laid out.
void PutLine(std::string_view text) {
  console::Write(text);
  console::Write("\r\n");
}

// Pads on the left only: 7 in width 3 gives two blanks and the 7, while a longer number comes back
// whole.
std::string RightAligned(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

int16_t ReviewTotal() { return static_cast<int16_t>(scoring::ReviewListLength()); }

// --- The help menu ----------------------------------------------------------------------

constexpr int kMenuWidth = 23;
// Four entries and the two border rows.
constexpr int kMenuRows = 6;
constexpr int kMenuTop = 10;
constexpr int kMenuLeft = 29;
// One letter for each entry of kMenuEntries, in the same order, and matched again in
// ExamReviewHelpMenu's switch. The final question takes N because F already belongs to the first.
constexpr char kMenuKeys[] = "FNRE";
constexpr std::string_view kMenuEntries[] = {
    " First question", " fiNal question", " Return to main menu", " Exit help"};

images::StoredImage<kMenuWidth, kMenuRows> menuImage;

void ComposeMenu() {
  static bool composed = false;
  if (composed) return;
  keys::ComposeMenuBox(menuImage, 2, kMenuEntries, kMenuKeys, kHotLetter);
  composed = true;
}

// --- The explanation box ------------------------------------------------------------------

constexpr int kBoxWidth = 78;
// Two borders, seven text rows and the prompt below the frame; from row 16 that ends on row 25.
constexpr int kBoxRows = 10;
constexpr int kBoxTop = 16;
constexpr int kBoxLeft = 1;
constexpr int kBoxFieldColumn = 1;  // from the image's left edge, as field columns count
const std::string kLinePicture = fields::TextPicture(questions::kTextWidth);

images::StoredImage<kBoxWidth, kBoxRows> boxImage;

void ComposeBox() {
  static bool composed = false;
  if (composed) return;
  const std::string bar = images::HorizontalLine(kBoxWidth - 2);
  const std::string side = "│" + std::string(kBoxWidth - 2, ' ') + "│";
  images::ComposeImage(boxImage.cells(), kBoxWidth, kBoxRows,
                       {"┌" + bar + "┐", side, side, side, side, side, side, side, "└" + bar + "┘",
                        std::string(26, ' ') + "Press any key to continue"},
                       colours::kYellowOnBlue);
  composed = true;
}

}  // namespace

// The position indexes the review list directly, so it must lie within it. The list yields the
// question number q and the exam position s, and s then selects the shuffled order and the
// student's answer.
void DrawExamReviewScreen(int16_t position) {
  const int16_t total = ReviewTotal();
  const int16_t q = ExamState.ReviewNumbers[position];
  const int16_t s = ExamState.ReviewPositions[position];
  const exam::AnswerOrder& order = ExamState.AnswerOrders[s];
  // Guessed confirmations follow the wrong answers, so a question can appear twice. With
  // WrongCount 2, a wrong and guessed question may stand at position 1 as "You Answered" and at
  // position 3 as "You Guessed".
  const bool guessed = position > ExamState.WrongCount;

  console::SetTextAttribute(colours::kYellowOnBlack);
  console::ClrScr();
  Put(2, kTitleRow, colours::kLightCyan, "Review");
  Put(31, kTitleRow, colours::kLightRed, ExamState.ExamTitle);
  // Fits before the title at column 31 while the total has at most three digits: 20 characters
  // from column 11 end at column 30.
  Put(11, kTitleRow, colours::kLightCyan,
      "Questions " + RightAligned(position, 3) + " Of " + std::to_string(total));
  Put(53, kTitleRow, colours::kLightRed, "Ref# " + std::to_string(q));
  // A question without an entry in the missed pool has been missed 0 times, whatever
  // the record read before it says.
  const int16_t timesMissed = missed::GetMissed(q) ? missed::CurrentMissed.TimesMissed : 0;
  Put(64, kTitleRow, colours::kLightGreen, "Missed " + std::to_string(timesMissed) + " time(s)  ");

  PutPieces(kKeysRow, {{colours::kLightBlue, "PgUp --> "},
                       {colours::kRed, "Previous question"},
                       {colours::kLightBlue, "  PgDn --> "},
                       {colours::kRed, "Next Question   "},
                       {colours::kLightBlue, "Space Bar --> "},
                       {colours::kRed, "Explanation"}});
  PutPieces(kHelpKeyRow, {{colours::kLightBlue, "F1 --> "}, {colours::kRed, "Help Menu"}});

  console::SetTextAttribute(colours::kLightGrey);
  console::GotoXY(1, kRuleRow);
  PutLine(std::string(kRuleWidth, '='));
  console::SetTextAttribute(colours::kYellowOnBlack);
  console::GotoXY(1, kTextRow);
  for (const auto& line : CurrentQuestion.TextLines) PutLine(line.text());
  PutLine("");
  // Sets the row outright, so the choices start in the same place however many text lines were
  // written.
  console::GotoXY(1, kChoicesRow);
  for (int letter = 0; letter < questions::kChoices; ++letter) {
    // ChoiceAt counts from 1 and holds stored choice numbers: a 3 in ChoiceAt[1] prints Choices[2]
    // after "A) ". The clamp keeps the index inside Choices even for an entry of 0.
    const int stored = std::clamp<int>(order.ChoiceAt[letter + 1], 1, questions::kChoices);
    PutLine(std::string(1, static_cast<char>('A' + letter)) + ") " +
            std::string(CurrentQuestion.Choices[stored - 1].text()));
  }
  console::SetTextAttribute(colours::kLightGrey);
  PutLine(std::string(kRuleWidth, '='));

  // CorrectPosition counts from 0, so 0 prints A. The student's answer is written on from where
  // this text ends.
  Put(1, kAnswerRow, colours::kYellowOnBlack,
      std::string(" Correct Answer is ") + static_cast<char>('A' + order.CorrectPosition) + " ");
  const char answer = ExamState.Answers[s];
  console::SetTextAttribute(colours::kLightRed);
  if (answer == ' ') {
    console::Write("(Did Not Answer)");
  } else {
    // The extra blank after "Guessed" makes both wordings 13 characters, so the letter stands in
    // the same column.
    console::Write(std::string(guessed ? "You Guessed  " : "You Answered ") + answer);
  }
  console::SetTextAttribute(colours::kYellowOnBlack);
}

// Every pass reads the question and draws the screen again, even after a key that does nothing.
// That also restores the screen after the explanation and the help menu, which both leave it
// cleared.
void ExamReview() {
  const int16_t total = ReviewTotal();
  if (total < 1) return;
  int16_t position = 1;
  for (bool done = false; !done;) {
    questions::GetQuestion(ExamState.ReviewNumbers[position]);
    DrawExamReviewScreen(position);
    const uint8_t key = console::ReadKey();
    if (key != 0) {
      if (key == console::key::kSpace) ShowExplanation();
      continue;
    }
    // A first read of 0 announces an extended key, and this second read fetches its scan code.
    // Left unread, the code would be taken for an ordinary key on the next pass.
    switch (console::ReadKey()) {
      case scan::kPgUp:
        if (position > 1) --position;
        break;
      case scan::kPgDn:
        if (position < total) ++position;
        break;
      case scan::kF1:
        switch (ExamReviewHelpMenu()) {
          case HelpAction::kFirst:
            position = 1;
            break;
          case HelpAction::kFinal:
            position = total;
            break;
          case HelpAction::kLeave:
            // A break here leaves only the inner switch, so the flag is what ends the loop.
            done = true;
            break;
          case HelpAction::kNone:
            break;
        }
        break;
      default:
        break;
    }
  }
}

HelpAction ExamReviewHelpMenu() {
  ComposeMenu();
  std::string choice;
  const char letter = keys::RunMenu(choice, menuImage, kMenuTop, kMenuLeft, kMenuKeys, 4);
  images::ResetScreen();
  switch (letter) {
    case 'F':
      return HelpAction::kFirst;
    case 'N':
      return HelpAction::kFinal;
    case 'R':
      return HelpAction::kLeave;
    default:
      return HelpAction::kNone;
  }
}

void ShowExplanation() {
  ComposeBox();
  // The frame is composed once, but the image is prepared anew on each call, before the current
  // question's lines go in.
  images::PrepareImage(boxImage.cells(), kBoxWidth * kBoxRows, boxImage.prepared());
  images::DefineForm(boxImage, kBoxTop, kBoxLeft, colours::kYellowOnBlue);

  fields::FieldMode = fields::kDisplay;
  // Fields drawn from here go into the image, so the box appears complete with ShowForm. The
  // target is shared state and must be reset before anything is meant for the screen.
  images::OutputTarget = images::kToImage;
  for (int i = 0; i < questions::kExplanationLines; ++i) {
    reviewforms::PlaceField(i + 2, kBoxFieldColumn, kLinePicture, questions::kTextWidth);
    // The field gets a copy, so the text in CurrentQuestion stays as it was read.
    std::string line(CurrentQuestion.ExplanationLines[i].text());
    fields::EditStringField(line);
  }
  images::ResetOutputTarget();

  images::ShowForm(0, false, 0, 0, 0, 0, kBoxTop, kBoxLeft, 0, 0, true, false, false);
  shared::WaitAnyKey();
  images::ResetScreen();
}

}  // namespace examreview
