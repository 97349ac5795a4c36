// Field display and editing: the descriptor, pictures, segments and the editing keys.
#include "screen/fields.h"

namespace fields {

FieldDescriptorRecord FieldDescriptor;
uint8_t FieldMode = kDisplay;
bool KeepSavedValue = false;

FieldDescriptorRecord FieldTemplate(std::string_view helpText, std::string_view picture,
                                    int16_t length) {
  FieldDescriptorRecord d;
  d.helpText = helpText;
  d.picture = picture;
  d.padCharacter = kNone;
  d.displayColour = 0x19;
  d.editColour = 0x70;
  d.reservedColour = 0x0E;
  d.blankAllowed = 1;
  d.length = length;
  d.boundsKind = kNoBounds;
  d.lowerBound = kEmptyReal;
  d.upperBound = kEmptyReal;
  d.reservedReal = 1.0;
  return d;
}

}  // namespace fields
