// The review screens' field placement.
#include "review/forms.h"

#include "screen/fields.h"

namespace reviewforms {

// Replaces the whole shared field descriptor before setting its colour and position, so a caller's
// own settings, such as helpText, must follow this call.
void PlaceField(int imageRow, int offset, std::string_view picture, int16_t length) {
  fields::FieldDescriptor = fields::FieldTemplate("", picture, length);
  fields::FieldDescriptor.displayColour = images::ScreenSettings.displayFieldColour;
  fields::PlaceField(imageRow, offset);
}

}  // namespace reviewforms
