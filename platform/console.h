// The PC text screen and keyboard, as the program sees them.
//
// The screen is one 4000-byte array laid out as PC text video memory: 25 rows of 80
// cells, each a CP437 character byte followed by an attribute byte (low nibble the
// foreground 0-15, bits 4-6 the background 0-7, bit 7 blink). The cell at row r,
// column k (both from 1) lies at (r - 1) * 160 + (k - 1) * 2. Nothing else is the
// screen: the screen runtime copies rows into it and sets attribute bytes in it.
//
// Over it stand the text services the program calls on (text mode, clearing, the
// cursor, the text attribute, writing at the cursor, tone and delay), the cursor
// shape as scan lines, and the keyboard, whose keys arrive as the PC delivers them:
// one byte, or 0 followed by the scan code at the next read.
//
// A backend shows video memory and supplies the keys: the terminal (terminal.h) or
// the headless one of the tests (headless.h). Before every blocking wait (a key read,
// a key wait with a time-out, a delay, a tone) and at every key-waiting test the
// console hands the backend the screen to show. The program does not know which
// backend runs.
//
// Ctrl-L (12) is the user's redraw key, as in other terminal programs: the console has
// the backend draw the whole screen again and the program never sees it. After Ctrl-Q
// (17) it is an ordinary key, since Ctrl-Q L is a command of the keyboard.
#ifndef EXAMPREP_PLATFORM_CONSOLE_H_
#define EXAMPREP_PLATFORM_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace console {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kRowBytes = kColumns * 2;
constexpr int kVideoBytes = kRows * kRowBytes;

// Video memory.
extern uint8_t VideoMemory[kVideoBytes];

// Offset of the cell at (row, column), both from 1.
constexpr int CellOffset(int row, int column) { return (row - 1) * kRowBytes + (column - 1) * 2; }

// Text modes as the adapter reports them.
constexpr int kModeBlackWhite80 = 2;
constexpr int kModeColour80 = 3;
constexpr int kModeMonochrome = 7;

// Cursor shapes as the BIOS takes them: start scan line in the high byte, end line in the
// low byte; bit 5 of the start line hides the cursor.
constexpr uint16_t kCursorHiddenBit = 0x2000;

// Scan codes of the extended keys, the second byte after a 0.
namespace scan {
constexpr uint8_t kCtrl2 = 3;
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20, kAltY = 21,
                  kAltU = 22, kAltI = 23, kAltO = 24, kAltP = 25;
constexpr uint8_t kAltA = 30, kAltS = 31, kAltD = 32, kAltF = 33, kAltG = 34, kAltH = 35,
                  kAltJ = 36, kAltK = 37, kAltL = 38;
constexpr uint8_t kAltZ = 44, kAltX = 45, kAltC = 46, kAltV = 47, kAltB = 48, kAltN = 49,
                  kAltM = 50;
constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                  kF8 = 66, kF9 = 67, kF10 = 68;
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116;
constexpr uint8_t kAlt1 = 120;  // Alt-1 to Alt-9 are 120 to 128, Alt-0 is 129
constexpr uint8_t kAlt8 = 127;
constexpr uint8_t kF11 = 133, kF12 = 134;
}  // namespace scan

// Key bytes of the ordinary keys the screens act on.
namespace key {
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = 32;
}  // namespace key

// One key as the PC delivers it: code 0 means extended, with the scan code beside it.
struct PcKey {
  uint8_t code = 0;
  uint8_t scan = 0;
};

// --- Adapter and cursor ---------------------------------------------------------

// The adapter's current video mode: 3 on a colour terminal, 7 on a monochrome one.
int VideoMode();

// Sets a text mode: clears the screen in attribute 07h and homes the cursor.
void SetTextMode(int mode);

// The cursor's scan lines (BIOS video services 01h and 03h).
void SetCursorLines(uint16_t lines);
uint16_t CursorLines();

// The colour adapter's status port: bit 3 is set during vertical retrace.
uint8_t ReadStatusPort();

// --- Text services (rows and columns from 1) -------------------------------------

void GotoXY(int column, int row);  // positions outside the screen are ignored
int WhereX();
int WhereY();
void SetTextAttribute(uint8_t attribute);
uint8_t TextAttribute();
// A new foreground colour (0 to 15): the background is kept, blink is cleared.
void SetTextColour(uint8_t foreground);
void ClrScr();   // whole screen in the text attribute, cursor to (1, 1)
void ClrEol();   // from the cursor to column 80 in the text attribute; the cursor stays
// Writes CP437 text at the cursor in the text attribute and advances the cursor. A
// line that reaches column 80 goes on at column 1 of the next row; on row 25 the text
// stops at column 80 (the screen never scrolls). CR and LF move the cursor.
void Write(std::string_view text);

// --- Time and sound ----------------------------------------------------------------

void Delay(int milliseconds);
void Tone(int hertz, int milliseconds);  // the bell, lasting that long

// --- Keyboard ----------------------------------------------------------------------

// Reads one key byte, blocking: a character, or 0 and then the scan code at the next call.
uint8_t ReadKey();
// True when a key byte is waiting; never blocks.
bool KeyPressed();
// True when a key byte is waiting, after waiting at most milliseconds for one; a key
// typed meanwhile ends the wait at once.
bool WaitForKey(int milliseconds);

// --- Backends ------------------------------------------------------------------------

// A time-out of Backend::NextKey: wait until a key comes.
constexpr int kForever = -1;

class Backend {
 public:
  virtual ~Backend() = default;
  // True for a terminal without colours: the adapter is then a monochrome one.
  virtual bool Monochrome() = 0;
  // Shows video memory and the cursor; called often, so it sends only what changed.
  virtual void Show(const uint8_t* video, int cursorRow, int cursorColumn, uint16_t cursorLines) = 0;
  // The next key, waiting at most timeoutMs for it (kForever: as long as it takes; 0:
  // not at all). False when none came in time.
  virtual bool NextKey(PcKey* key, int timeoutMs) = 0;
  // Draws the whole screen again, as it was last shown, whatever the terminal holds.
  virtual void Redraw() = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual void Bell() = 0;
  // Gives the terminal back. With keepScreen the last screen stays visible.
  virtual void Close(bool keepScreen) = 0;
};

// Makes backend the one the console uses (not owned) and resets the console's state:
// the screen blank in 07h, the cursor at (1, 1) with the DOS start-up lines 6-7.
void UseBackend(Backend* backend);
Backend* CurrentBackend();

// Hands the backend the screen now (done by every wait; exposed for the end of a run).
void Present();

// Ends the session on the backend: the goodbye screen stays visible when keepScreen.
void Close(bool keepScreen);

}  // namespace console

#endif  // EXAMPREP_PLATFORM_CONSOLE_H_
