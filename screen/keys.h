// Keyboard commands, menus and the row-25 message line.
//
// All keyboard input of the runtime goes through ReadCommand, which reads one key and
// turns it into a command code that means the same whatever key produced it (F10 and
// Ctrl-U are both Abort; PgDn and Ctrl-C both page down). The last command and the last
// key stay in two globals that forms, menus and fields read after the fact.
//
// MenuChoice runs the current form as a menu of hot-key items with a moving highlight.
// PromptLine shows MessageText on row 25 in the current form's message colour and then,
// by mode, beeps and pauses, leaves it standing, asks Y/N, or waits for a key; every
// mode but 2 puts back the row it covered, the attribute and the cursor shape.
#ifndef EXAMPREP_SCREEN_KEYS_H_
#define EXAMPREP_SCREEN_KEYS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/images.h"

namespace keys {

// Command codes.
enum : uint8_t {
  kNone = 0,
  kAbort = 1,          // F10, Ctrl-U
  kClearToEnd = 2,     // F5, Ctrl-Q Y
  kDeleteChar = 3,     // Del, Ctrl-G
  kDeleteWord = 4,     // F4, Ctrl-T
  kClearField = 5,     // F6, Ctrl-Y
  kHome = 6,           // Home, Ctrl-Q S
  kEnd = 7,            // End, Ctrl-Q D
  kHelp = 8,           // F1, Ctrl-J
  kInsertToggle = 9,   // F3, Ctrl-V
  kPrint = 10,         // F8, Ctrl-P
  kRestore = 11,       // F7, Ctrl-B, Ctrl-Q L
  kBottomLine = 12,    // F2
  kWordLeft = 14,      // Ctrl-Left, Ctrl-A
  kWordRight = 15,     // Ctrl-Right, Ctrl-F
  kEscape = 16,        // Esc
  kPreviousField = 17, // F9, Shift-Tab, Ctrl-O; Left at a field's first position
  // 18 to 23: the extended codes 174 to 183, which leave a field
  kNextField = 24,     // Enter or Right at a field's end, or its last position filled
  kUp = 25,
  kDown = 26,
  kLeft = 27,          // Left, Ctrl-S
  kRight = 28,         // Right, Ctrl-D
  kBackspace = 29,     // Backspace, Ctrl-H, Alt-8
  kEnter = 30,
  kInsertBlank = 31,   // Ins, Tab
  kScrollUp = 34,      // Ctrl-W
  kScrollDown = 35,    // Ctrl-Z
  kPageUp = 36,        // PgUp, Ctrl-R
  kPageDown = 37,      // PgDn, Ctrl-C
  kCharacter = 38,     // any key 32-255: the last key is the character
  kReadNext = 39,      // ShowForm's wait: read the next command
  kChoiceChanged = 40, // a choice field with auto-exit moved and was left
};

constexpr int kKeyTableSize = 187;
// Command codes by control character (1-31) and by extended scan code (0-186).
extern const uint8_t KeyTable[kKeyTableSize];

extern uint8_t LastCommand;
// The character for ordinary and control keys, the scan code for extended keys, the
// second key of a Ctrl-Q pair.
extern uint8_t LastKey;

// The runtime's message buffer: every message goes here before PromptLine shows it.
// Texts longer than 78 characters are cut to 78 when assigned.
class MessageBuffer {
 public:
  static constexpr size_t kCapacity = 78;
  MessageBuffer& operator=(std::string_view text);
  const std::string& str() const { return text_; }
  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};
extern MessageBuffer MessageText;

// True when the last mode-3 prompt was answered Y.
extern bool YesNoAnswer;

constexpr int kBeepTone = 90;      // Hz
constexpr int kBeepLength = 80;    // ms
constexpr int kPauseUnit = 2000;   // ms

// PromptLine modes.
constexpr uint8_t kBeepAndPause = 1;
constexpr uint8_t kLeaveStanding = 2;
constexpr uint8_t kAskYesNo = 3;
constexpr uint8_t kWaitForKey = 4;

// Menu orientations.
constexpr uint8_t kMenuBar = 0;
constexpr uint8_t kMenuList = 1;
constexpr uint8_t kMenuPullDown = 2;  // a list that Left and Right also leave

// Reads one key, blocking, and sets LastCommand and LastKey.
void ReadCommand();

// Runs the current form as a menu. choice: on entry its letter picks the item first
// highlighted; on return the chosen hot key, or a single character 0 when the menu was
// left with Esc, F10 or Ctrl-U (or sideways from a pull-down). columnOffsets and
// itemLengths give, by their i-th character codes, the column offset and width of item
// i of a bar; both are empty for lists.
void MenuChoice(std::string& choice, std::string_view hotKeys, uint8_t highlightColour,
                bool helpAllowed, int itemCount, std::string_view columnOffsets,
                std::string_view itemLengths, uint8_t orientation);

// Composes a box menu: a yellow-on-blue frame round the whole image, item i on image row
// i + 2 from itemColumn, and the first occurrence of hotKeys[i] in it painted hotColour.
void ComposeMenuBox(uint8_t* image, int width, int rows, int itemColumn,
                    std::span<const std::string_view> items, std::string_view hotKeys,
                    uint8_t hotColour);
template <int W, int R>
void ComposeMenuBox(images::StoredImage<W, R>& image, int itemColumn,
                    std::span<const std::string_view> items, std::string_view hotKeys,
                    uint8_t hotColour) {
  ComposeMenuBox(image.cells(), W, R, itemColumn, items, hotKeys, hotColour);
}
// Runs a box menu the way every screen does: the stored image prepared and made the
// current form at (top, left) with the yellow-on-blue clear colour, the screen cleared,
// and MenuChoice run over its items as a list in the menu highlight colour. choice as
// for MenuChoice; returns its letter, or '\0' when the menu was left without a choice.
char RunMenu(std::string& choice, uint8_t* image, int width, int rows, uint8_t& prepared, int top,
             int left, std::string_view hotKeys, int itemCount);
template <int W, int R>
char RunMenu(std::string& choice, images::StoredImage<W, R>& image, int top, int left,
             std::string_view hotKeys, int itemCount) {
  return RunMenu(choice, image.cells(), W, R, image.prepared(), top, left, hotKeys, itemCount);
}

// Moves the highlight of the running menu by delta, with wrap-around, and repaints.
void MoveHighlight(int delta, int& current);

// Sets the attribute of length cells from (row, column) straight in video memory.
void HighlightCells(int row, int column, int length, uint8_t colour);

void PromptLine(uint8_t mode);

void Beep();

// A key byte with a to z made capitals; every other byte as it is.
uint8_t UpCase(uint8_t c);

}  // namespace keys

#endif  // EXAMPREP_SCREEN_KEYS_H_
