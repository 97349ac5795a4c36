// The headless console of the tests: keys come from a script, the screen is read back
// as text and attributes, and waits and tones are recorded instead of taken.
//
//   headless::Install();
//   headless::Type("12");  headless::PressExtended(console::scan::kF10);
//   RunTheThing();
//   EXPECT_EQ(headless::Row(25), "...");
//
// A blocking key read that finds the script empty calls the idle hook, which may add
// keys (and look at the screen as the user would see it at that moment). When it adds
// none, the read throws OutOfKeys, so a test that is a key short fails at once instead
// of hanging. A key wait with a time-out that finds the script empty lets its time pass
// on the test clock, as a user who types nothing would, and calls no hook.
#ifndef EXAMPREP_PLATFORM_HEADLESS_H_
#define EXAMPREP_PLATFORM_HEADLESS_H_

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace headless {

struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("headless console: the key script ran out") {}
};

// Makes the headless backend the console's; the script, the log and the idle hook start
// empty and the screen blank. With monochrome the console reports text mode 7.
void Install(bool monochrome = false);

// --- The key script -------------------------------------------------------------------

void Type(std::string_view cp437);  // each byte one ordinary key
void Press(uint8_t code);           // one ordinary key (1-255)
void PressExtended(uint8_t scan);   // 0 followed by the scan code
size_t PendingKeys();
void OnIdle(std::function<void()> hook);
// An idle hook that runs the stages in order, one at each key wait that finds the script
// empty: a stage looks at the screen as the user sees it and adds the keys that follow.
void Stages(std::vector<std::function<void()>> stages);

// --- The screen (rows and columns from 1) ---------------------------------------------

// A row of 80 characters as UTF-8.
std::string Row(int row);
// length characters of a row from column, as UTF-8.
std::string Text(int row, int column, int length);
// The 25 rows, each with its trailing blanks removed, joined by newlines.
std::string Screen();
uint8_t Char(int row, int column);
uint8_t Attr(int row, int column);

// --- What the console did -----------------------------------------------------------

// Every wait in milliseconds, in order (tones add their length too).
const std::vector<int>& Sleeps();
// The time-out of every key wait that ran out with no key, in order.
const std::vector<int>& KeyWaits();
int Bells();
int Presents();
int Redraws();
// True when some presentation since the last ClearLog showed text (CP437 as UTF-8) at
// row and column: what the user saw, however briefly, and not only what stands now.
bool WasPresented(int row, int column, std::string_view text);
void ClearLog();
// The cursor lines handed over at the last presentation.
uint16_t ShownCursorLines();
bool Closed();
bool ClosedKeepingScreen();

}  // namespace headless

#endif  // EXAMPREP_PLATFORM_HEADLESS_H_
