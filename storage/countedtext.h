// A text as the data files store it: one length byte followed by a fixed number of
// CP437 character bytes, of which only the first "length" count. The bytes past the
// length are kept as they came from the file; assign() fills them with zero so that a
// record built by the program is the same bytes every time.
#ifndef EXAMPREP_STORAGE_COUNTEDTEXT_H_
#define EXAMPREP_STORAGE_COUNTEDTEXT_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

template <int Width>
struct __attribute__((packed)) CountedText {
  static constexpr int kWidth = Width;
  uint8_t length;
  char chars[Width];

  // The text, CP437; a length byte beyond the width counts as the width.
  std::string_view text() const {
    return std::string_view(chars, std::min<int>(length, Width));
  }
  // Stores CP437 text, cut to the width.
  void assign(std::string_view cp437) {
    const int n = std::min<int>(static_cast<int>(cp437.size()), Width);
    std::memset(chars, 0, Width);
    std::memcpy(chars, cp437.data(), n);
    length = static_cast<uint8_t>(n);
  }
};

#endif  // EXAMPREP_STORAGE_COUNTEDTEXT_H_
