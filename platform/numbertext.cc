// The fixed-point number format of the forms.
#include "platform/numbertext.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace numbertext {

std::string FormatNumber(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  // From the shortest decimal form that reads back as value, rounded half away from
  // zero at the wanted decimals: 2.675 gives 2.68 and 1.0E37 a one and 37 zeros, as the
  // numbers were written.
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view shortest(buffer, written.ptr - buffer);
  if (!std::isfinite(value)) return std::string(shortest);
  const bool negative = shortest[0] == '-';
  if (negative) shortest.remove_prefix(1);
  // d.ddde+XX: the digits with the point after the first, then the exponent.
  const size_t mark = shortest.find('e');
  int exponent = 0;
  std::from_chars(shortest.data() + mark + 1 + (shortest[mark + 1] == '+' ? 1 : 0),
                  shortest.data() + shortest.size(), exponent);
  std::string mantissa;
  for (char c : shortest.substr(0, mark)) {
    if (c != '.') mantissa += c;
  }
  std::string digits, fraction;  // before and after the point
  const int pointAt = exponent + 1;  // digits before the point
  if (pointAt <= 0) {
    digits = "0";
    fraction = std::string(-pointAt, '0') + mantissa;
  } else if (pointAt >= static_cast<int>(mantissa.size())) {
    digits = mantissa + std::string(pointAt - mantissa.size(), '0');
  } else {
    digits = mantissa.substr(0, pointAt);
    fraction = mantissa.substr(pointAt);
  }
  bool roundUp = false;
  if (fraction.size() > static_cast<size_t>(decimals)) {
    roundUp = fraction[decimals] >= '5';
    fraction.resize(decimals);
  } else {
    fraction.append(decimals - fraction.size(), '0');
  }
  digits += fraction;
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) digits.insert(0, 1, '1');
    else ++digits[i];
  }
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out = negative && !zero ? "-" : "";
  out += std::string_view(digits).substr(0, digits.size() - decimals);
  if (decimals > 0) {
    out += '.';
    out += std::string_view(digits).substr(digits.size() - decimals);
  }
  if (static_cast<int>(out.size()) < width) out.insert(0, width - out.size(), ' ');
  return out;
}

}  // namespace numbertext
