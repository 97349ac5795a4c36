// The field setter step that the review screens share: placing the one field descriptor
// on a field of the current form before a field operation (see the field setter
// convention in screen/images.h).
#ifndef EXAMPREP_REVIEW_FORMS_H_
#define EXAMPREP_REVIEW_FORMS_H_

#include <cstdint>
#include <string_view>

#include "screen/images.h"

namespace reviewforms {

// Fills the field descriptor from the template of the review forms (whose display colour
// is the runtime's display-field colour) with picture and length, for the field on image
// row imageRow (from 1) at column offset (from 0) of the current form.
void PlaceField(int imageRow, int offset, std::string_view picture, int16_t length);

}  // namespace reviewforms

#endif  // EXAMPREP_REVIEW_FORMS_H_
