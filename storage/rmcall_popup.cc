// The "ERROR CODE" pop-up of the record manager call: the one place where a failed
// request is shown to the student. Kept apart from the call itself, so that the tools
// that talk to the record manager link no screen runtime.
#include <string>

#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "storage/rmcall.h"

namespace rmcall {

namespace {

constexpr int kPopupRow = 9;
constexpr int kPopupColumn = 25;
constexpr uint8_t kPopupColour = colours::kYellowOnBlue;
// The two fields: image row and columns right of the form's left edge.
constexpr int kNumberRow = 3;
constexpr int kNumberOffset = 17;
constexpr int kTextRow = 4;
constexpr int kTextOffset = 3;
constexpr int16_t kTemplateLength = 3;
// 26 positions of any character.
const std::string kTextPicture = fields::TextPicture(26);

images::StoredImage<32, 7> popupImage;

void ComposePopup() {
  static bool composed = false;
  if (composed) return;
  images::ComposeImage(popupImage.cells(), 32, 7,
                       {"╔══════════════════════════════╗",
                        "║                              ║",
                        "║  ERROR CODE    III           ║",
                        "║  SSSSSSSSSSSSSSSSSSSSSSSSSS  ║",
                        "║  PRESS ANY KEY TO CONTINUE   ║",
                        "║                              ║",
                        "╚══════════════════════════════╝"},
                       kPopupColour);
  composed = true;
}

// The field setter convention for one display-only field of the pop-up.
void PlaceField(int imageRow, int offset) {
  fields::FieldDescriptor = fields::FieldTemplate("", "", kTemplateLength);
  fields::FieldDescriptor.displayColour = images::ScreenSettings.displayFieldColour;
  fields::PlaceField(imageRow, offset);
}

}  // namespace

void ShowStatusError(int status) {
  std::string text = StatusText(status);
  ComposePopup();
  images::PrepareImage(popupImage.cells(), 32 * 7, popupImage.prepared());
  images::DefineForm(popupImage, kPopupRow, kPopupColumn, kPopupColour);

  fields::FieldMode = fields::kDisplay;
  images::OutputTarget = images::kToImage;
  PlaceField(kNumberRow, kNumberOffset);
  int16_t number = static_cast<int16_t>(status);
  fields::EditIntegerField(number);
  PlaceField(kTextRow, kTextOffset);
  fields::FieldDescriptor.picture = kTextPicture;
  fields::FieldDescriptor.justification = fields::kLeftJustified;
  fields::EditStringField(text);
  images::ResetOutputTarget();

  // "PRESS ANY KEY": any key closes it, not only Enter, Esc and F10.
  images::ShowForm(0, false, 0, 0, 0, 0, kPopupRow, kPopupColumn, 0, 0, false, true, false, true);
}

}  // namespace rmcall
