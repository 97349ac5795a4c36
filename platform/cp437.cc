// The CP437 to Unicode table and the conversions over it.
#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace cp437 {
namespace {

// Codes 0 to 31 and 127 are drawn as the PC's glyphs; 128 to 255 as the code page has them.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 16 and 17: U+25BA and U+25C4 rather than U+25B6 and U+25C0, which some
    // terminals draw as two-column emoji.
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes one UTF-8 character at s[i], advancing i; a malformed byte reads as itself.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  int extra = 0;
  char32_t ch = b;
  if (b >= 0xF0 && b < 0xF8) {
    extra = 3;
    ch = b & 0x07;
  } else if (b >= 0xE0) {
    extra = 2;
    ch = b & 0x0F;
  } else if (b >= 0xC0) {
    extra = 1;
    ch = b & 0x1F;
  } else {
    return b;
  }
  if (i + extra > s.size()) return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    ch = (ch << 6) | (c & 0x3F);
    ++i;
  }
  return ch;
}

}  // namespace

char32_t ToUnicode(uint8_t code) {
  if (code < 32) return kLow[code];
  if (code == 127) return 0x2302;
  if (code < 128) return code;
  return kHigh[code - 128];
}

int FromUnicode(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  if (ch == 0x25B6) return 16;
  if (ch == 0x25C0) return 17;
  // The PC draws 0xE1 and 0xE6 as the Greek beta and mu too; texts typed with the Greek
  // letters mean those codes.
  if (ch == 0x03B2) return 0xE1;
  if (ch == 0x03BC) return 0xE6;
  // The codes by their Unicode characters, sorted once: composing the screens looks up
  // every box and line character, which a walk through all 256 codes made a good part of
  // the start.
  struct Entry {
    char32_t ch;
    int code;
  };
  static const std::array<Entry, 254> kByCharacter = [] {
    std::array<Entry, 254> table{};
    size_t n = 0;
    for (int code = 1; code < 256; ++code) {
      if (code != 32) table[n++] = {ToUnicode(static_cast<uint8_t>(code)), code};
    }
    std::sort(table.begin(), table.end(),
              [](const Entry& a, const Entry& b) { return a.ch < b.ch || (a.ch == b.ch && a.code < b.code); });
    return table;
  }();
  const auto it = std::lower_bound(kByCharacter.begin(), kByCharacter.end(), ch,
                                   [](const Entry& e, char32_t c) { return e.ch < c; });
  return it != kByCharacter.end() && it->ch == ch ? it->code : -1;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const int code = FromUnicode(DecodeUtf8(utf8, i));
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}

}  // namespace cp437
