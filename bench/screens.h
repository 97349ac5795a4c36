// Captured text screens, as the speed benchmark hands them to the repaint baseline: per
// screen 80x25 cells of a Unicode character and a PC text attribute, then the cursor.
// The file is the screens back to back, each cell 4 bytes of character (little-endian)
// and 1 of attribute, then cursor row, column (from 1) and 1 when it is shown.
#ifndef EXAMPREP_BENCH_SCREENS_H_
#define EXAMPREP_BENCH_SCREENS_H_

#include <cstdint>
#include <cstdio>

namespace benchscreens {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCells = kRows * kColumns;

struct Cell {
  char32_t codepoint = U' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kCells];
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = false;
  bool operator==(const Screen&) const = default;
};

inline bool Write(const char* path, const Screen* screens, int count) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = true;
  for (int s = 0; s < count; ++s) {
    for (const Cell& c : screens[s].cells) {
      const uint32_t cp = c.codepoint;
      const uint8_t bytes[5] = {uint8_t(cp), uint8_t(cp >> 8), uint8_t(cp >> 16), uint8_t(cp >> 24), c.attribute};
      ok = ok && std::fwrite(bytes, 1, 5, f) == 5;
    }
    const uint8_t cursor[3] = {uint8_t(screens[s].cursorRow), uint8_t(screens[s].cursorColumn),
                               uint8_t(screens[s].cursorVisible)};
    ok = ok && std::fwrite(cursor, 1, 3, f) == 3;
  }
  return std::fclose(f) == 0 && ok;
}

// Reads the two screens of a file.
inline bool Read(const char* path, Screen screens[2]) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  bool ok = true;
  for (int s = 0; s < 2 && ok; ++s) {
    for (Cell& c : screens[s].cells) {
      uint8_t bytes[5];
      ok = ok && std::fread(bytes, 1, 5, f) == 5;
      c.codepoint = char32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24);
      c.attribute = bytes[4];
    }
    uint8_t cursor[3];
    ok = ok && std::fread(cursor, 1, 3, f) == 3;
    screens[s].cursorRow = cursor[0];
    screens[s].cursorColumn = cursor[1];
    screens[s].cursorVisible = cursor[2] != 0;
  }
  std::fclose(f);
  return ok;
}

}  // namespace benchscreens

#endif  // EXAMPREP_BENCH_SCREENS_H_
