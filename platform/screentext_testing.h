// Test helpers for building and reading screen text: trimming and padding rows, a row
// holding a text from a column, repeated pieces such as box-drawing rules, and the page
// keys on the headless console. Header-only, for tests only.
#ifndef EXAMPREP_PLATFORM_SCREENTEXT_TESTING_H_
#define EXAMPREP_PLATFORM_SCREENTEXT_TESTING_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/headless.h"

namespace screentext {

// The number of cells a UTF-8 text takes on the screen.
inline int Cells(std::string_view text) {
  int n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The text without its leading and trailing blanks.
inline std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  text.erase(text.find_last_not_of(' ') + 1);
  return text.substr(first);
}

// The text without its trailing blanks.
inline std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Blanks added up to width cells.
inline std::string Padded(std::string text, int width = 80) {
  return text + std::string(std::max(0, width - Cells(text)), ' ');
}

// A screen row of 80 cells holding text from column (from 1) on.
inline std::string RowWith(int column, std::string_view text) {
  return Padded(std::string(column - 1, ' ') + std::string(text));
}

// piece written times over, such as a rule of box lines.
inline std::string Repeated(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// The page keys on the headless console.
inline void PgUp() { headless::PressExtended(console::scan::kPgUp); }
inline void PgDn() { headless::PressExtended(console::scan::kPgDn); }

}  // namespace screentext

#endif  // EXAMPREP_PLATFORM_SCREENTEXT_TESTING_H_
