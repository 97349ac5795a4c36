// The exam setup form: its image and fields, the editing loop with the checks of the
// question count and the category counts, the pop-ups and the help menu.
#include "exam/setup.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/shared.h"
#include "exam/state.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"
#include "storage/pools.h"

namespace setup {
namespace {

using exam::ExamState;
constexpr int16_t kBlank = fields::kEmptyInteger;

// The form's 22 fields, in their index order.
constexpr int kTimedField = 1;
constexpr int kCountField = 2;          // QuestionCount
constexpr int kFirstCategoryField = 3;  // Requested of category 1; category k is field 2 + k
constexpr int kLastCategoryField = 10;
constexpr int kPickedField = 11;
constexpr int kRemainingField = 12;
constexpr int kFirstPoolField = 13;     // the pool count of category 1; category k is 12 + k
constexpr int kPoolTotalField = 21;     // BankTotal, or MissedPoolTotal for the missed exam
constexpr int kTitleField = 22;
constexpr int kFieldCount = 22;

// Where the form stands on the screen.
constexpr int kFormRow = 2;
constexpr int kFormColumn = 11;

constexpr std::string_view kBankFormTitle = "   Basic Science Exam";
constexpr std::string_view kMissedFormTitle = "Missed Basic Science Exam";

// --- The form image -------------------------------------------------------------------------

constexpr int kFormWidth = 60;
constexpr int kFormRows = 21;
images::StoredImage<kFormWidth, kFormRows> formImage;

struct ImageText {
  int row;
  int column;
  std::string_view text;
};
constexpr ImageText kFormTexts[] = {
    {1, 15, "┌───────────────────────────┐"},
    {2, 15, "│ SSSSSSSSSSSSSSSSSSSSSSSSS │"},
    {3, 15, "└───────────────────────────┘"},
    {5, 2, "Do you want to be timed (45 sec/question)? Y/N"},
    {6, 2, "How many questions in your exam? III"},
    {7, 1, "┌──────────────────────────────────────────────────────────┐"},
    {8, 1, "│     Category            # Questions   Computer Picked    │"},
    {9, 1, "│     ------------------  -----------   ---------------    │"},
    {10, 1, "│     Behavioral Science      III             III          │"},
    {11, 1, "│     Pharmacology            III             III          │"},
    {12, 1, "│     Microbiology            III             III          │"},
    {13, 1, "│     Physiology              III             III          │"},
    {14, 1, "│     Biochemistry            III             III          │"},
    {15, 1, "│     Pathology               III             III          │"},
    {16, 1, "│     Anatomy                 III             III          │"},
    {17, 1, "│     FMGEMS TEST             III             III          │"},
    {18, 1, "│     Total Pool Questions  IIIII                          │"},
    {19, 1, "└──────────────────────────────────────────────────────────┘"},
    {20, 29, "Questions Picked: III"},
    {21, 26, "Questions Remaining: III"},
};
// The names in the category rows, in category order, from image column 7 of rows 10 to 17.
constexpr int kFirstCategoryRow = 10;
constexpr int kCategoryNameColumn = 7;

struct ImagePaint {
  int row;
  int column;
  int length;
  uint8_t colour;
};
constexpr ImagePaint kFormPaints[] = {
    {8, 27, 11, colours::kLightRed},    // "# Questions"
    {8, 41, 15, colours::kLightGreen},  // "Computer Picked"
    {20, 29, 16, colours::kLightGreen}, // "Questions Picked"
};

// --- The fields -------------------------------------------------------------------------------

struct FieldPlace {
  int row;     // image row
  int column;  // image column of the first character
  int width;
  uint8_t colour;  // display colour
};
constexpr FieldPlace kFieldPlaces[kFieldCount + 1] = {
    {},
    {5, 45, 3, colours::kYellowOnBlack},  // Timed
    {6, 35, 3, colours::kYellowOnBlack},  // QuestionCount
    {10, 47, 3, colours::kLightGreen},
    {11, 47, 3, colours::kLightGreen},
    {12, 47, 3, colours::kLightGreen},
    {13, 47, 3, colours::kLightGreen},
    {14, 47, 3, colours::kLightGreen},
    {15, 47, 3, colours::kLightGreen},
    {16, 47, 3, colours::kLightGreen},
    {17, 47, 3, colours::kLightGreen},     // Requested
    {20, 47, 3, colours::kLightGreen},     // Picked
    {21, 47, 3, colours::kYellowOnBlack},  // Remaining
    {10, 31, 3, colours::kLightRed},
    {11, 31, 3, colours::kLightRed},
    {12, 31, 3, colours::kLightRed},
    {13, 31, 3, colours::kLightRed},
    {14, 31, 3, colours::kLightRed},
    {15, 31, 3, colours::kLightRed},
    {16, 31, 3, colours::kLightRed},
    {17, 31, 3, colours::kLightRed},       // pool counts
    {18, 29, 5, colours::kYellowOnBlack},  // pool total
    {2, 17, 25, colours::kYellowOnBlack},  // form title
};
// The title field: 25 positions of any character.
const std::string kTitlePicture = fields::TextPicture(25);

const std::string kTimedHelp = "Press Space Bar then <Enter> to decide" + std::string(26, ' ') +
                               "(F1 Help Menu)";
const std::string kCountHelp = std::string(64, ' ') + "(F1 Help Menu)";
const std::string kCategoryHelp =
    "How many questions would you like the computer to pick?" + std::string(9, ' ') + "(F1 Help Menu)";
const std::string kReadyToStartHelp =
    "You can start taking the exam by selecting " + std::string(14, '-') + ">> (F1 Help Menu)";

// --- The help menu and the pop-ups --------------------------------------------------------------

constexpr int kMenuRow = 10;
constexpr int kMenuColumn = 29;
constexpr int kMenuWidth = 23;
constexpr int kMenuRows = 5;
constexpr int kMenuItems = 3;
constexpr char kMenuKeys[] = "SRE";
constexpr int kMenuTextColumn = 3;
// Each entry begins with its hot letter.
constexpr std::string_view kMenuTexts[kMenuItems] = {"Start exam", "Return to main menu", "Exit help"};
images::StoredImage<kMenuWidth, kMenuRows> menuImage;

constexpr int kPopupRow = 23;
struct PopupText {
  int column;
  std::string_view text;
};
constexpr PopupText kPopupTexts[] = {
    {17, "Invalid Entry   *** Press any key to continue **"},
    {6, "Maximum of 160 questions allowed    *** Press any key to continue ***"},
    {14, "Cannot start exam   *** Press any key to continue ***"},
};
prompts::PopupImage popupImages[3];

// --- The values of one run of the form ----------------------------------------------------------

int16_t Picked;     // sum of the non-blank Requested; blank until the count is first accepted
int16_t Remaining;  // QuestionCount - Picked; blank likewise
int CurrentField;
std::string FormTitle;

void ComposeImages() {
  static bool composed = false;
  if (composed) return;
  uint8_t* cells = formImage.cells();
  images::ComposeImage(cells, kFormWidth, kFormRows, {}, colours::kYellowOnBlack);
  for (const ImageText& t : kFormTexts) {
    images::PutImageText(cells, kFormWidth, t.row, t.column, t.text, colours::kYellowOnBlack);
  }
  for (const ImagePaint& p : kFormPaints) {
    images::PaintImage(cells, kFormWidth, p.row, p.column, p.length, p.colour);
  }
  for (int k = 1; k <= pools::kCategories; ++k) {
    images::PaintImage(cells, kFormWidth, kFirstCategoryRow + k - 1, kCategoryNameColumn,
                       static_cast<int>(pools::kCategoryNames[k].size()), colours::kLightCyan);
  }

  keys::ComposeMenuBox(menuImage, kMenuTextColumn, kMenuTexts, kMenuKeys, colours::kLightRed);

  for (int i = 0; i < 3; ++i) {
    prompts::ComposePopup(popupImages[i], kPopupTexts[i].column, kPopupTexts[i].text,
                          colours::kYellowOnRed);
  }
  composed = true;
}

void DefineSetupForm() {
  images::DefineForm(formImage, kFormRow, kFormColumn, colours::kYellowOnBlack);
}

// --- Field values and the field setter convention -------------------------------------------------

bool IsCategoryField(int field) { return field >= kFirstCategoryField && field <= kLastCategoryField; }
int CategoryOfField(int field) { return field - kFirstCategoryField + 1; }
int FieldOfCategory(int category) { return category + kFirstCategoryField - 1; }

bool HasQuestions(int category) { return exam::SelectedPool().Counts[category] != kBlank; }

const std::string& HelpLine(int field) {
  if (field == kTimedField) return kTimedHelp;
  if (field == kCountField) return kCountHelp;
  return Remaining == 0 ? kReadyToStartHelp : kCategoryHelp;
}

// Fills the descriptor for field n of the form, which must be the current form.
void PlaceField(int field, std::string_view help) {
  const FieldPlace& p = kFieldPlaces[field];
  fields::FieldDescriptor = fields::FieldTemplate(help, "", static_cast<int16_t>(p.width));
  fields::FieldDescriptor.displayColour = p.colour;
  fields::FieldDescriptor.editColour = images::ScreenSettings.inputFieldColour;
  fields::PlaceField(p.row, p.column - 1);
}

// Hands field n's value to its field operation, in the field mode already set.
void OperateField(int field) {
  if (field == kTimedField) {
    uint8_t timed = ExamState.Timed ? 1 : 0;
    fields::EditYesNoField(timed);
    ExamState.Timed = timed != 0;
  } else if (field == kCountField) {
    fields::EditIntegerField(ExamState.QuestionCount);
  } else if (IsCategoryField(field)) {
    fields::EditIntegerField(ExamState.Requested[CategoryOfField(field)]);
  } else if (field == kPickedField) {
    fields::EditIntegerField(Picked);
  } else if (field == kRemainingField) {
    fields::EditIntegerField(Remaining);
  } else if (field == kPoolTotalField) {
    int16_t total = exam::IsMissedExam() ? pools::MissedPoolTotal : ExamState.BankTotal;
    fields::EditIntegerField(total);
  } else if (field == kTitleField) {
    fields::FieldDescriptor.picture = kTitlePicture;
    std::string title = FormTitle;
    fields::EditStringField(title);
  } else {
    int16_t count = exam::SelectedPool().Counts[field - kFirstPoolField + 1];
    fields::EditIntegerField(count);
  }
}

// A display batch: the fields' values go into the stored image, which a redraw shows.
void BeginDisplayBatch() {
  DefineSetupForm();
  fields::FieldMode = fields::kDisplay;
  images::OutputTarget = images::kToImage;
}

void WriteField(int field) {
  PlaceField(field, "");
  OperateField(field);
}

void WriteFields(std::initializer_list<int> which) {
  BeginDisplayBatch();
  for (int field : which) WriteField(field);
  images::ResetOutputTarget();
}

void WriteAllFields() {
  BeginDisplayBatch();
  for (int field = 1; field <= kFieldCount; ++field) WriteField(field);
  images::ResetOutputTarget();
}

// Lets the student edit the current field; keys::LastCommand then says how it was left.
void EditCurrentField() {
  DefineSetupForm();
  fields::FieldMode = fields::kEdit;
  images::OutputTarget = images::kToScreen;
  PlaceField(CurrentField, HelpLine(CurrentField));
  OperateField(CurrentField);
  images::CopyScreenRowToImage(fields::FieldDescriptor.screenRow, kFieldPlaces[CurrentField].row);
  images::ResetOutputTarget();
}

// Clears the screen in the form's colour and draws the form as its fields stand now.
void Redraw() {
  DefineSetupForm();
  images::ClearScreen();
  images::DrawFormRows(1);
}

// Shows one field's row of the image again, after its value was put back.
void ShowFieldRow(int field) {
  DefineSetupForm();
  const int row = kFieldPlaces[field].row;
  images::CopyImageRowToScreen(images::FieldScreenRow(1, row), row);
}

// The count a field holds: QuestionCount or a category's Requested entry (blank for
// field 1).
int16_t CountInField(int field) {
  if (field == kCountField) return ExamState.QuestionCount;
  if (IsCategoryField(field)) return ExamState.Requested[CategoryOfField(field)];
  return kBlank;
}

// --- Navigation ---------------------------------------------------------------------------------

// The first category after `after` (0: from the start) that holds questions, or 0.
int NextCategoryWithQuestions(int after) {
  for (int k = after + 1; k <= pools::kCategories; ++k) {
    if (HasQuestions(k)) return k;
  }
  return 0;
}

// The nearest category before `before` that holds questions, or 0.
int PreviousCategoryWithQuestions(int before) {
  for (int k = before - 1; k >= 1; --k) {
    if (HasQuestions(k)) return k;
  }
  return 0;
}

// How a field was left, in the form's terms.
enum class Leaving { kNext, kPrevious, kHelp, kAbort, kEscape, kOther };

Leaving LeavingCommand() {
  switch (keys::LastCommand) {
    case keys::kNextField:
    case keys::kDown:
      return Leaving::kNext;
    case keys::kPreviousField:
    case keys::kUp:
      return Leaving::kPrevious;
    case keys::kHelp:
      return Leaving::kHelp;
    case keys::kAbort:
      return Leaving::kAbort;
    case keys::kEscape:
      return Leaving::kEscape;
    default:
      return Leaving::kOther;
  }
}

// What the loop does after a field: edit CurrentField (perhaps a new one), open the
// help menu, or abandon setup.
enum class Step { kEdit, kHelp, kAbandon };

Step AfterTimedField(Leaving leaving) {
  switch (leaving) {
    case Leaving::kAbort:
      return Step::kAbandon;
    case Leaving::kHelp:
      return Step::kHelp;
    case Leaving::kNext:
      CurrentField = kCountField;
      return Step::kEdit;
    default:
      return Step::kEdit;
  }
}

Step AfterCountField(Leaving leaving, int16_t previous) {
  if (leaving == Leaving::kAbort) return Step::kAbandon;
  if (leaving == Leaving::kEscape) return Step::kEdit;
  int16_t& count = ExamState.QuestionCount;

  if (count == kBlank || count <= 0) {
    // Refused without a message.
    count = previous;
    WriteFields({kCountField});
    ShowFieldRow(kCountField);
    if (leaving == Leaving::kPrevious && Picked == kBlank) {
      CurrentField = kTimedField;
    } else if (leaving == Leaving::kHelp && count == kBlank) {
      return Step::kHelp;
    }
    return Step::kEdit;
  }

  const bool belowPicked = Picked != kBlank && count < Picked;
  const bool overLimit = count > exam::kMaxQuestions;
  const bool overMissedPool = exam::IsMissedExam() && count > pools::MissedPoolTotal;
  if (belowPicked || overLimit || overMissedPool) {
    if (belowPicked) ShowPopup(Popup::kInvalidEntry);
    if (overLimit) ShowPopup(Popup::kTooManyQuestions);
    if (overMissedPool) ShowPopup(Popup::kInvalidEntry);
    count = previous;
    WriteFields({kCountField});
    Redraw();
    return Step::kEdit;
  }

  if (Picked == kBlank) Picked = 0;
  Remaining = static_cast<int16_t>(count - Picked);
  WriteFields({kPickedField, kRemainingField});
  Redraw();
  switch (leaving) {
    case Leaving::kNext: {
      const int first = NextCategoryWithQuestions(0);
      if (first != 0) CurrentField = FieldOfCategory(first);
      return Step::kEdit;
    }
    case Leaving::kPrevious:
      CurrentField = kTimedField;
      return Step::kEdit;
    case Leaving::kHelp:
      return Step::kHelp;
    default:
      return Step::kEdit;
  }
}

Step AfterCategoryField(Leaving leaving, int16_t previous) {
  if (leaving == Leaving::kAbort) return Step::kAbandon;
  if (leaving == Leaving::kEscape) return Step::kEdit;
  const int category = CategoryOfField(CurrentField);
  int16_t& requested = ExamState.Requested[category];

  // No question asked of a category is the same as none typed.
  if (requested == 0) requested = kBlank;
  if (requested != kBlank &&
      (requested < 0 || requested > exam::SelectedPool().Counts[category])) {
    ShowPopup(Popup::kInvalidEntry);
    requested = previous;
    WriteFields({CurrentField});
    Redraw();
    return Step::kEdit;
  }
  int sum = 0;
  for (int k = 1; k <= pools::kCategories; ++k) {
    if (ExamState.Requested[k] != kBlank) sum += ExamState.Requested[k];
  }
  if (sum > ExamState.QuestionCount) {
    ShowPopup(Popup::kInvalidEntry);
    requested = previous;
    WriteFields({CurrentField});
    Redraw();
    return Step::kEdit;
  }

  Picked = static_cast<int16_t>(sum);
  Remaining = static_cast<int16_t>(ExamState.QuestionCount - sum);
  WriteFields({CurrentField, kPickedField, kRemainingField});
  Redraw();
  switch (leaving) {
    case Leaving::kNext: {
      const int next = NextCategoryWithQuestions(category);
      if (next != 0) CurrentField = FieldOfCategory(next);
      return Step::kEdit;
    }
    case Leaving::kPrevious: {
      const int before = PreviousCategoryWithQuestions(category);
      CurrentField = before != 0 ? FieldOfCategory(before) : kCountField;
      return Step::kEdit;
    }
    case Leaving::kHelp:
      return Step::kHelp;
    default:
      return Step::kEdit;
  }
}

}  // namespace

void ShowPopup(Popup popup) {
  ComposeImages();
  auto& image = popupImages[static_cast<int>(popup)];
  const images::FormRecord parent = images::CurrentForm;
  prompts::ShowPopup(image, kPopupRow, parent, fields::FieldDescriptor.screenRow,
                     fields::FieldDescriptor.screenColumn);
  shared::WaitAnyKey();
}

char HelpMenu() {
  ComposeImages();
  std::string choice;
  return keys::RunMenu(choice, menuImage, kMenuRow, kMenuColumn, kMenuKeys, kMenuItems);
}

void RunExamSetup() {
  const bool missed = exam::IsMissedExam();
  if (!missed) {
    int total = 0;
    for (int k = 1; k <= pools::kCategories; ++k) {
      if (pools::BankPool.Counts[k] != kBlank) total += pools::BankPool.Counts[k];
    }
    ExamState.BankTotal = static_cast<int16_t>(total);
  }
  FormTitle = missed ? kMissedFormTitle : kBankFormTitle;
  for (int k = 1; k <= pools::kCategories; ++k) ExamState.Requested[k] = kBlank;
  ExamState.Timed = false;
  ExamState.QuestionCount = kBlank;
  Picked = kBlank;
  Remaining = kBlank;

  ComposeImages();
  images::PrepareImage(formImage.cells(), kFormWidth * kFormRows, formImage.prepared());
  DefineSetupForm();
  prompts::ShowWorking();
  console::Present();  // the work ahead waits for no key: the text is shown now
  WriteAllFields();
  Redraw();

  CurrentField = kTimedField;
  // The value a count field is given back when a new value is refused: the one it held
  // when the student came to it. A field edited again after Esc holds a value nothing
  // has checked yet, so it keeps the one from before.
  int16_t previous = kBlank;
  bool checked = true;
  for (;;) {
    if (checked) previous = CountInField(CurrentField);
    EditCurrentField();
    const Leaving leaving = LeavingCommand();
    checked = leaving != Leaving::kEscape;

    Step step;
    if (CurrentField == kTimedField) step = AfterTimedField(leaving);
    else if (CurrentField == kCountField) step = AfterCountField(leaving, previous);
    else step = AfterCategoryField(leaving, previous);

    if (step == Step::kHelp) {
      switch (HelpMenu()) {
        case 'R':
          step = Step::kAbandon;
          break;
        case 'S':
          if (ExamState.QuestionCount != kBlank && Picked == ExamState.QuestionCount) {
            ExamState.ExamAborted = false;
            return;
          }
          ShowPopup(Popup::kCannotStart);
          Redraw();
          break;
        default:
          Redraw();
          break;
      }
    }
    if (step == Step::kAbandon) {
      ExamState.ExamAborted = true;
      return;
    }
  }
}

}  // namespace setup
