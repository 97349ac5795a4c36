// The PC text attributes the screens use: background in the high four bits, foreground in
// the low four, 8 in the high bit for blinking. A colour on black has the value of its
// foreground colour, so the same constant serves console::SetTextColour.
#pragma once

#include <cstdint>

namespace colours {

// On black.
constexpr uint8_t kRed = 0x04;
constexpr uint8_t kLightGrey = 0x07;
constexpr uint8_t kLightBlue = 0x09;
constexpr uint8_t kLightGreen = 0x0A;
constexpr uint8_t kLightCyan = 0x0B;
constexpr uint8_t kLightRed = 0x0C;
constexpr uint8_t kLightMagenta = 0x0D;
constexpr uint8_t kYellowOnBlack = 0x0E;

// On blue.
constexpr uint8_t kLightCyanOnBlue = 0x1B;
constexpr uint8_t kLightRedOnBlue = 0x1C;
constexpr uint8_t kYellowOnBlue = 0x1E;

// On red and on light grey.
constexpr uint8_t kYellowOnRed = 0x4E;
constexpr uint8_t kWhiteOnRed = 0x4F;
constexpr uint8_t kBlackOnLightGrey = 0x70;
constexpr uint8_t kRedOnLightGrey = 0x74;

// Blinking.
constexpr uint8_t kLightCyanBlinking = 0x8B;  // text colour 27 of the console library
constexpr uint8_t kYellowOnRedBlinking = 0xCE;

}  // namespace colours
