// The review screens' form definition and field placement.
#include "review/forms.h"

#include "screen/fields.h"

namespace reviewforms {

void DefineForm(uint8_t* image, int width, int rows, int top, int left, uint8_t clearColour) {
  images::FormRecord& f = images::CurrentForm;
  f.clearColour = clearColour;
  f.messageColour = images::ScreenSettings.messageColour;
  f.image = image;
  f.totalRows = static_cast<int16_t>(rows);
  f.firstPrintRow = 0;
  f.lastPrintRow = 0;
  f.height = static_cast<int16_t>(rows);
  f.width = static_cast<int16_t>(width);
  f.top = static_cast<int16_t>(top);
  f.left = static_cast<int16_t>(left);
}

void PlaceField(int imageRow, int offset, std::string_view picture, int16_t length) {
  fields::FieldDescriptor = fields::FieldTemplate("", picture, length);
  fields::FieldDescriptor.displayColour = images::ScreenSettings.displayFieldColour;
  fields::FieldDescriptor.screenRow = static_cast<int16_t>(images::FieldScreenRow(1, imageRow));
  fields::FieldDescriptor.screenColumn = static_cast<int16_t>(images::CurrentForm.left + offset);
  images::FieldImageOffset = images::ImageRowOffset(imageRow);
}

std::string HorizontalLine(int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += "─";
  return line;
}

}  // namespace reviewforms
