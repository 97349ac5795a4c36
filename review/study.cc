// The section menu, the study review and its form, printing a question, and the
// review's pop-ups.
#include "review/study.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/flags.h"
#include "common/shared.h"
#include "platform/console.h"
#include "platform/lpt.h"
#include "review/examreview.h"
#include "review/forms.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/questions.h"

namespace study {

uint8_t SelectedSection = kExit;

namespace {

namespace scan = console::scan;
using pools::kCategories;
using questions::CurrentQuestion;

constexpr uint8_t kHotLetter = colours::kLightRed;
constexpr uint8_t kKeyName = colours::kLightCyanOnBlue;
constexpr uint8_t kKeyAction = colours::kLightRedOnBlue;
constexpr uint8_t kOtherChoice = colours::kRedOnLightGrey;
constexpr uint8_t kPopupMessage = colours::kYellowOnRed;

constexpr char kMissedLabel[] = "time(s) missed";
// The review form's section field writes the last name "FMGEMS Test", not as the exam
// forms' pools::kCategoryNames do.
constexpr std::string_view kSectionNames[kCategories + 1] = {
    "",           "Behavioral Science", "Pharmacology", "Microbiology", "Physiology",
    "Biochemistry", "Pathology",        "Anatomy",      "FMGEMS Test"};


// --- The run ----------------------------------------------------------------------------

struct ReviewRun {
  uint8_t section = 0;    // 1 to 8 once a question is read; 0 before, in all-sections mode
  int16_t index = 1;      // place in the section's list
  int16_t questionNumber = 0;
  // Where the review last left each section forwards (all-sections mode): the place of
  // its last question, since sections are entered only forwards, from their first.
  int16_t lastIndex[kCategories + 1] = {};
  std::string missedLabel;
};
ReviewRun run;

bool WalkingMissed() { return shell::MainMenuChoice == "V"; }
const pools::CategoryPools& WalkedPool() {
  return WalkingMissed() ? pools::MissedPool : pools::BankPool;
}

// Questions in a section's list: its count, and no further than its first empty place.
int SectionLength(int section) {
  if (section < 1 || section > kCategories) return 0;
  const pools::CategoryPools& pool = WalkedPool();
  const int16_t count = pool.Counts[section];
  const int n = count == fields::kEmptyInteger ? 0 : std::clamp<int>(count, 0, pools::kPlaces);
  for (int place = 1; place <= n; ++place) {
    if (pool.Numbers[section][place] == 0) return place - 1;
  }
  return n;
}

void ReadQuestionAtIndex() {
  run.questionNumber = WalkedPool().Numbers[run.section][run.index];
  questions::GetQuestion(run.questionNumber);
}

// --- The section menu ---------------------------------------------------------------------

constexpr int kMenuWidth = 22;
constexpr int kMenuRows = 12;
constexpr int kMenuTop = 7;
constexpr int kMenuLeft = 30;
constexpr char kMenuKeys[] = "ABPMYCTNFE";
constexpr int kMenuItems = 10;
// The menu's own spelling of the names: only each entry's hot letter is a capital.
constexpr std::string_view kMenuEntries[kMenuItems] = {
    " All sections", " Behavioral science", " Pharmacology", " Microbiology", " phYsiology",
    " bioChemistry", " paThology",          " aNatomy",      " Fmgems test",  " Exit"};

images::StoredImage<kMenuWidth, kMenuRows> menuImage;

void ComposeMenu() {
  static bool composed = false;
  if (composed) return;
  keys::ComposeMenuBox(menuImage, 2, kMenuEntries, kMenuKeys, kHotLetter);
  composed = true;
}

// A menu letter as SelectedSection: A all sections, then the categories in order, and
// anything else (E, or Esc's empty letter) Exit.
uint8_t SectionOfLetter(char letter) {
  const std::string_view keys(kMenuKeys);
  const size_t p = letter == '\0' ? std::string_view::npos : keys.find(letter);
  if (p == std::string_view::npos || p > static_cast<size_t>(kCategories)) return kExit;
  return static_cast<uint8_t>(p);  // A is 0, B is 1 ... F is 8
}

// --- The review form ------------------------------------------------------------------------

constexpr int kFormWidth = 80;
constexpr int kFormRows = 24;
constexpr int kPrintRow = 19;
constexpr int kPrintingColumn = 29;
constexpr char kPrintingText[] = "Printing question ...";
constexpr char kChoiceOptions[] = " A \\ B \\ C \\ D \\ E ";

// Field places: image row, column offset from the image's left edge, width.
struct FieldPlace {
  int row;
  int column;
  int16_t width;
};
constexpr FieldPlace kNumberField = {1, 7, 5};
constexpr FieldPlace kSectionField = {1, 26, 35};
constexpr FieldPlace kTimesMissedField = {1, 62, 3};
constexpr FieldPlace kLabelField = {1, 66, 14};
constexpr FieldPlace kFirstTextField = {3, 2, questions::kTextWidth};
constexpr FieldPlace kFirstChoiceField = {10, 4, questions::kChoiceWidth};
constexpr FieldPlace kCorrectField = {15, 22, 3};

// The two bottom rows: each key name, a blank and its action, from a column of the row.
struct KeyLabel {
  int row;
  int column;
  std::string_view name;
  std::string_view action;
};
constexpr KeyLabel kKeyLabels[] = {
    {23, 1, "PgUp -->", "Previous question"},
    {23, 29, "PgDn -->", "Next question"},
    {23, 54, "Space Bar -->", "Explanation"},
    {24, 1, "<Enter>  -->", "Print question"},
    {24, 29, "Esc -->", "Exit Review"},
};

images::StoredImage<kFormWidth, kFormRows> formImage;

void ComposeForm() {
  static bool composed = false;
  if (composed) return;
  uint8_t* cells = formImage.cells();
  const std::string bar = images::HorizontalLine(questions::kTextWidth);
  const std::string textRow = " │" + std::string(questions::kTextWidth, 'S') + "│";
  const std::string choiceTail(questions::kChoiceWidth, 'S');
  images::ComposeImage(
      cells, kFormWidth, kFormRows,
      {"  Ref# IIIII  Section --> " + std::string(35, 'S') + " III " + std::string(14, 'S'),
       " ┌" + bar + "┐", textRow, textRow, textRow, textRow, textRow, textRow, " └" + bar + "┘",
       " A) " + choiceTail, " B) " + choiceTail, " C) " + choiceTail, " D) " + choiceTail,
       " E) " + choiceTail, " Correct Answer is -->CCC<--"},
      colours::kYellowOnBlue);
  for (const KeyLabel& label : kKeyLabels) {
    images::PutImageText(cells, kFormWidth, label.row, label.column, label.name, kKeyName);
    images::PutImageText(cells, kFormWidth, label.row,
                         label.column + static_cast<int>(label.name.size()) + 1, label.action,
                         kKeyAction);
  }
  composed = true;
}

void PlaceField(const FieldPlace& place, int rowsDown, std::string_view picture, uint8_t colour) {
  reviewforms::PlaceField(place.row + rowsDown, place.column, picture, place.width);
  fields::FieldDescriptor.displayColour = colour;
}

void ShowTextField(const FieldPlace& place, int rowsDown, std::string_view text, uint8_t colour) {
  PlaceField(place, rowsDown, fields::TextPicture(place.width), colour);
  std::string value(text);
  fields::EditStringField(value);
}

void ShowIntegerField(const FieldPlace& place, int16_t value) {
  PlaceField(place, 0, "", colours::kYellowOnBlue);
  fields::EditIntegerField(value);
}

// The row is blank in the form, so writing on it cleared shows the same as writing on it.
void PrintWithCheck() {
  console::SetTextAttribute(colours::kYellowOnBlue);
  shared::PrintIfReady(kPrintRow, kPrintingColumn, kPrintingText, PrintQuestion);
}

// --- Keys ------------------------------------------------------------------------------------

enum class ReviewKey { kEsc, kSpace, kEnter, kPgUp, kPgDn };

// Reads keys until one the review acts on; every other key, ordinary or extended, is
// consumed and ignored.
ReviewKey ReadReviewKey() {
  for (;;) {
    const uint8_t key = console::ReadKey();
    if (key == 0) {
      const uint8_t code = console::ReadKey();
      if (code == scan::kPgUp) return ReviewKey::kPgUp;
      if (code == scan::kPgDn) return ReviewKey::kPgDn;
      continue;
    }
    if (key == console::key::kEsc) return ReviewKey::kEsc;
    if (key == console::key::kSpace) return ReviewKey::kSpace;
    if (key == console::key::kEnter) return ReviewKey::kEnter;
  }
}

// --- The pop-ups -----------------------------------------------------------------------------

constexpr int kPopupTop = 22;

struct Popup {
  std::string_view message;
  prompts::PopupImage image;
  bool composed;
};
Popup sectionPopup{"No Questions in this section  !! Press any key to continue", {}, false};
Popup morePopup{"No More Questions !!! Press any key to continue", {}, false};
Popup filePopup{"No Questions in file now !!! Press any key to continue", {}, false};

// The message stands centred in the frame's inside.
void ShowPopup(Popup& popup) {
  if (!popup.composed) {
    const int inside = prompts::kPopupWidth - 2;
    const int before = (inside - static_cast<int>(popup.message.size())) / 2;
    prompts::ComposePopup(popup.image, 2 + before, popup.message, kPopupMessage);
    popup.composed = true;
  }
  prompts::ShowPopup(popup.image, kPopupTop, images::FormRecord{}, 0, 0);
  shared::WaitAnyKey();
}

}  // namespace

void SubjectMenu() {
  ComposeMenu();
  for (;;) {
    std::string choice;
    SelectedSection =
        SectionOfLetter(keys::RunMenu(choice, menuImage, kMenuTop, kMenuLeft, kMenuKeys, kMenuItems));
    if (SelectedSection >= 1 && SelectedSection <= kCategories && SectionLength(SelectedSection) == 0) {
      NoQuestionsInSectionPopup();
      continue;
    }
    break;
  }
  images::ResetScreen();
}

void StudyReview() {
  run = ReviewRun{};
  run.missedLabel = WalkingMissed() ? kMissedLabel : "";
  run.section = SelectedSection;
  if (run.section == kAllSections) {
    NextSection();
    if (run.section == kAllSections) return;  // no section has a question
  } else {
    if (SectionLength(run.section) == 0) return;
    ReadQuestionAtIndex();
  }

  for (;;) {
    ShowReviewForm();
    shared::HideCursor();
    switch (ReadReviewKey()) {
      case ReviewKey::kEsc:
        return;
      case ReviewKey::kEnter:
        PrintWithCheck();
        break;
      case ReviewKey::kSpace:
        examreview::ShowExplanation();
        break;
      case ReviewKey::kPgUp:
        if (run.index > 1) {
          --run.index;
          ReadQuestionAtIndex();
        } else if (SelectedSection == kAllSections) {
          PreviousSection();
        } else {
          NoMoreQuestionsPopup();
        }
        break;
      case ReviewKey::kPgDn:
        if (run.index < SectionLength(run.section)) {
          ++run.index;
          ReadQuestionAtIndex();
        } else if (SelectedSection == kAllSections) {
          NextSection();
        } else {
          NoMoreQuestionsPopup();
        }
        break;
    }
  }
}

void NextSection() {
  const uint8_t remembered = run.section;
  if (run.section != kAllSections) run.lastIndex[run.section] = run.index;
  if (run.section >= kCategories) {
    NoMoreQuestionsPopup();
    return;
  }
  bool found = false;
  do {
    ++run.section;
    found = SectionLength(run.section) > 0;
  } while (!found && run.section < kCategories);
  if (!found) {
    NoMoreQuestionsPopup();
    run.section = remembered;
    return;
  }
  run.index = 1;
  ReadQuestionAtIndex();
}

void PreviousSection() {
  if (run.section <= 1) {
    NoMoreQuestionsPopup();
    return;
  }
  const uint8_t remembered = run.section;
  bool found = false;
  do {
    --run.section;
    found = run.lastIndex[run.section] != 0;
  } while (!found && run.section > 1);
  if (!found) {
    NoMoreQuestionsPopup();
    run.section = remembered;
    return;
  }
  run.index = run.lastIndex[run.section];
  ReadQuestionAtIndex();
}

void ShowReviewForm() {
  ComposeForm();
  images::PrepareImage(formImage.cells(), kFormWidth * kFormRows, formImage.prepared());
  images::DefineForm(formImage, 1, 1, colours::kYellowOnBlue);

  fields::FieldMode = fields::kDisplay;
  images::OutputTarget = images::kToImage;
  ShowIntegerField(kNumberField, CurrentQuestion.Number);
  ShowTextField(kSectionField, 0, kSectionNames[std::min<int>(run.section, kCategories)],
                colours::kYellowOnBlue);
  for (int i = 0; i < questions::kTextLines; ++i) {
    ShowTextField(kFirstTextField, i, CurrentQuestion.TextLines[i].text(), colours::kYellowOnBlack);
  }
  for (int i = 0; i < questions::kChoices; ++i) {
    const uint8_t colour =
        i == CurrentQuestion.CorrectChoice ? colours::kYellowOnBlack : kOtherChoice;
    ShowTextField(kFirstChoiceField, i, CurrentQuestion.Choices[i].text(), colour);
  }
  // The choice field keeps the template's colour, the runtime's display-field colour.
  reviewforms::PlaceField(kCorrectField.row, kCorrectField.column, kChoiceOptions, kCorrectField.width);
  int16_t correct = CurrentQuestion.CorrectChoice;
  fields::EditChoiceField(correct);
  int16_t timesMissed = fields::kEmptyInteger;
  if (WalkingMissed()) {
    timesMissed = missed::GetMissed(run.questionNumber) ? missed::CurrentMissed.TimesMissed : 0;
  }
  ShowIntegerField(kTimesMissedField, timesMissed);
  ShowTextField(kLabelField, 0, run.missedLabel, colours::kYellowOnBlue);
  images::ResetOutputTarget();

  images::ShowForm(0, false, 0, 0, 0, 0, 1, 1, 0, 0, true, false, false);
}

bool PrintQuestion() {
  constexpr int kRuleWidth = 76;
  constexpr int kEmptyLinesBeforeExplanation = 4;
  const questions::QuestionRecord& q = CurrentQuestion;
  std::string page;
  const auto line = [&page](std::string_view text) {
    page += text;
    page += "\r\n";
  };
  line("Ref# " + std::to_string(q.Number));
  line(std::string(kRuleWidth, '='));
  for (const auto& text : q.TextLines) line(text.text());
  line("");
  for (int i = 0; i < questions::kChoices; ++i) {
    line(std::string(1, static_cast<char>('A' + i)) + ")" + std::string(q.Choices[i].text()));
  }
  line(std::string(kRuleWidth, '='));
  line(std::string("Correct answer is ") + static_cast<char>('A' + q.CorrectChoice));
  for (int i = 0; i < kEmptyLinesBeforeExplanation; ++i) line("");
  line("Explanation");
  line(std::string(kRuleWidth, '-'));
  for (const auto& text : q.ExplanationLines) line(text.text());
  // Each printed question ends its page.
  line("\f");

  // The shell opens the channel at start-up; a printer that could not be opened then may
  // be ready now.
  if (!lpt::PrinterOutput.IsOpen()) lpt::PrinterOutput.Open(true);
  return lpt::PrinterOutput.Write(page);
}

void NoQuestionsInSectionPopup() { ShowPopup(sectionPopup); }
void NoMoreQuestionsPopup() { ShowPopup(morePopup); }
void NoQuestionsInFilePopup() { ShowPopup(filePopup); }

}  // namespace study
