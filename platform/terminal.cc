// The ncursesw backend of the console.
#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"

// Last: it defines a macro for every capability name (lines, columns ...).
#include <term.h>

namespace terminal {
namespace {

using console::kColumns;
using console::kRows;

constexpr char kTooSmallNotice[] = "examprep needs a terminal of at least 80x25: please enlarge this one.";
constexpr int kEscapeDelayMs = 25;

// PC colour order (black, blue, green, cyan, red, magenta, brown, white) in curses terms.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// The same in ANSI order, for the screen left behind after the end.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Scan codes of Alt with a letter, indexed by letter - 'a'.
constexpr uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct CodeToScan {
  int code;
  uint8_t scan;
};

// curses key codes and the PC scan codes they stand for. The keypad's corner keys and
// the vt220 Find/Select keys are what some terminals send for Home and End.
const CodeToScan kKeyCodes[] = {
    {KEY_HOME, console::scan::kHome},   {KEY_A1, console::scan::kHome},
    {KEY_FIND, console::scan::kHome},   {KEY_UP, console::scan::kUp},
    {KEY_PPAGE, console::scan::kPgUp},  {KEY_A3, console::scan::kPgUp},
    {KEY_LEFT, console::scan::kLeft},   {KEY_B2, 76},
    {KEY_RIGHT, console::scan::kRight}, {KEY_END, console::scan::kEnd},
    {KEY_C1, console::scan::kEnd},      {KEY_SELECT, console::scan::kEnd},
    {KEY_DOWN, console::scan::kDown},   {KEY_NPAGE, console::scan::kPgDn},
    {KEY_C3, console::scan::kPgDn},     {KEY_IC, console::scan::kIns},
    {KEY_DC, console::scan::kDel},      {KEY_BTAB, console::scan::kShiftTab},
};

// Extended terminfo key names (with Ctrl: modifier 5) and their PC scan codes.
struct NameToScan {
  const char* name;
  uint8_t scan;
};
const NameToScan kExtendedNames[] = {
    {"kLFT5", console::scan::kCtrlLeft}, {"kRIT5", console::scan::kCtrlRight},
    {"kHOM5", 119}, {"kEND5", 117}, {"kPRV5", 132}, {"kNXT5", 118},
};

class TerminalBackend : public console::Backend {
 public:
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  bool utf8 = false;
  bool monochrome = false;
  bool sixteenColours = false;
  bool tooSmall = false;
  int readTimeout = console::kForever;  // the time-out curses reads with now
  // Where the 80x25 screen stands in a larger terminal: the rows above it and the
  // columns left of it.
  int rowOffset = 0, columnOffset = 0;
  // The terminal size the offsets were worked out for. curses takes a resize that comes
  // during a refresh there and then, and does not always report it as KEY_RESIZE.
  int laidOutLines = 0, laidOutColumns = 0;
  bool Resized() const { return LINES != laidOutLines || COLS != laidOutColumns; }
  uint8_t shadow[console::kVideoBytes] = {};
  bool shadowValid = false;
  const uint8_t* lastVideo = nullptr;
  int lastRow = 1, lastColumn = 1;
  uint16_t lastCursorLines = 0;
  int shownCursor = -1;  // 0 hidden, 1 underline, 2 block; -1 not yet set
  const char* setCursorStyle = nullptr;    // terminfo Ss
  const char* resetCursorStyle = nullptr;  // terminfo Se
  int extendedScan[1024] = {};  // scan codes of codes above KEY_MAX, by code - KEY_MAX
  bool pairMade[129] = {};       // colour pairs made so far (see Pair)

  bool Monochrome() override { return monochrome; }
  void Show(const uint8_t* video, int row, int column, uint16_t cursorLines) override;
  bool NextKey(console::PcKey* key, int timeoutMs) override;
  void Redraw() override;
  void Sleep(int milliseconds) override { napms(milliseconds); }
  void Bell() override {
    beep();
    fflush(out);
  }
  void Close(bool keepScreen) override;

  void Emit(const char* s) {
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) {
      fputs(s, out);
      fflush(out);
    }
  }
  void InitColours();
  short Pair(int background, int foreground);
  void BindExtraKeys();
  void CheckSize();
  void Repaint();
  void SetReadTimeout(int ms);
  bool SizeChanged() const;
  void Render(int cell, cchar_t* cc);
  bool DecodeKeyCode(int code, console::PcKey* key);
  bool DecodeChar(wint_t ch, console::PcKey* key);
  bool DecodeEscape(console::PcKey* key);
  void LeaveScreenBehind();
};

TerminalBackend backend;

// A string capability of the terminal, or nullptr when it has none.
const char* Capability(const char* name) {
  const char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? nullptr : s;
}

// --- Signals: give the terminal back before dying ------------------------------------

struct termios savedTermios;
bool haveSavedTermios = false;
int terminalFd = -1;
std::string restoreSequence;

void OnFatalSignal(int sig) {
  if (terminalFd >= 0) {
    if (!restoreSequence.empty()) {
      ssize_t ignored = write(terminalFd, restoreSequence.data(), restoreSequence.size());
      (void)ignored;
    }
    if (haveSavedTermios) tcsetattr(terminalFd, TCSANOW, &savedTermios);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallSignalHandlers() {
  for (const char* cap : {"rmcup", "cnorm", "sgr0", "rmkx", "Se"}) {
    if (const char* s = Capability(cap)) restoreSequence += s;
  }
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(sig, &action, nullptr);
}

// --- Drawing ------------------------------------------------------------------------

short PairFor(int background, int foreground, bool sixteen) {
  if (sixteen) return static_cast<short>(1 + background * 16 + foreground);
  // Eight colours: pair 0 is white on black (assume_default_colors), so the combination
  // that would have been pair 7 takes pair 0 and black on black takes pair 7.
  int pair = background * 8 + foreground;
  if (pair == 7) return 0;
  if (pair == 0) return 7;
  return static_cast<short>(pair);
}

void TerminalBackend::InitColours() {
  sixteenColours = false;  // a start before may have been on another terminal type
  monochrome = !has_colors();
  const char* noColour = getenv("NO_COLOR");
  if (noColour != nullptr && noColour[0] != '\0') monochrome = true;
  if (monochrome) return;
  start_color();
  std::memset(pairMade, 0, sizeof pairMade);
  if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    sixteenColours = true;
  } else if (COLOR_PAIRS >= 64) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    pairMade[0] = true;
  } else {
    monochrome = true;
  }
}

// The pair for a background and foreground, made the first time the screen uses it:
// making all of them at the start took a good part of the set-up, and a screen uses a
// handful.
short TerminalBackend::Pair(int background, int foreground) {
  const short pair = PairFor(background, foreground, sixteenColours);
  if (!pairMade[pair]) {
    const short f = sixteenColours && foreground >= 8 ? static_cast<short>(kCursesColour[foreground - 8] + 8)
                                                      : kCursesColour[foreground];
    init_pair(pair, f, kCursesColour[background]);
    pairMade[pair] = true;
  }
  return pair;
}

// The line-drawing stand-in for a CP437 code outside a UTF-8 locale, or nullptr.
const cchar_t* AlternateCharacter(uint8_t code) {
  switch (code) {
    case 179: case 186: return WACS_VLINE;
    case 196: case 205: return WACS_HLINE;
    case 180: case 181: case 182: case 185: return WACS_RTEE;
    case 195: case 198: case 199: case 204: return WACS_LTEE;
    case 193: case 202: case 207: case 208: return WACS_BTEE;
    case 194: case 203: case 209: case 210: return WACS_TTEE;
    case 197: case 206: case 215: case 216: return WACS_PLUS;
    case 191: case 183: case 184: case 187: return WACS_URCORNER;
    case 192: case 200: case 211: case 212: return WACS_LLCORNER;
    case 217: case 188: case 189: case 190: return WACS_LRCORNER;
    case 218: case 201: case 213: case 214: return WACS_ULCORNER;
    case 176: case 177: case 178: return WACS_CKBOARD;
    case 219: case 220: case 221: case 222: case 223: return WACS_BLOCK;
    case 16: case 26: return WACS_RARROW;
    case 17: case 27: return WACS_LARROW;
    case 24: case 30: return WACS_UARROW;
    case 25: case 31: return WACS_DARROW;
    case 7: case 249: case 250: case 254: return WACS_BULLET;
    case 248: return WACS_DEGREE;
    case 241: return WACS_PLMINUS;
    case 242: return WACS_GEQUAL;
    case 243: return WACS_LEQUAL;
    case 227: return WACS_PI;
    case 156: return WACS_STERLING;
    default: return nullptr;
  }
}

// An ASCII look-alike for a CP437 code, for terminals that have neither Unicode nor the
// line-drawing set, and for the screen left behind outside a UTF-8 locale.
char AsciiLookAlike(uint8_t code) {
  static constexpr char kHigh[] =
      "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--24!<>" "###|++++++|+++++"
      "++++-++++++++=++" "+++++++++++#####" "aBGpSsutFTOd8fen" "=+><()/=o..Vn2# ";
  static_assert(sizeof kHigh == 129, "one look-alike for each code from 128 to 255");
  if (code >= 32 && code < 127) return static_cast<char>(code);
  if (code >= 128) return kHigh[code - 128];
  switch (code) {
    case 16: case 26: return '>';
    case 17: case 27: return '<';
    case 24: case 30: return '^';
    case 25: case 31: return 'v';
    default: return ' ';
  }
}

void TerminalBackend::Render(int cell, cchar_t* cc) {
  const uint8_t code = lastVideo[cell * 2];
  const uint8_t a = lastVideo[cell * 2 + 1];
  const int fg = a & 0x0F;
  const int bg = (a >> 4) & 0x07;
  attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  bool invisible = false;
  if (monochrome) {
    // A monochrome screen: intensity, underline (foreground 1) and reverse video.
    if (bg > (fg & 7)) {
      attrs |= A_REVERSE;
    } else if ((fg & 7) == 1) {
      attrs |= A_UNDERLINE;
    } else if ((fg & 7) == 0) {
      invisible = true;
    }
    if (fg & 8) attrs |= A_BOLD;
  } else if (sixteenColours) {
    pair = Pair(bg, fg);
  } else {
    pair = Pair(bg, fg & 7);
    if (fg & 8) attrs |= A_BOLD;
  }
  wchar_t text[2] = {L' ', L'\0'};
  if (invisible && !(attrs & A_REVERSE)) {
    text[0] = L' ';
  } else if (utf8) {
    text[0] = static_cast<wchar_t>(cp437::ToUnicode(code));
  } else if (const cchar_t* alt = AlternateCharacter(code)) {
    wchar_t altText[CCHARW_MAX + 1] = {};
    attr_t altAttrs = 0;
    short altPair = 0;
    getcchar(alt, altText, &altAttrs, &altPair, nullptr);
    setcchar(cc, altText, attrs | (altAttrs & A_ALTCHARSET), pair, nullptr);
    return;
  } else {
    text[0] = static_cast<wchar_t>(AsciiLookAlike(code));
  }
  setcchar(cc, text, attrs, pair, nullptr);
}

void TerminalBackend::Show(const uint8_t* video, int row, int column, uint16_t cursorLines) {
  lastVideo = video;
  lastRow = row;
  lastColumn = column;
  lastCursorLines = cursorLines;
  if (tooSmall) return;
  for (int cell = 0; cell < kRows * kColumns; ++cell) {
    if (shadowValid && video[cell * 2] == shadow[cell * 2] &&
        video[cell * 2 + 1] == shadow[cell * 2 + 1]) {
      continue;
    }
    cchar_t cc;
    Render(cell, &cc);
    // The terminal's bottom-right cell answers ERR (the cursor cannot move past it) but
    // is painted.
    mvadd_wch(rowOffset + cell / kColumns, columnOffset + cell % kColumns, &cc);
  }
  std::memcpy(shadow, video, sizeof shadow);
  shadowValid = true;

  const bool hidden = (cursorLines & console::kCursorHiddenBit) != 0;
  const int start = (cursorLines >> 8) & 0x1F;
  const int end = cursorLines & 0x1F;
  // A tall cursor, or one whose start lies below its end (it wraps round the cell), is a
  // block; a cursor of one or two lines at the bottom is an underline.
  const int shape = hidden ? 0 : (start > end || end - start >= 3) ? 2 : 1;
  move(rowOffset + row - 1, columnOffset + column - 1);
  refresh();
  if (shape != shownCursor) {
    curs_set(shape == 0 ? 0 : 1);
    if (shape != 0 && setCursorStyle != nullptr) Emit(tiparm(setCursorStyle, shape == 2 ? 2 : 4));
    shownCursor = shape;
    refresh();
  }
  if (Resized()) CheckSize();
}

void TerminalBackend::CheckSize() {
  laidOutLines = LINES;
  laidOutColumns = COLS;
  const bool small = LINES < kRows || COLS < kColumns;
  if (small) {
    clear();
    // The notice wraps at blanks onto as many rows as a narrow terminal needs.
    std::string_view rest = kTooSmallNotice;
    for (int row = 0; !rest.empty() && row < LINES && COLS > 0; ++row) {
      size_t cut = rest.size();
      if (cut > static_cast<size_t>(COLS)) {
        cut = rest.rfind(' ', static_cast<size_t>(COLS));
        if (cut == std::string_view::npos || cut == 0) cut = static_cast<size_t>(COLS);
      }
      mvaddnstr(row, 0, rest.data(), static_cast<int>(cut));
      rest.remove_prefix(cut);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    refresh();
    tooSmall = true;
    if (Resized()) CheckSize();
    return;
  }
  const bool wasSmall = tooSmall;
  tooSmall = false;
  // A larger terminal has the screen in its middle; an odd row or column left over goes
  // below and to the right.
  rowOffset = (LINES - kRows) / 2;
  columnOffset = (COLS - kColumns) / 2;
  if (lastVideo == nullptr && !wasSmall) {
    clear();  // nothing to show yet: the first screen clears the terminal
    return;
  }
  Repaint();
}

// Clears the terminal and draws every cell and the cursor again.
void TerminalBackend::Repaint() {
  clear();
  shadowValid = false;
  if (lastVideo != nullptr) {
    Show(lastVideo, lastRow, lastColumn, lastCursorLines);
  } else {
    refresh();
  }
}

void TerminalBackend::Redraw() {
  if (tooSmall) {
    CheckSize();  // the notice again
    return;
  }
  Repaint();
}

// --- Keys ---------------------------------------------------------------------------------

// What terminals send for the keys of the PC keyboard, whatever their description
// says: the vt220 and xterm forms (CSI n ~, CSI and SS3 letters), the Linux console's
// F1 to F5 (CSI [ A to E), and xterm's modifier form (CSI 1 ; 5 letter) for the Ctrl
// keys that have a command. PuTTY and rxvt send the vt220 forms while calling themselves
// xterm; xterm sends the CSI forms of Home and End, and of the arrows, outside
// application mode; and a terminal type chosen by hand (vt100 for a modern terminal)
// lacks most of them.
struct SequenceToScan {
  const char* sequence;
  uint8_t scan;
};
const SequenceToScan kCommonSequences[] = {
    {"\033[1~", console::scan::kHome},    {"\033[2~", console::scan::kIns},
    {"\033[3~", console::scan::kDel},     {"\033[4~", console::scan::kEnd},
    {"\033[5~", console::scan::kPgUp},    {"\033[6~", console::scan::kPgDn},
    {"\033[7~", console::scan::kHome},    {"\033[8~", console::scan::kEnd},
    {"\033[11~", console::scan::kF1},     {"\033[12~", console::scan::kF2},
    {"\033[13~", console::scan::kF3},     {"\033[14~", console::scan::kF4},
    {"\033[15~", console::scan::kF5},     {"\033[17~", console::scan::kF6},
    {"\033[18~", console::scan::kF7},     {"\033[19~", console::scan::kF8},
    {"\033[20~", console::scan::kF9},     {"\033[21~", console::scan::kF10},
    {"\033[23~", console::scan::kF11},    {"\033[24~", console::scan::kF12},
    {"\033[A", console::scan::kUp},       {"\033[B", console::scan::kDown},
    {"\033[C", console::scan::kRight},    {"\033[D", console::scan::kLeft},
    {"\033[H", console::scan::kHome},     {"\033[F", console::scan::kEnd},
    {"\033OA", console::scan::kUp},       {"\033OB", console::scan::kDown},
    {"\033OC", console::scan::kRight},    {"\033OD", console::scan::kLeft},
    {"\033OH", console::scan::kHome},     {"\033OF", console::scan::kEnd},
    {"\033OP", console::scan::kF1},       {"\033OQ", console::scan::kF2},
    {"\033OR", console::scan::kF3},       {"\033OS", console::scan::kF4},
    {"\033[[A", console::scan::kF1},      {"\033[[B", console::scan::kF2},
    {"\033[[C", console::scan::kF3},      {"\033[[D", console::scan::kF4},
    {"\033[[E", console::scan::kF5},      {"\033[Z", console::scan::kShiftTab},
    {"\033[1;5D", console::scan::kCtrlLeft}, {"\033[1;5C", console::scan::kCtrlRight},
};

void TerminalBackend::BindExtraKeys() {
  std::memset(extendedScan, 0, sizeof extendedScan);
  // Codes above KEY_MAX that the terminal description itself defines, found by the
  // capability's sequence (asking every code whether it is bound would walk the key
  // table a thousand times, a millisecond of every start).
  for (const NameToScan& n : kExtendedNames) {
    const char* sequence = Capability(n.name);
    const int code = sequence != nullptr ? key_defined(sequence) : 0;
    const char* name = code > KEY_MAX && code < KEY_MAX + 1024 ? keyname(code) : nullptr;
    if (name != nullptr && std::strcmp(name, n.name) == 0) {
      extendedScan[code - KEY_MAX] = n.scan;
    }
  }
  // A sequence the description binds already keeps its key; the others are bound under
  // codes above KEY_MAX that nobody uses (curses hands out some of those itself).
  // Free codes are looked for from the last one taken on: all below it are in use.
  int nextFree = KEY_MAX + 1;
  for (const SequenceToScan& s : kCommonSequences) {
    int code = key_defined(s.sequence);
    if (code > 0) {
      if (code > KEY_MAX && code < KEY_MAX + 1024 && extendedScan[code - KEY_MAX] == 0) {
        extendedScan[code - KEY_MAX] = s.scan;
      }
      continue;
    }
    if (code < 0) continue;  // a prefix of other sequences: leave it alone
    for (code = nextFree; code < KEY_MAX + 1024; ++code) {
      if (keybound(code, 0) == nullptr && extendedScan[code - KEY_MAX] == 0) break;
    }
    if (code < KEY_MAX + 1024 && define_key(s.sequence, code) == OK) {
      extendedScan[code - KEY_MAX] = s.scan;
      nextFree = code + 1;
    }
  }
}

bool TerminalBackend::DecodeKeyCode(int code, console::PcKey* key) {
  *key = console::PcKey{};
  if (code == KEY_BACKSPACE) {
    key->code = console::key::kBackspace;
    return true;
  }
  if (code == KEY_ENTER) {
    key->code = console::key::kEnter;
    return true;
  }
  if (code == KEY_SUSPEND) {  // the Linux console's terminfo calls Ctrl-Z "suspend"
    key->code = 26;
    return true;
  }
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    key->scan = static_cast<uint8_t>(console::scan::kF1 + code - KEY_F(1));
    return true;
  }
  if (code == KEY_F(11) || code == KEY_F(12)) {
    key->scan = static_cast<uint8_t>(console::scan::kF11 + code - KEY_F(11));
    return true;
  }
  // xterm's numbering of the function keys with modifiers: F13-F22 Shift, F25-F34 Ctrl,
  // F49-F58 Alt, as the PC numbers them from 84, 94 and 104.
  const struct {
    int first;
    uint8_t scan;
  } kModified[] = {{13, 84}, {25, 94}, {49, 104}};
  for (const auto& m : kModified) {
    if (code >= KEY_F(m.first) && code < KEY_F(m.first + 10)) {
      key->scan = static_cast<uint8_t>(m.scan + code - KEY_F(m.first));
      return true;
    }
  }
  for (const CodeToScan& c : kKeyCodes) {
    if (c.code == code) {
      key->scan = c.scan;
      return true;
    }
  }
  if (code > KEY_MAX && code < KEY_MAX + 1024 && extendedScan[code - KEY_MAX] != 0) {
    key->scan = static_cast<uint8_t>(extendedScan[code - KEY_MAX]);
    return true;
  }
  return false;
}

bool TerminalBackend::DecodeChar(wint_t ch, console::PcKey* key) {
  *key = console::PcKey{};
  if (ch == 0) {  // Ctrl-2 (Ctrl-@) is the PC's extended code 3
    key->scan = console::scan::kCtrl2;
    return true;
  }
  if (ch == 127) {  // the Backspace key of most terminals
    key->code = console::key::kBackspace;
    return true;
  }
  const int code = cp437::FromUnicode(static_cast<char32_t>(ch));
  if (ch < 32) {
    key->code = static_cast<uint8_t>(ch);
    return true;
  }
  if (code <= 0) return false;
  key->code = static_cast<uint8_t>(code);
  return true;
}

void TerminalBackend::SetReadTimeout(int ms) {
  if (ms == readTimeout) return;
  wtimeout(stdscr, ms);
  readTimeout = ms;
}

// Whether the terminal is now of another size than curses knows. curses takes a resize
// when its signal cuts a read short, or when a read's time is up: one whose signal came
// before the read began (while the screen was drawn, say) would wait for the next key.
bool TerminalBackend::SizeChanged() const {
  winsize size{};
  return ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
         (size.ws_row != LINES || size.ws_col != COLS);
}

// The rest of an escape sequence that stands for no key of ours (Shift-F1 where the
// description lacks it, say), from its byte c on: parameter and intermediate bytes up to
// the final one. The Linux console's function keys have a second '[' before their letter.
// Reads without waiting: a sequence arrives whole.
void DropSequence(int r, wint_t c, bool linuxForm) {
  for (;;) {
    if (r == KEY_CODE_YES) {
      ungetch(static_cast<int>(c));
      return;
    }
    if (r == ERR) return;
    if (linuxForm && c == '[') {
      linuxForm = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      return;  // the final byte
    } else if (c < 0x20 || c > 0x3F) {
      unget_wch(static_cast<wchar_t>(c));  // not part of a sequence
      return;
    }
    r = wget_wch(stdscr, &c);
  }
}

// After an Esc: a letter or digit already waiting behind it is Alt with that key; an
// escape sequence that curses did not know is dropped whole (false), so that it neither
// leaves a screen as Esc nor types its letters; anything else is put back and the Esc
// stands alone.
bool TerminalBackend::DecodeEscape(console::PcKey* key) {
  *key = console::PcKey{console::key::kEsc, 0};
  SetReadTimeout(0);
  wint_t next = 0;
  int r = wget_wch(stdscr, &next);
  if (r == ERR) return true;
  if (r == KEY_CODE_YES) {
    ungetch(static_cast<int>(next));
    return true;
  }
  if (next == '[' || next == 'O') {
    wint_t c = 0;
    r = wget_wch(stdscr, &c);
    if (r != ERR) {
      DropSequence(r, c, next == '[');
      return false;
    }
    if (next == '[') {
      unget_wch(L'[');
      return true;
    }
  }
  if (next >= 'A' && next <= 'Z') next = next - 'A' + 'a';
  if (next >= 'a' && next <= 'z') {
    *key = console::PcKey{0, kAltLetter[next - 'a']};
  } else if (next >= '1' && next <= '9') {
    *key = console::PcKey{0, static_cast<uint8_t>(console::scan::kAlt1 + next - '1')};
  } else if (next == '0') {
    *key = console::PcKey{0, 129};
  } else {
    unget_wch(static_cast<wchar_t>(next));
  }
  return true;
}

bool TerminalBackend::NextKey(console::PcKey* key, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  bool lookAtSize = true;
  for (;;) {
    int wait = timeoutMs;
    if (timeoutMs > 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // A resize curses has not taken yet is taken by a read that does not wait; when that
    // finds nothing, the next read waits as asked.
    const bool resized = wait != 0 && lookAtSize && SizeChanged();
    if (resized) wait = 0;
    SetReadTimeout(wait);
    wint_t ch = 0;
    const int r = wget_wch(stdscr, &ch);
    lookAtSize = !(resized && r == ERR);
    if (r == ERR) {
      // The time is up, or a signal cut the wait short.
      if (timeoutMs == console::kForever) continue;
      if (timeoutMs == 0 || Clock::now() >= deadline) return false;
      continue;
    }
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        CheckSize();
        continue;
      }
      if (!tooSmall && DecodeKeyCode(static_cast<int>(ch), key)) return true;
      continue;
    }
    if (tooSmall) continue;
    if (ch == console::key::kEsc) {
      if (DecodeEscape(key)) return true;
      continue;
    }
    if (DecodeChar(ch, key)) return true;
  }
}

// --- Leaving ------------------------------------------------------------------------------

// Writes the last screen once more into the terminal's normal screen, in colour, where it
// stood, so that it stays visible after the program has ended. What the terminal showed
// before is scrolled away (into its history) first; the cursor is left at the start of
// the row below the screen, or of its last row, which the goodbye screen leaves blank: no
// line end scrolls the screen up.
void TerminalBackend::LeaveScreenBehind() {
  if (lastVideo == nullptr) return;
  const char* cursorAddress = Capability("cup");
  if (cursorAddress == nullptr) return;
  std::string text = tiparm(cursorAddress, LINES - 1, 0);
  text.append(static_cast<size_t>(LINES), '\n');
  int shownAttr = -1;
  for (int row = 0; row < kRows; ++row) {
    text += tiparm(cursorAddress, rowOffset + row, columnOffset);
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t code = lastVideo[(row * kColumns + column) * 2];
      const uint8_t a = lastVideo[(row * kColumns + column) * 2 + 1];
      if (a != shownAttr) {
        const int fg = a & 0x0F;
        const int bg = (a >> 4) & 0x07;
        text += "\033[0";
        if (monochrome) {
          if (bg > (fg & 7)) text += ";7";
          else if ((fg & 7) == 1) text += ";4";
          if (fg & 8) text += ";1";
        } else {
          text += fg < 8 ? ";3" : ";9";
          text += static_cast<char>('0' + kAnsiColour[fg & 7]);
          text += ";4";
          text += static_cast<char>('0' + kAnsiColour[bg]);
        }
        if (a & 0x80) text += ";5";
        text += 'm';
        shownAttr = a;
      }
      if (utf8) {
        cp437::AppendUtf8(text, cp437::ToUnicode(code));
      } else {
        text += AsciiLookAlike(code);
      }
    }
    text += "\033[0m";
    shownAttr = -1;
  }
  const int last = rowOffset + kRows < LINES ? rowOffset + kRows : LINES - 1;
  text += tiparm(cursorAddress, last, 0);
  fputs(text.c_str(), out);
  fflush(out);
}

void TerminalBackend::Close(bool keepScreen) {
  if (screen == nullptr) return;
  if (resetCursorStyle != nullptr) Emit(resetCursorStyle);
  curs_set(1);
  endwin();
  if (keepScreen && !tooSmall) LeaveScreenBehind();
  delscreen(screen);
  screen = nullptr;
  terminalFd = -1;
}

// Why a terminal of this type cannot show the screen, or "" when it can. Asks the
// terminal description only: nothing is written to the terminal.
std::string Unusable(const char* terminalType, int fd) {
  constexpr char kAdvice[] = "set TERM to the type of this terminal (xterm-256color, say)";
  const char* type = terminalType != nullptr ? terminalType : getenv("TERM");
  if (type == nullptr || *type == '\0') return std::string("TERM is not set: ") + kAdvice;
  int error = 0;
  if (setupterm(type, fd, &error) != OK) {
    return std::string("the terminal type \"") + type + "\" is not known: " + kAdvice;
  }
  // A screen of fixed places needs a cursor that goes anywhere on it.
  const bool addressable = Capability("cup") != nullptr && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  if (!addressable) {
    return std::string("the terminal type \"") + type +
           "\" cannot move the cursor to a place on the screen: " + kAdvice;
  }
  return "";
}

}  // namespace

bool StartOn(const char* terminalType, FILE* out, FILE* in) {
  setlocale(LC_CTYPE, "");
  const std::string reason = Unusable(terminalType, fileno(out));
  if (!reason.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, reason.c_str());
    return false;
  }
  backend.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  SCREEN* screen = newterm(terminalType, out, in);
  if (screen == nullptr) {
    std::fprintf(stderr, "%s: the terminal cannot be set up\n", program_invocation_short_name);
    return false;
  }
  set_term(screen);
  backend.screen = screen;
  backend.out = out;
  backend.tooSmall = false;
  backend.shadowValid = false;
  backend.lastVideo = nullptr;
  backend.shownCursor = -1;
  backend.readTimeout = console::kForever;
  backend.rowOffset = 0;
  backend.columnOffset = 0;
  backend.laidOutLines = 0;
  backend.laidOutColumns = 0;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  // Every refresh is drawn whole: curses does not look for typed keys while it draws
  // (two reads of the keyboard at each refresh, even while a timed wait sits idle).
  typeahead(-1);
  backend.setCursorStyle = Capability("Ss");
  backend.resetCursorStyle = Capability("Se");
  backend.InitColours();
  backend.BindExtraKeys();
  // Until the screen has once been left and taken up again, curses sends what it has
  // at every cursor movement, a screen in dozens of writes; leaving it and taking it up
  // before anything is drawn makes each refresh one write (the leaving needs no refresh
  // before it, which would clear the terminal row by row).
  endwin();
  refresh();
  console::UseBackend(&backend);
  backend.CheckSize();
  return true;
}

bool Start() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    fputs("examprep: standard input and output must be a terminal\n", stderr);
    return false;
  }
  terminalFd = STDOUT_FILENO;
  haveSavedTermios = tcgetattr(STDIN_FILENO, &savedTermios) == 0;
  if (!StartOn(nullptr, stdout, stdin)) return false;
  InstallSignalHandlers();
  return true;
}

}  // namespace terminal
