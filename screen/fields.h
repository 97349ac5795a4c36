// Field display and editing: string, choice, yes/no, integer, real and date fields.
//
// A field is a place on a form where the program shows a value or lets the user type
// one. The program fills the one FieldDescriptor (from the form's template, then the
// field's own place and overrides; see the field setter convention in images.h) and
// calls one typed field operation. In Display mode the operation only writes the value,
// through images::ShowText, so it lands on the screen or, with images::OutputTarget
// Image, in the stored image. In Edit mode the user edits it, and keys::LastCommand
// says on return how the field was left: 1 Abort (confirmed), 8 Help, 10 Print,
// 16 Escape, 17 previous field, 18-23, 24 next field, 25 Up, 26 Down, 34-37 the scroll
// keys, and for choice fields also 40.
//
// A picture is a string whose characters with codes 0 to 10 are input positions (the
// code names the characters accepted there) and whose other characters are literals
// shown unchanged. A maximal run of one input code is a segment; the value holds only
// the input characters, segment after segment.
//
// Numbers: a field left blank stores the empty marker (32767 for integers, 1.0E37 for
// reals) and a value equal to the marker is shown blank. Dates are six characters
// MMDDYY, edited and shown as MM/DD/YY.
#ifndef EXAMPREP_SCREEN_FIELDS_H_
#define EXAMPREP_SCREEN_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/numbertext.h"

namespace fields {

// Picture codes: the characters accepted at an input position.
enum : uint8_t {
  kAnyCharacter = 0,   // 0-255
  kLetters = 1,        // A-Z a-z
  kIdentifier = 2,     // letters, digits, underscore
  kPrintable = 3,      // blank to tilde
  kDigits = 4,
  kBlankOrDigit = 5,
  kSignedInteger = 6,  // blank, plus, minus, digits
  kSignedReal = 7,     // blank, plus, minus, full stop, digits
  kHexDigits = 8,
  kOctalDigits = 9,
  kYesNo = 10,         // Y N y n
};
// A compact picture: this character, a count and a code stand for count times the code.
constexpr char kCompactPicture = 31;
// The compact picture of width (at most 255) positions of any character.
std::string TextPicture(int width);

// Justification.
constexpr uint8_t kNoJustification = 0;
constexpr uint8_t kLeftJustified = 1;   // leading blanks removed
constexpr uint8_t kRightJustified = 2;  // trailing blanks removed, padded on the left

// Bounds kinds.
constexpr uint8_t kNoBounds = 0;
constexpr uint8_t kLowerBound = 1;
constexpr uint8_t kUpperBound = 2;
constexpr uint8_t kBothBounds = 3;

// Field modes.
constexpr uint8_t kDisplay = 0;
constexpr uint8_t kEdit = 1;

// "N" as help text means no help line; as pad character, do not fill.
constexpr char kNone = 'N';

constexpr int16_t kEmptyInteger = 32767;
constexpr double kEmptyReal = 1.0E37;
constexpr uint8_t kIntegerDecimals = 255;  // the decimals of an integer field

struct FieldDescriptorRecord {
  std::string helpText;            // up to 80 characters, shown on row 25 while editing
  std::string picture;             // up to 80; choice fields keep their options here
  uint8_t padCharacter = kNone;
  uint8_t displayColour = 0;       // the field when shown and after editing
  uint8_t editColour = 0;          // while it is edited
  uint8_t reservedColour = 0;
  uint8_t blankAllowed = 1;        // 0: an empty field is refused as incomplete
  int16_t screenRow = 0;           // of the field's first character
  int16_t screenColumn = 0;
  int16_t length = 0;              // width of number and choice fields
  int16_t decimals = 0;            // of a real field; 255 marks an integer field
  uint8_t boundsKind = kNoBounds;
  uint8_t autoExit = 0;            // filling the last position leaves the field
  uint8_t choiceAutoExit = 0;      // a choice field is left as soon as it moves
  uint8_t justification = kNoJustification;
  uint8_t upperCase = 0;           // typed letters are upper-cased
  double lowerBound = kEmptyReal;
  double upperBound = kEmptyReal;
  double reservedReal = 1.0;
};

// Field texts, pictures and help texts hold up to this many characters.
constexpr size_t kMaxFieldText = 80;

// The current field.
extern FieldDescriptorRecord FieldDescriptor;
extern uint8_t FieldMode;
// Set when a field is left with Help: the next field operation keeps the value it saved
// before instead of saving a new one, and clears the flag.
extern bool KeepSavedValue;

// The copy of its variable that a field operation takes on entry, given back on Abort
// (and, for a choice field, on Restore). Each kind of field uses its own member.
struct SavedValueRecord {
  std::string text;    // string and date fields
  double number = 0;   // integer and real fields
  int16_t index = 0;   // choice and yes/no fields
};
extern SavedValueRecord SavedValue;
// Called on entry by each field operation: true when it is to take a new copy of its
// variable; false, clearing KeepSavedValue, when the field comes back from Help.
bool ShouldSaveValue();

// A template as the program's forms hold them: pad "N", display colour 19h, edit colour
// 70h, reserved colour 0Eh, blank allowed, no bounds, no auto-exit, no justification, no
// upper case, both bounds 1.0E37, reserved real 1.0; help text, picture and length as
// given.
FieldDescriptorRecord FieldTemplate(std::string_view helpText, std::string_view picture,
                                    int16_t length);

// The placing step of the field setter convention: puts FieldDescriptor on the field at
// image row imageRow (from 1), offset columns (from 0) right of the current form's left
// edge, and sets images::FieldImageOffset to that image row.
void PlaceField(int imageRow, int offset);

// --- Text, choice and yes/no fields ---------------------------------------------------------

// The core: shows value through the picture, and in Edit mode edits it segment by
// segment. replaceOnFirstKey is true for number fields: the first character typed at
// the first position replaces the old number. With pad "N", a value that ends as blanks
// over the whole width of its segments is handed back empty.
// A picture without any input position is only shown; in Edit mode the field is then
// left at once with the next-field command.
void EditField(std::string& value, bool replaceOnFirstKey);
// Edits the current segment of the field EditField is editing, whose first position is
// at (column, row); called by EditField.
void EditSegment(int row, int column, int width, bool replaceOnFirstKey);
// Expands a compact picture first. Abort gives text back its saved value.
void EditStringField(std::string& text);
// The picture holds the options separated by backslashes ("No\Yes"); one without a
// backslash becomes "F\T". index is taken modulo the number of options, into 0 ... n - 1.
void EditChoiceField(int16_t& index);
void EditYesNoField(uint8_t& flag);  // 0 No, 1 Yes
// The test on leaving the field EditField is editing: an empty field where blank is not
// allowed, or a blank left in a segment whose code does not accept one (unless the whole
// value is blank), is refused with " Incomplete !".
bool CheckComplete();
// Justification 1 removes leading blanks; 2 removes trailing blanks (one character
// stays) and right-aligns in width. Then, unless pad is "N", 2 turns the leading blanks
// into pad and the others fill up to width with pad on the right.
void JustifyText(std::string& text, uint8_t pad, int width, uint8_t justification);

// --- Number and date fields -------------------------------------------------------------------

// Built each time a number field is entered in Edit mode, and kept until the next one:
// "  Lower Bound: " and "  Upper Bound: " with the bound in the field's length and
// decimals, and "  Decimal Places: " with the decimals; each of up to 30 characters.
// The refusal messages end with them, and they make the default help line.
extern std::string LowerBoundText;
extern std::string UpperBoundText;
extern std::string DecimalsText;

// Every edited integer lies in -32767 ... 32767, narrowed by the field's own bounds.
// A refused number that does not fit in 16 bits never reaches value.
void EditIntegerField(int16_t& value);
// Integer fields (decimals 255) come through here too.
void EditRealField(double& value);
// text is MMDDYY, or empty for no date.
void EditDateField(std::string& text);
// Reads a number (sign, digits, point and fraction, exponent) from the first 30
// characters of a field text. A character at which reading fails is deleted and reading
// starts again, so blanks, second signs and second points drop out ("1-2" reads 12). A
// text that is empty, all blanks or ends unfinished ("-", ".") reads 0; error when the
// number is out of range, and value is then left as it was.
void ParseNumber(std::string_view text, double& value, bool& error);
// Compares at ten significant digits against the descriptor's bounds (by its bounds
// kind); outside them sets keys::MessageText to the too-small or too-large message and
// returns true (error).
bool CheckBounds(double value);
// value in fixed point with decimals digits after the point (none when 0), rounded,
// right-aligned with blanks to width characters, longer when it does not fit.
using numbertext::FormatNumber;

}  // namespace fields

#endif  // EXAMPREP_SCREEN_FIELDS_H_
