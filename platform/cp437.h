// Code page 437, the character set of the PC text screen, and its Unicode forms.
//
// Every one of the 256 codes has a one-column Unicode character: the control codes
// 1 to 31 are the PC's glyphs (16 and 17 the triangles, 24 and 25 the arrows), 0 is a
// blank and 255 a no-break space. Stored images and messages are CP437; the terminal
// draws them through this table and tests read the screen back through it.
#ifndef EXAMPREP_PLATFORM_CP437_H_
#define EXAMPREP_PLATFORM_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode character drawn for a CP437 code.
char32_t ToUnicode(uint8_t code);

// The CP437 code of a Unicode character, or -1 when the code page has none.
// ASCII maps to itself; both triangle forms (U+25B6/U+25BA, U+25C0/U+25C4) are accepted,
// and the Greek beta and mu (U+03B2, U+03BC) give the codes of ß and µ (0xE1, 0xE6),
// which the PC draws alike.
int FromUnicode(char32_t ch);

// CP437 bytes to UTF-8, code by code.
std::string ToUtf8(std::string_view cp437);

// UTF-8 to CP437 bytes; a character the code page lacks becomes '?'.
// Used to write the program's screen texts in readable source form.
std::string FromUtf8(std::string_view utf8);

// Appends the UTF-8 form of one Unicode character.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace cp437

#endif  // EXAMPREP_PLATFORM_CP437_H_
