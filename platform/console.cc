// Video memory, the text services over it and the key queue.
#include "platform/console.h"

#include <deque>

namespace console {

uint8_t VideoMemory[kVideoBytes];

namespace {

constexpr uint8_t kNormalAttribute = 0x07;
constexpr uint16_t kStartupCursorLines = 0x0607;  // DOS leaves an underline cursor
constexpr uint8_t kRetraceBit = 0x08;
constexpr uint8_t kCtrlL = 12;  // the redraw key
constexpr uint8_t kCtrlQ = 17;  // the keyboard's command prefix

Backend* backend = nullptr;
int cursorRow = 1;
int cursorColumn = 1;
uint16_t cursorLines = kStartupCursorLines;
uint8_t textAttribute = kNormalAttribute;
// Key bytes decoded but not yet read: an extended key stands here as 0 and its scan code.
std::deque<uint8_t> keyBytes;
// The last key taken from the backend was Ctrl-Q: a Ctrl-L behind it is a key.
bool afterCtrlQ = false;
// Simulated status port: retrace starts and ends on alternate readings, so a copy that
// waits for it never stalls.
uint8_t statusPort = 0;

void BlankCells(int firstCell, int count, uint8_t attribute) {
  for (int i = firstCell; i < firstCell + count; ++i) {
    VideoMemory[i * 2] = ' ';
    VideoMemory[i * 2 + 1] = attribute;
  }
}

// Takes the next key from the backend into the queue. A redraw key is acted on here and
// counts as no key: a wait for ever goes on waiting, a timed one ends early.
bool FetchKey(int timeoutMs) {
  if (!keyBytes.empty()) return true;
  PcKey key;
  for (;;) {
    if (backend == nullptr || !backend->NextKey(&key, timeoutMs)) return false;
    const bool redraw = key.code == kCtrlL && !afterCtrlQ;
    afterCtrlQ = key.code == kCtrlQ;
    if (!redraw) break;
    backend->Redraw();
    if (timeoutMs != kForever) return false;
  }
  keyBytes.push_back(key.code);
  if (key.code == 0) keyBytes.push_back(key.scan);
  return true;
}

}  // namespace

int VideoMode() {
  return backend != nullptr && backend->Monochrome() ? kModeMonochrome : kModeColour80;
}

void SetTextMode(int /*mode*/) {
  textAttribute = kNormalAttribute;
  ClrScr();
}

void SetCursorLines(uint16_t lines) { cursorLines = lines; }
uint16_t CursorLines() { return cursorLines; }

uint8_t ReadStatusPort() {
  statusPort ^= kRetraceBit;
  return statusPort;
}

void GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  cursorColumn = column;
  cursorRow = row;
}

int WhereX() { return cursorColumn > kColumns ? kColumns : cursorColumn; }
int WhereY() { return cursorRow; }
void SetTextAttribute(uint8_t attribute) { textAttribute = attribute; }
uint8_t TextAttribute() { return textAttribute; }
void SetTextColour(uint8_t foreground) {
  constexpr uint8_t kBackgroundBits = 0x70;
  textAttribute = static_cast<uint8_t>((textAttribute & kBackgroundBits) | (foreground & 0x0F));
}

void ClrScr() {
  BlankCells(0, kRows * kColumns, textAttribute);
  cursorRow = 1;
  cursorColumn = 1;
}

void ClrEol() {
  // Behind the end of row 25 (column 81) nothing of the row is left to clear.
  if (cursorColumn > kColumns) return;
  BlankCells((cursorRow - 1) * kColumns + cursorColumn - 1, kColumns - cursorColumn + 1,
             textAttribute);
}

void Write(std::string_view text) {
  for (char c : text) {
    if (c == '\r') {
      cursorColumn = 1;
      continue;
    }
    if (c == '\n') {
      if (cursorRow < kRows) ++cursorRow;
      continue;
    }
    // Column 81 marks the end of row 25 reached: the screen never scrolls, so the rest
    // of the text is dropped.
    if (cursorColumn > kColumns) break;
    const int at = CellOffset(cursorRow, cursorColumn);
    VideoMemory[at] = static_cast<uint8_t>(c);
    VideoMemory[at + 1] = textAttribute;
    if (cursorColumn < kColumns || cursorRow == kRows) {
      ++cursorColumn;
    } else {
      cursorColumn = 1;
      ++cursorRow;
    }
  }
}

void Present() {
  if (backend != nullptr) {
    backend->Show(VideoMemory, cursorRow, WhereX(), cursorLines);
  }
}

void Delay(int milliseconds) {
  Present();
  if (backend != nullptr && milliseconds > 0) backend->Sleep(milliseconds);
}

void Tone(int /*hertz*/, int milliseconds) {
  Present();
  if (backend == nullptr) return;
  backend->Bell();
  if (milliseconds > 0) backend->Sleep(milliseconds);
}

uint8_t ReadKey() {
  if (keyBytes.empty()) {
    Present();
    while (!FetchKey(kForever)) {
    }
  }
  const uint8_t byte = keyBytes.front();
  keyBytes.pop_front();
  return byte;
}

bool KeyPressed() {
  if (!keyBytes.empty()) return true;
  Present();
  return FetchKey(0);
}

bool WaitForKey(int milliseconds) {
  if (!keyBytes.empty()) return true;
  Present();
  return FetchKey(milliseconds < 0 ? 0 : milliseconds);
}

void UseBackend(Backend* b) {
  backend = b;
  keyBytes.clear();
  afterCtrlQ = false;
  cursorLines = kStartupCursorLines;
  textAttribute = kNormalAttribute;
  ClrScr();
}

Backend* CurrentBackend() { return backend; }

void Close(bool keepScreen) {
  if (backend == nullptr) return;
  Present();
  backend->Close(keepScreen);
}

}  // namespace console
