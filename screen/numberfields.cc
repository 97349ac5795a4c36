// Integer, real and date fields: their pictures over EditField, reading a number back
// from the field text, the bounds and the calendar check. The number format they show
// is platform/numbertext's.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "screen/fields.h"
#include "screen/keys.h"

namespace fields {

std::string LowerBoundText;
std::string UpperBoundText;
std::string DecimalsText;

namespace {

constexpr char kBlank = ' ';
constexpr std::string_view kOutOfRange = " Out of Range !";
constexpr std::string_view kTooSmall = " Too Small --> ";
constexpr std::string_view kTooLarge = " Too Large --> ";
constexpr std::string_view kLowerLabel = "  Lower Bound: ";
constexpr std::string_view kUpperLabel = "  Upper Bound: ";
constexpr std::string_view kDecimalsLabel = "  Decimal Places: ";
constexpr std::string_view kInvalidDate = " Invalid Date !";
constexpr std::string_view kDateHelp = "Month/Day/Year";
constexpr size_t kBoundTextLength = 30;
constexpr size_t kNumberTextLength = 30;  // what ParseNumber reads of a text
constexpr double kIntegerLimit = 32767;   // edited integers lie within plus and minus this
constexpr int kCompareDigits = 10;        // significant digits CheckBounds compares at
// Month, day and year, two positions each, blanks or digits.
constexpr char kDatePicture[] = {kBlankOrDigit, kBlankOrDigit, '/', kBlankOrDigit, kBlankOrDigit,
                                 '/', kBlankOrDigit, kBlankOrDigit};
constexpr size_t kDateLength = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAllBlank(std::string_view text) { return text.find_first_not_of(kBlank) == std::string_view::npos; }

// The leaving commands after which a number or date is checked.
bool IsCheckedLeaving(uint8_t command) {
  return command == keys::kPrint || command == keys::kEscape ||
         (command >= keys::kPreviousField && command <= keys::kNextField) ||
         (command >= keys::kScrollUp && command <= keys::kPageDown);
}

// --- Reading a number --------------------------------------------------------------------

enum class Reading { kDone, kFailedAt, kEndedEarly, kOutOfRange };

// Reads the whole text as [sign] digits [. digits] [E [sign] digits], with at least one
// digit before the exponent. At kFailedAt, failAt is the offending character.
Reading ReadNumber(std::string_view text, size_t& failAt, double& value) {
  const size_t n = text.size();
  size_t i = 0;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t intStart = i;
  while (i < n && IsDigit(text[i])) ++i;
  std::string_view intDigits = text.substr(intStart, i - intStart);
  std::string_view fracDigits;
  if (i < n && text[i] == '.') {
    const size_t fracStart = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    fracDigits = text.substr(fracStart, i - fracStart);
  }
  if (intDigits.empty() && fracDigits.empty()) {
    if (i == n) return Reading::kEndedEarly;
    failAt = i;
    return Reading::kFailedAt;
  }
  std::string_view exponent;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    const size_t expStart = ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t expDigits = i;
    while (i < n && IsDigit(text[i])) ++i;
    if (i == expDigits) {
      if (i == n) return Reading::kEndedEarly;
      failAt = i;
      return Reading::kFailedAt;
    }
    exponent = text.substr(expStart, i - expStart);
  }
  if (i < n) {
    failAt = i;
    return Reading::kFailedAt;
  }
  // In the one form from_chars takes whatever the text left out.
  std::string canonical = negative ? "-" : "";
  canonical += intDigits.empty() ? std::string_view("0") : intDigits;
  canonical += '.';
  canonical += fracDigits.empty() ? std::string_view("0") : fracDigits;
  if (!exponent.empty()) {
    canonical += 'e';
    canonical += exponent[0] == '+' ? exponent.substr(1) : exponent;
  }
  double result = 0;
  const auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), result);
  if (ec != std::errc() || !std::isfinite(result)) return Reading::kOutOfRange;
  value = result;
  return Reading::kDone;
}

// The value as its ten-significant-digit scientific text reads back.
double AtCompareDigits(double value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                     std::chars_format::scientific, kCompareDigits - 1);
  double result = value;
  std::from_chars(buffer, written.ptr, result);
  return result;
}

std::string BoundText(std::string_view label, double bound) {
  const FieldDescriptorRecord& d = FieldDescriptor;
  std::string text(label);
  text += FormatNumber(bound, d.length, d.decimals);
  if (text.size() > kBoundTextLength) text.resize(kBoundTextLength);
  return text;
}

// Reads and checks the text of a number field that is being left. On refusal shows
// the message and returns false; value may then hold the refused number, which the
// field shows again for correcting.
bool AcceptNumber(const std::string& text, double& value, double emptyMarker) {
  const FieldDescriptorRecord& d = FieldDescriptor;
  if (IsAllBlank(text)) {
    value = emptyMarker;
    return true;
  }
  bool error = false;
  ParseNumber(text, value, error);
  if (error) {
    keys::MessageText = kOutOfRange;
  } else if (d.decimals > 0) {
    // Too many digits before the point for the field's width.
    const std::string shown = FormatNumber(value, d.length, d.decimals);
    const size_t point = shown.find('.');
    if (point == std::string::npos || static_cast<int>(point) + 1 != d.length - d.decimals) {
      const int keep = std::max(0, d.length - d.decimals - 1);
      bool ignored = false;
      ParseNumber(std::string_view(shown).substr(0, keep), value, ignored);
      keys::MessageText = DecimalsText;
      error = true;
    }
  }
  if (!error && d.boundsKind != kNoBounds) error = CheckBounds(value);
  if (error) keys::PromptLine(keys::kBeepAndPause);
  return !error;
}

bool AcceptDate(const std::string& text) {
  if (text.empty()) return true;
  std::string padded = text;
  padded.resize(kDateLength, kBlank);
  double part[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    bool ignored = false;
    ParseNumber(std::string_view(padded).substr(i * 2, 2), part[i], ignored);
  }
  const double month = part[0], day = part[1], year = part[2];
  bool valid = year != 0 && day >= 1 && day <= 31 && month >= 1 && month <= 12;
  if (valid && (month == 4 || month == 6 || month == 9 || month == 11)) valid = day <= 30;
  if (valid && month == 2) {
    const bool leap = std::fmod(year, 4) == 0;
    valid = day <= (leap ? 29 : 28);
  }
  if (!valid) {
    keys::MessageText = kInvalidDate;
    keys::PromptLine(keys::kBeepAndPause);
  }
  return valid;
}

}  // namespace

// --- Reading and checking ------------------------------------------------------------------

void ParseNumber(std::string_view input, double& value, bool& error) {
  std::string text(input.substr(0, kNumberTextLength));
  error = false;
  if (IsAllBlank(text)) {
    value = 0;
    return;
  }
  for (;;) {
    size_t failAt = 0;
    double result = 0;
    switch (ReadNumber(text, failAt, result)) {
      case Reading::kDone:
        value = result;
        return;
      case Reading::kFailedAt:
        text.erase(failAt, 1);
        continue;
      case Reading::kEndedEarly:
        // A sign, point or exponent mark with nothing behind it.
        value = 0;
        return;
      case Reading::kOutOfRange:
        error = true;
        return;
    }
  }
}

bool CheckBounds(double value) {
  const FieldDescriptorRecord& d = FieldDescriptor;
  const double v = AtCompareDigits(value);
  const bool checkLower = d.boundsKind == kLowerBound || d.boundsKind == kBothBounds;
  const bool checkUpper = d.boundsKind == kUpperBound || d.boundsKind == kBothBounds;
  if (checkLower && v < AtCompareDigits(d.lowerBound)) {
    keys::MessageText = std::string(kTooSmall) + LowerBoundText;
    return true;
  }
  if (checkUpper && v > AtCompareDigits(d.upperBound)) {
    keys::MessageText = std::string(kTooLarge) + UpperBoundText;
    return true;
  }
  return false;
}

// --- The fields ------------------------------------------------------------------------------

void EditIntegerField(int16_t& value) {
  FieldDescriptorRecord& d = FieldDescriptor;
  if (d.lowerBound < -kIntegerLimit) d.lowerBound = -kIntegerLimit;
  if (d.upperBound > kIntegerLimit) d.upperBound = kIntegerLimit;
  switch (d.boundsKind) {
    case kNoBounds:
      d.lowerBound = -kIntegerLimit;
      d.upperBound = kIntegerLimit;
      break;
    case kUpperBound:
      d.lowerBound = -kIntegerLimit;
      break;
    case kLowerBound:
      d.upperBound = kIntegerLimit;
      break;
    default:
      break;
  }
  d.boundsKind = kBothBounds;
  d.decimals = kIntegerDecimals;
  double number = value;
  EditRealField(number);
  // Help leaves with a refused number as it stands; one beyond 16 bits cannot be kept.
  const double whole = std::trunc(number);
  if (whole >= INT16_MIN && whole <= INT16_MAX) value = static_cast<int16_t>(whole);
}

void EditRealField(double& value) {
  FieldDescriptorRecord& d = FieldDescriptor;
  if (ShouldSaveValue()) SavedValue.number = value;
  uint8_t code = kSignedReal;
  double emptyMarker = kEmptyReal;
  if (d.decimals == kIntegerDecimals) {
    d.decimals = 0;
    code = kSignedInteger;
    emptyMarker = kEmptyInteger;
  }
  const uint8_t mode = FieldMode;
  if (mode == kEdit) {
    LowerBoundText = BoundText(kLowerLabel, d.lowerBound);
    UpperBoundText = BoundText(kUpperLabel, d.upperBound);
    DecimalsText = std::string(kDecimalsLabel) + std::to_string(d.decimals);
    if (d.helpText.empty()) {
      if (d.boundsKind == kLowerBound || d.boundsKind == kBothBounds) d.helpText += LowerBoundText;
      if (d.boundsKind == kUpperBound || d.boundsKind == kBothBounds) d.helpText += UpperBoundText;
      if (d.decimals > 0) d.helpText += DecimalsText;
    }
  }
  d.picture.assign(std::max<int>(d.length, 0), static_cast<char>(code));
  d.justification = kRightJustified;

  std::string text;
  bool retype = true;  // false: the field is edited again with the text as it was left
  for (bool done = false; !done;) {
    if (retype) text = value == emptyMarker ? std::string() : FormatNumber(value, d.length, d.decimals);
    retype = true;
    EditField(text, true);
    if (FieldMode == kDisplay) break;
    const uint8_t command = keys::LastCommand;
    if (command == keys::kHelp) {
      done = true;
    } else if (command == keys::kAbort) {
      value = SavedValue.number;
      done = true;
    } else if (IsCheckedLeaving(command)) {
      // Accepted: one more pass in Display mode shows the value in its final format.
      if (AcceptNumber(text, value, emptyMarker)) FieldMode = kDisplay;
    } else {
      // Up and Down do not leave a number field; what was typed stays.
      retype = false;
    }
  }
  FieldMode = mode;
}

void EditDateField(std::string& text) {
  FieldDescriptorRecord& d = FieldDescriptor;
  if (ShouldSaveValue()) SavedValue.text = text;
  d.padCharacter = kNone;
  d.justification = kRightJustified;
  d.picture.assign(kDatePicture, sizeof kDatePicture);
  if (FieldMode == kEdit && d.helpText.empty()) d.helpText = kDateHelp;
  for (;;) {
    EditField(text, false);
    if (FieldMode == kDisplay) return;
    const uint8_t command = keys::LastCommand;
    if (command == keys::kHelp) return;
    if (command == keys::kAbort) {
      text = SavedValue.text.substr(0, kDateLength);
      return;
    }
    if (IsCheckedLeaving(command) && AcceptDate(text)) return;
  }
}

}  // namespace fields
