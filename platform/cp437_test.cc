// The CP437 table: every code has a Unicode form that reads back as the same code.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

// Checks the table in both directions: code to Unicode and back, chosen codes against fixed
// characters, then whole strings through UTF-8. The round trip starts at 1 because code 0 is drawn
// as a blank, and a blank reads back as 32.
TEST(Cp437Test, EveryCodeButTheBlankOfZeroRoundTrips) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(cp437::FromUnicode(cp437::ToUnicode(static_cast<uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(cp437::ToUnicode(0), U' ');
}

TEST(Cp437Test, TheCharactersOfTheScreens) {
  const struct {
    uint8_t code;
    char32_t unicode;
  } kCases[] = {
      {16, 0x25BA}, {17, 0x25C4}, {24, 0x2191}, {25, 0x2193}, {179, 0x2502}, {186, 0x2551},
      {196, 0x2500}, {201, 0x2554}, {205, 0x2550}, {217, 0x2518}, {218, 0x250C}, {255, 0x00A0},
  };
  // Fixed values catch a table that is wrong yet consistent both ways.
  for (const auto& c : kCases) EXPECT_EQ(cp437::ToUnicode(c.code), c.unicode) << int(c.code);
}

TEST(Cp437Test, Utf8BothWays) {
  EXPECT_EQ(cp437::FromUtf8("┌─┐ ok ║"), std::string("\xDA\xC4\xBF ok \xBA"));
  EXPECT_EQ(cp437::ToUtf8("\x10 \x11\xC4\xD9"), "► ◄─┘");
  EXPECT_EQ(cp437::FromUtf8("€"), "?");
  EXPECT_EQ(cp437::FromUtf8("▶"), "\x10");
  EXPECT_EQ(cp437::FromUtf8("β μ ß µ"), "\xE1 \xE6 \xE1 \xE6");
}

}  // namespace
