// Keyboard commands, menus and the message line.
#include "screen/keys.h"

#include <cmath>

#include "platform/console.h"
#include "screen/colours.h"
#include "screen/images.h"

namespace keys {

// Control characters and extended scan codes share one table; the rows without a
// command are 0. Ctrl-Q (17) is the prefix of a key pair and is never looked up.
const uint8_t KeyTable[kKeyTableSize] = {
    /*   0 */ 0,  14, 11, 37, 28, 0,  15, 3,  29, 31,
    /*  10 */ 8,  0,  0,  30, 0,  17, 10, 0,  36, 27,
    /*  20 */ 4,  1,  9,  34, 0,  5,  35, 16, 0,  0,
    /*  30 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /*  40 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /*  50 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  8,
    /*  60 */ 12, 9,  4,  2,  5,  11, 10, 17, 1,  0,
    /*  70 */ 0,  6,  25, 36, 0,  27, 0,  28, 0,  7,
    /*  80 */ 26, 37, 31, 3,  0,  0,  0,  0,  0,  0,
    /*  90 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 100 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 110 */ 0,  0,  0,  0,  0,  14, 15, 0,  0,  0,
    /* 120 */ 0,  0,  0,  0,  0,  0,  0,  29, 0,  0,
    /* 130 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 140 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 150 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 160 */ 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    /* 170 */ 0,  0,  0,  0,  18, 22, 0,  0,  20, 0,
    /* 180 */ 21, 0,  19, 23, 0,  0,  0,
};

uint8_t LastCommand = kNone;
uint8_t LastKey = 0;
MessageBuffer MessageText;
bool YesNoAnswer = false;

MessageBuffer& MessageBuffer::operator=(std::string_view text) {
  text_.assign(text.substr(0, kCapacity));
  return *this;
}

namespace {

constexpr uint8_t kCtrlQ = 17;
constexpr int kMessageRow = 25;

// The menu being run, for MoveHighlight.
struct MenuState {
  int itemCount = 0;
  uint8_t highlightColour = 0;
  bool horizontal = false;
  std::string_view columnOffsets;
  std::string_view itemLengths;
};
MenuState menu;

// The menu hint: "Enter letter only, or use arrows then F1 > Help or <-' > Select.
// <Esc> > Exit" with the triangles (16) and the Enter-key symbol (17 196 217) of CP437.
const std::string kMenuHint =
    "Enter letter only, or use arrows then F1 \x10 Help or \x11\xC4\xD9 \x10 Select.  <Esc> \x10 Exit";
// Without help the twelve characters from position 39 ("F1 > Help or") go.
constexpr size_t kHelpPartStart = 38;
constexpr size_t kHelpPartLength = 12;

// Reads one key of any kind; an extended key is consumed whole and reads as 0.
uint8_t ReadWholeKey() {
  const uint8_t k = console::ReadKey();
  if (k == 0) console::ReadKey();
  return k;
}

}  // namespace

uint8_t UpCase(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

void ReadCommand() {
  LastCommand = kNone;
  const uint8_t k = console::ReadKey();
  LastKey = k;
  if (k == 0) {
    const uint8_t s = console::ReadKey();
    LastKey = s;
    if (s < kKeyTableSize) LastCommand = KeyTable[s];
  } else if (k == kCtrlQ) {
    const uint8_t t = console::ReadKey();
    LastKey = t;
    switch (t) {
      case 'S': case 's': case 19: LastCommand = kHome; break;
      case 'D': case 'd': case 4: LastCommand = kEnd; break;
      case 'Y': case 'y': case 25: LastCommand = kClearToEnd; break;
      case 'L': case 'l': case 12: LastCommand = kRestore; break;
      case 0:
        // An extended key after the prefix is taken whole, so that its scan code is not
        // read next as a key of its own; it pairs with nothing, even where the scan code
        // is a letter of the pairs (Del's is an 'S', F10's a 'D').
        LastKey = console::ReadKey();
        break;
      default: break;
    }
  } else if (k <= 31) {
    LastCommand = KeyTable[k];
  } else {
    LastCommand = kCharacter;
  }
}

void HighlightCells(int row, int column, int length, uint8_t colour) {
  const uint8_t adapted = images::AdaptAttribute(colour);
  const int base = console::CellOffset(row, column);
  for (int i = 0; i < length; ++i) {
    const int at = base + 2 * i + 1;
    if (at >= console::kVideoBytes) break;
    console::VideoMemory[at] = adapted;
  }
}

void ComposeMenuBox(uint8_t* image, int width, int rows, int itemColumn,
                    std::span<const std::string_view> items, std::string_view hotKeys,
                    uint8_t hotColour) {
  images::ComposeImage(image, width, rows, {}, colours::kYellowOnBlue);
  images::DrawBox(image, width, 1, 1, width, rows, colours::kYellowOnBlue);
  for (size_t i = 0; i < items.size(); ++i) {
    const int row = static_cast<int>(i) + 2;  // row 1 is the frame's top
    images::PutImageText(image, width, row, itemColumn, items[i], colours::kYellowOnBlue);
    const size_t hot = items[i].find(hotKeys[i]);
    images::PaintImage(image, width, row, itemColumn + static_cast<int>(hot), 1, hotColour);
  }
}

char RunMenu(std::string& choice, uint8_t* image, int width, int rows, uint8_t& prepared, int top,
             int left, std::string_view hotKeys, int itemCount) {
  images::PrepareImage(image, width * rows, prepared);
  images::DefineForm(image, width, rows, top, left, colours::kYellowOnBlue);
  images::ClearScreen();
  MenuChoice(choice, hotKeys, images::ScreenSettings.menuHighlightColour, false, itemCount, "", "",
             kMenuList);
  return choice.empty() ? '\0' : choice[0];
}

void MoveHighlight(int delta, int& current) {
  current += delta;
  if (current == 0) current = menu.itemCount;
  if (current == menu.itemCount + 1) current = 1;
  images::DrawFormRows(1);
  const images::FormRecord& f = images::CurrentForm;
  if (!menu.horizontal) {
    // Item i lies on image row i + 1 (row 1 is the box's top border); the highlight
    // covers the inside of the box.
    HighlightCells(f.top + current, f.left + 1, f.width - 2, menu.highlightColour);
  } else {
    const auto offset = static_cast<uint8_t>(menu.columnOffsets[current - 1]);
    const auto length = static_cast<uint8_t>(menu.itemLengths[current - 1]);
    HighlightCells(f.top + 1, f.left + offset, length, menu.highlightColour);
  }
}

void MenuChoice(std::string& choice, std::string_view hotKeys, uint8_t highlightColour,
                bool helpAllowed, int itemCount, std::string_view columnOffsets,
                std::string_view itemLengths, uint8_t orientation) {
  const int shape = images::ScreenSettings.currentCursorShape;
  std::string hint = kMenuHint;
  if (!helpAllowed) hint.erase(kHelpPartStart, kHelpPartLength);
  MessageText = hint;
  PromptLine(kLeaveStanding);
  images::SetCursorShape(images::kHiddenCursor);

  int current = 0;
  if (!choice.empty()) {
    const size_t p = hotKeys.find(choice[0]);
    if (p != std::string_view::npos) current = static_cast<int>(p + 1) % (itemCount + 1);
  }
  if (orientation == kMenuBar && (LastCommand == kLeft || LastCommand == kRight)) {
    // A pull-down under this bar has just been left sideways: the bar moves on at once.
    choice = current > 0 ? std::string(1, hotKeys[current - 1]) : std::string(1, '\0');
    images::SetCursorShape(shape);
    return;
  }

  menu = MenuState{itemCount, highlightColour, orientation == kMenuBar, columnOffsets, itemLengths};
  const bool horizontal = orientation == kMenuBar;
  const bool sideways = orientation == kMenuPullDown;
  if (current > 0) --current;
  // The start command moves the highlight onto the first item to show.
  LastCommand = horizontal ? kRight : kDown;
  choice.clear();
  for (bool done = false; !done;) {
    switch (LastCommand) {
      case kCharacter: {
        const size_t p = hotKeys.find(static_cast<char>(UpCase(LastKey)));
        if (p != std::string_view::npos) {
          choice = std::string(1, hotKeys[p]);
          current = static_cast<int>(p);
          MoveHighlight(+1, current);
          done = true;
        }
        break;
      }
      case kLeft:
      case kRight:
        if (horizontal) {
          MoveHighlight(LastCommand == kLeft ? -1 : +1, current);
        } else if (sideways) {
          choice = std::string(1, '\0');
          done = true;
        }
        break;
      case kUp:
      case kDown:
        if (!horizontal) MoveHighlight(LastCommand == kUp ? -1 : +1, current);
        break;
      case kEnter:
        choice = std::string(1, hotKeys[current - 1]);
        done = true;
        break;
      case kHelp:
        if (helpAllowed) {
          choice = std::string(1, hotKeys[current - 1]);
          done = true;
        }
        break;
      case kAbort:
      case kEscape:
        choice = std::string(1, '\0');
        done = true;
        break;
      default:
        break;
    }
    if (!done) ReadCommand();
  }
  images::SetCursorShape(shape);
}

void Beep() { console::Tone(kBeepTone, kBeepLength); }

void PromptLine(uint8_t mode) {
  uint8_t saved[console::kRowBytes];
  uint8_t* row25 = &console::VideoMemory[console::CellOffset(kMessageRow, 1)];
  if (mode != kLeaveStanding) images::VideoCopy(row25, saved, console::kRowBytes);
  const uint8_t attribute = images::ScreenSettings.currentAttribute;
  const int shape = images::ScreenSettings.currentCursorShape;
  images::SetColour(images::CurrentForm.messageColour);
  images::SetCursorShape(images::kHiddenCursor);

  console::GotoXY(1, kMessageRow);
  console::Write(MessageText.str());
  console::ClrEol();
  switch (mode) {
    case kBeepAndPause: {
      Beep();
      const double length = static_cast<double>(MessageText.size());
      console::Delay(static_cast<int>(std::trunc(length / 78 * 2 * kPauseUnit + 1)));
      break;
    }
    case kAskYesNo: {
      images::SetCursorShape(images::kBlockCursor);
      console::Write(" (Y/N)? ");
      uint8_t k;
      do {
        k = UpCase(ReadWholeKey());
      } while (k != 'Y' && k != 'N');
      YesNoAnswer = k == 'Y';
      break;
    }
    case kWaitForKey:
      images::SetCursorShape(images::kBlockCursor);
      console::Write(" Press <ESC>");
      ReadWholeKey();
      break;
    default:
      break;
  }
  if (mode != kLeaveStanding) images::VideoCopy(saved, row25, console::kRowBytes);
  images::SetColour(attribute);
  images::SetCursorShape(shape);
}

}  // namespace keys
