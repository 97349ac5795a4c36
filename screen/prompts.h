// The runtime's fixed prompts on the message line and the bottom line of a field, and
// the pop-up box the screens show over their bottom rows.
//
// While a field is edited, row 25 shows either the field's help text or a bar of
// function-key labels; F2 switches between them, and the choice holds from field to
// field for the whole run.
#ifndef EXAMPREP_SCREEN_PROMPTS_H_
#define EXAMPREP_SCREEN_PROMPTS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/images.h"

namespace prompts {

constexpr uint8_t kShowHelpLine = 0;
constexpr uint8_t kShowFunctionKeys = 1;
extern uint8_t BottomLineState;

// Ten groups of 8 cells: the key number in 4Fh, its label in 70h.
extern const std::array<uint8_t, 160> FunctionKeyBar;

// "I/O ERROR:  Disk Full or Invalid Directory." until a key is pressed.
void ShowIoError();
// " Abort (Y/N)? ": true for Y.
bool ConfirmAbort();
// " Working " left standing on row 25.
void ShowWorking();
// The field's help line or the function-key bar; on F2 (the last command) first switches.
void ShowBottomLine();

// The bottom pop-up: a yellow-on-blue frame, 80 columns by 3 rows, with one line of text
// inside. Each screen keeps its own images.
constexpr int kPopupWidth = 80;
constexpr int kPopupRows = 3;
using PopupImage = images::StoredImage<kPopupWidth, kPopupRows>;
// Composes the frame, the inside of its middle row in insideColour and text on that row
// from image column textColumn, also in insideColour.
void ComposePopup(PopupImage& image, int textColumn, std::string_view text, uint8_t insideColour);
// Makes the pop-up the current form at row, column 1, and shows it (waiting for nothing)
// over parent, the form it covers (an empty FormRecord for none), with the cursor left at
// (cursorRow, cursorColumn).
void ShowPopup(PopupImage& image, int row, const images::FormRecord& parent, int cursorRow,
               int cursorColumn);

}  // namespace prompts

#endif  // EXAMPREP_SCREEN_PROMPTS_H_
