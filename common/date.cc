// The date question and the one-line date form.
#include "common/date.h"

#include <string_view>

#include "common/shared.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"

namespace date {
namespace {

// --- The date form -------------------------------------------------------------------------

constexpr int kFormRow = 24;
constexpr int kFormColumn = 27;
constexpr int kFormWidth = 27;
constexpr std::string_view kFormText = "Enter new date --> MM/DD/YY";
static_assert(kFormText.size() == kFormWidth);
constexpr int kFieldRow = 1;      // of the image
constexpr int kFieldOffset = 19;  // over the MM/DD/YY of the image
constexpr int16_t kTemplateLength = 8;
// "Month/Day/Year" at the left and "(Esc To Exit)" at the right of a 78-character line.
constexpr std::string_view kHelpLeft = "Month/Day/Year";
constexpr std::string_view kHelpRight = "(Esc To Exit)";
constexpr size_t kHelpWidth = 78;

images::StoredImage<kFormWidth, 1> formImage;

void DefineDateForm() {
  static bool composed = false;
  if (!composed) {
    images::ComposeImage(formImage.cells(), kFormWidth, 1, {kFormText}, colours::kYellowOnBlack);
    composed = true;
  }
  images::DefineForm(formImage, kFormRow, kFormColumn, colours::kYellowOnBlack);
}

// One edit batch of the field setter convention: the date field over the form's image.
void EditDateOnForm(std::string& value) {
  static const std::string help =
      std::string(kHelpLeft) + std::string(kHelpWidth - kHelpLeft.size() - kHelpRight.size(), ' ') +
      std::string(kHelpRight);
  fields::FieldMode = fields::kEdit;
  images::OutputTarget = images::kToScreen;
  fields::FieldDescriptor = fields::FieldTemplate("", "", kTemplateLength);
  fields::PlaceField(kFieldRow, kFieldOffset);
  const int screenRow = fields::FieldDescriptor.screenRow;
  fields::FieldDescriptor.helpText = help;
  fields::EditDateField(value);
  images::CopyScreenRowToImage(screenRow, kFieldRow);
  images::ResetOutputTarget();
}

// --- The questions -------------------------------------------------------------------------

constexpr int kConfirmRow = 12;
constexpr int kConfirmColumn = 9;
constexpr int kAskRow = 25;
constexpr int kAskColumn = 21;
constexpr std::string_view kChangeQuestion = "Do you want to change the date (Y/N)?";

using shared::ClearRow;

// MMDDYY as MM/DD/YY.
std::string Shown(std::string_view date) {
  std::string shown(date.substr(0, 2));
  if (date.size() > 2) shown += "/" + std::string(date.substr(2, 2));
  if (date.size() > 4) shown += "/" + std::string(date.substr(4));
  return shown;
}

// Y: the date the student then types, or empty when that is given up; N: empty.
std::string AnswerWithDate() { return shared::ReadYesNoKey() ? EnterDate() : std::string(); }

}  // namespace

std::string EnterDate() {
  DefineDateForm();
  images::PrepareImage(formImage.cells(), kFormWidth, formImage.prepared());
  images::ResetOutputTarget();
  images::DrawFormRows(1);

  std::string value;
  for (;;) {
    EditDateOnForm(value);
    const uint8_t command = keys::LastCommand;
    if (command == keys::kNextField && !value.empty()) return value;
    if (command == keys::kAbort || command == keys::kEscape) return std::string();
  }
}

std::string ConfirmDate(std::string_view currentDate) {
  console::SetTextColour(colours::kYellowOnBlack);
  ClearRow(kConfirmRow);
  console::GotoXY(kConfirmColumn, kConfirmRow);
  console::Write("Current Date is " + Shown(currentDate) + ". " +
                 std::string(kChangeQuestion));
  const std::string result = AnswerWithDate();
  console::SetTextAttribute(colours::kYellowOnBlack);
  console::ClrScr();
  return result;
}

std::string AskChangeDate() {
  ClearRow(kAskRow);
  console::GotoXY(kAskColumn, kAskRow);
  console::Write(kChangeQuestion);
  return AnswerWithDate();
}

}  // namespace date
