// A one-field form in the real terminal, for the end-to-end test of field editing: a
// letters-only text field of width 10 on row 10, edited until it is left; then the value
// and the leaving command stand on row 20 until a key ends the program.
#include <string>

#include "platform/console.h"
#include "platform/terminal.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"

namespace {

constexpr int kFormRow = 10;
constexpr int kFormColumn = 21;
constexpr int kFieldImageRow = 2;
constexpr int kFieldColumnOffset = 8;
images::StoredImage<40, 3> formImage;

}  // namespace

int main() {
  if (!terminal::Start()) return 1;
  images::InitScreenRuntime();
  images::ComposeImage(formImage.cells(), 40, 3, {"┌──────────────────────────────────────┐",
                                                 "│ Name: SSSSSSSSSS                     │",
                                                 "└──────────────────────────────────────┘"},
                       0x1E);
  images::FormRecord& f = images::CurrentForm;
  f = images::FormRecord{};
  f.image = formImage.cells();
  f.width = 40;
  f.height = 3;
  f.totalRows = 3;
  f.clearColour = 0x0E;
  f.messageColour = images::ScreenSettings.messageColour;
  images::ShowForm(0, false, 0, 0, 0, 0, kFormRow, kFormColumn, 0, 0, true, false, true);

  // The field setter convention, as an edit batch.
  std::string name;
  fields::FieldDescriptor = fields::FieldTemplate("Type letters only", std::string(10, fields::kLetters), 10);
  fields::FieldDescriptor.screenRow = static_cast<int16_t>(images::FieldScreenRow(1, kFieldImageRow));
  fields::FieldDescriptor.screenColumn = static_cast<int16_t>(f.left + kFieldColumnOffset);
  images::FieldImageOffset = images::ImageRowOffset(kFieldImageRow);
  fields::FieldMode = fields::kEdit;
  images::OutputTarget = images::kToScreen;
  fields::EditStringField(name);
  images::CopyScreenRowToImage(fields::FieldDescriptor.screenRow, kFieldImageRow);
  images::ResetOutputTarget();

  const std::string result = "value=[" + name + "] command=" + std::to_string(keys::LastCommand);
  images::SetColour(0x0E);
  console::GotoXY(1, 20);
  console::Write(result);
  console::ReadKey();
  console::Close(false);
  return 0;
}
