// The runtime's fixed prompts on the message line and the bottom line of a field.
//
// While a field is edited, row 25 shows either the field's help text or a bar of
// function-key labels; F2 switches between them, and the choice holds from field to
// field for the whole run.
#ifndef EXAMPREP_SCREEN_PROMPTS_H_
#define EXAMPREP_SCREEN_PROMPTS_H_

#include <array>
#include <cstdint>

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

}  // namespace prompts

#endif  // EXAMPREP_SCREEN_PROMPTS_H_
