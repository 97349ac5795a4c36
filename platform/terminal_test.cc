// The terminal's key decoder: what xterm and the Linux console send for every key of the
// key table arrives as the PC pair and gives the command code, the common forms of the
// keys arrive whatever the terminal type, unknown sequences are dropped, and Ctrl-L is no
// key. Runs the real backend on a pseudo-terminal whose other end plays the terminal.
#include "platform/terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "screen/keys.h"

namespace {

namespace scan = console::scan;

struct KeyCase {
  std::string name;
  std::string sent;
  console::PcKey pair;
  uint8_t command;
};

// Keys every terminal sends alike: control characters and Alt as Esc plus the key.
std::vector<KeyCase> CommonCases() {
  std::vector<KeyCase> cases = {
      {"Esc", "\x1b", {27, 0}, keys::kEscape},
      {"Enter", "\r", {13, 0}, keys::kEnter},
      {"Tab", "\t", {9, 0}, keys::kInsertBlank},
      {"Backspace (DEL)", "\x7f", {8, 0}, keys::kBackspace},
      {"Ctrl-2", std::string(1, '\0'), {0, scan::kCtrl2}, keys::kPageDown},
      {"a", "a", {'a', 0}, keys::kCharacter},
      {"e acute", "\xc3\xa9", {130, 0}, keys::kCharacter},
      {"Alt-Q", "\x1bq", {0, scan::kAltQ}, keys::kPrint},
      {"Alt-E", "\x1b" "e", {0, scan::kAltE}, keys::kPageUp},
      {"Alt-R", "\x1br", {0, scan::kAltR}, keys::kLeft},
      {"Alt-T", "\x1bt", {0, scan::kAltT}, keys::kDeleteWord},
      {"Alt-Y", "\x1by", {0, scan::kAltY}, keys::kAbort},
      {"Alt-U", "\x1bu", {0, scan::kAltU}, keys::kInsertToggle},
      {"Alt-I", "\x1bi", {0, scan::kAltI}, keys::kScrollUp},
      {"Alt-P", "\x1bp", {0, scan::kAltP}, keys::kClearField},
      {"Alt-8", "\x1b" "8", {0, scan::kAlt8}, keys::kBackspace},
  };
  // Every control character from Ctrl-A to Ctrl-Z: raw mode makes Ctrl-C, Ctrl-Q, Ctrl-S
  // and Ctrl-Z keys like the others. Ctrl-L redraws the screen instead (below).
  for (int c = 1; c <= 26; ++c) {
    if (c == 9 || c == 13 || c == 12) continue;  // Tab and Enter above
    const std::string name = std::string("Ctrl-") + static_cast<char>('A' + c - 1);
    cases.push_back({name, std::string(1, static_cast<char>(c)), {static_cast<uint8_t>(c), 0},
                     keys::KeyTable[c]});
  }
  return cases;
}

std::vector<KeyCase> XtermCases() {
  return {
      {"F1", "\x1bOP", {0, scan::kF1}, keys::kHelp},
      {"F2", "\x1bOQ", {0, scan::kF2}, keys::kBottomLine},
      {"F3", "\x1bOR", {0, scan::kF3}, keys::kInsertToggle},
      {"F4", "\x1bOS", {0, scan::kF4}, keys::kDeleteWord},
      {"F5", "\x1b[15~", {0, scan::kF5}, keys::kClearToEnd},
      {"F6", "\x1b[17~", {0, scan::kF6}, keys::kClearField},
      {"F7", "\x1b[18~", {0, scan::kF7}, keys::kRestore},
      {"F8", "\x1b[19~", {0, scan::kF8}, keys::kPrint},
      {"F9", "\x1b[20~", {0, scan::kF9}, keys::kPreviousField},
      {"F10", "\x1b[21~", {0, scan::kF10}, keys::kAbort},
      {"Up", "\x1bOA", {0, scan::kUp}, keys::kUp},
      {"Down", "\x1bOB", {0, scan::kDown}, keys::kDown},
      {"Right", "\x1bOC", {0, scan::kRight}, keys::kRight},
      {"Left", "\x1bOD", {0, scan::kLeft}, keys::kLeft},
      {"Home", "\x1bOH", {0, scan::kHome}, keys::kHome},
      {"End", "\x1bOF", {0, scan::kEnd}, keys::kEnd},
      {"PgUp", "\x1b[5~", {0, scan::kPgUp}, keys::kPageUp},
      {"PgDn", "\x1b[6~", {0, scan::kPgDn}, keys::kPageDown},
      {"Ins", "\x1b[2~", {0, scan::kIns}, keys::kInsertBlank},
      {"Del", "\x1b[3~", {0, scan::kDel}, keys::kDeleteChar},
      {"Ctrl-Left", "\x1b[1;5D", {0, scan::kCtrlLeft}, keys::kWordLeft},
      {"Ctrl-Right", "\x1b[1;5C", {0, scan::kCtrlRight}, keys::kWordRight},
      {"Shift-Tab", "\x1b[Z", {0, scan::kShiftTab}, keys::kPreviousField},
  };
}

std::vector<KeyCase> LinuxConsoleCases() {
  return {
      {"F1", "\x1b[[A", {0, scan::kF1}, keys::kHelp},
      {"F2", "\x1b[[B", {0, scan::kF2}, keys::kBottomLine},
      {"F3", "\x1b[[C", {0, scan::kF3}, keys::kInsertToggle},
      {"F4", "\x1b[[D", {0, scan::kF4}, keys::kDeleteWord},
      {"F5", "\x1b[[E", {0, scan::kF5}, keys::kClearToEnd},
      {"F6", "\x1b[17~", {0, scan::kF6}, keys::kClearField},
      {"F7", "\x1b[18~", {0, scan::kF7}, keys::kRestore},
      {"F8", "\x1b[19~", {0, scan::kF8}, keys::kPrint},
      {"F9", "\x1b[20~", {0, scan::kF9}, keys::kPreviousField},
      {"F10", "\x1b[21~", {0, scan::kF10}, keys::kAbort},
      {"Up", "\x1b[A", {0, scan::kUp}, keys::kUp},
      {"Down", "\x1b[B", {0, scan::kDown}, keys::kDown},
      {"Right", "\x1b[C", {0, scan::kRight}, keys::kRight},
      {"Left", "\x1b[D", {0, scan::kLeft}, keys::kLeft},
      {"Home", "\x1b[1~", {0, scan::kHome}, keys::kHome},
      {"End", "\x1b[4~", {0, scan::kEnd}, keys::kEnd},
      {"PgUp", "\x1b[5~", {0, scan::kPgUp}, keys::kPageUp},
      {"PgDn", "\x1b[6~", {0, scan::kPgDn}, keys::kPageDown},
      {"Ins", "\x1b[2~", {0, scan::kIns}, keys::kInsertBlank},
      {"Del", "\x1b[3~", {0, scan::kDel}, keys::kDeleteChar},
      {"Ctrl-Left", "\x1b[1;5D", {0, scan::kCtrlLeft}, keys::kWordLeft},
      {"Ctrl-Right", "\x1b[1;5C", {0, scan::kCtrlRight}, keys::kWordRight},
      {"Shift-Tab", "\x1b\t", {0, scan::kShiftTab}, keys::kPreviousField},
      {"Shift-Tab (xterm form)", "\x1b[Z", {0, scan::kShiftTab}, keys::kPreviousField},
  };
}

// The common forms of the keys, which arrive whatever the terminal's description says:
// the vt220 and xterm CSI forms, the SS3 forms, the Linux console's F1 to F5 and xterm's
// Ctrl-Left and Ctrl-Right. PuTTY and rxvt send the vt220 forms while calling themselves
// xterm; a terminal type chosen by hand (vt100 for a modern terminal) lacks most.
std::vector<KeyCase> CommonFormsCases() {
  return {
      {"Home ESC [1~", "\x1b[1~", {0, scan::kHome}, keys::kHome},
      {"Ins ESC [2~", "\x1b[2~", {0, scan::kIns}, keys::kInsertBlank},
      {"Del ESC [3~", "\x1b[3~", {0, scan::kDel}, keys::kDeleteChar},
      {"End ESC [4~", "\x1b[4~", {0, scan::kEnd}, keys::kEnd},
      {"PgUp ESC [5~", "\x1b[5~", {0, scan::kPgUp}, keys::kPageUp},
      {"PgDn ESC [6~", "\x1b[6~", {0, scan::kPgDn}, keys::kPageDown},
      {"Home ESC [7~", "\x1b[7~", {0, scan::kHome}, keys::kHome},
      {"End ESC [8~", "\x1b[8~", {0, scan::kEnd}, keys::kEnd},
      {"F1 ESC [11~", "\x1b[11~", {0, scan::kF1}, keys::kHelp},
      {"F2 ESC [12~", "\x1b[12~", {0, scan::kF2}, keys::kBottomLine},
      {"F3 ESC [13~", "\x1b[13~", {0, scan::kF3}, keys::kInsertToggle},
      {"F4 ESC [14~", "\x1b[14~", {0, scan::kF4}, keys::kDeleteWord},
      {"F5 ESC [15~", "\x1b[15~", {0, scan::kF5}, keys::kClearToEnd},
      {"F6 ESC [17~", "\x1b[17~", {0, scan::kF6}, keys::kClearField},
      {"F7 ESC [18~", "\x1b[18~", {0, scan::kF7}, keys::kRestore},
      {"F8 ESC [19~", "\x1b[19~", {0, scan::kF8}, keys::kPrint},
      {"F9 ESC [20~", "\x1b[20~", {0, scan::kF9}, keys::kPreviousField},
      {"F10 ESC [21~", "\x1b[21~", {0, scan::kF10}, keys::kAbort},
      {"F11 ESC [23~", "\x1b[23~", {0, scan::kF11}, keys::kNone},
      {"F12 ESC [24~", "\x1b[24~", {0, scan::kF12}, keys::kNone},
      {"Up ESC [A", "\x1b[A", {0, scan::kUp}, keys::kUp},
      {"Down ESC [B", "\x1b[B", {0, scan::kDown}, keys::kDown},
      {"Right ESC [C", "\x1b[C", {0, scan::kRight}, keys::kRight},
      {"Left ESC [D", "\x1b[D", {0, scan::kLeft}, keys::kLeft},
      {"Home ESC [H", "\x1b[H", {0, scan::kHome}, keys::kHome},
      {"End ESC [F", "\x1b[F", {0, scan::kEnd}, keys::kEnd},
      {"Up ESC O A", "\x1bOA", {0, scan::kUp}, keys::kUp},
      {"Down ESC O B", "\x1bOB", {0, scan::kDown}, keys::kDown},
      {"Right ESC O C", "\x1bOC", {0, scan::kRight}, keys::kRight},
      {"Left ESC O D", "\x1bOD", {0, scan::kLeft}, keys::kLeft},
      {"Home ESC O H", "\x1bOH", {0, scan::kHome}, keys::kHome},
      {"End ESC O F", "\x1bOF", {0, scan::kEnd}, keys::kEnd},
      {"F1 ESC O P", "\x1bOP", {0, scan::kF1}, keys::kHelp},
      {"F2 ESC O Q", "\x1bOQ", {0, scan::kF2}, keys::kBottomLine},
      {"F3 ESC O R", "\x1bOR", {0, scan::kF3}, keys::kInsertToggle},
      {"F4 ESC O S", "\x1bOS", {0, scan::kF4}, keys::kDeleteWord},
      {"F1 ESC [[A", "\x1b[[A", {0, scan::kF1}, keys::kHelp},
      {"F2 ESC [[B", "\x1b[[B", {0, scan::kF2}, keys::kBottomLine},
      {"F3 ESC [[C", "\x1b[[C", {0, scan::kF3}, keys::kInsertToggle},
      {"F4 ESC [[D", "\x1b[[D", {0, scan::kF4}, keys::kDeleteWord},
      {"F5 ESC [[E", "\x1b[[E", {0, scan::kF5}, keys::kClearToEnd},
      {"Ctrl-Left ESC [1;5D", "\x1b[1;5D", {0, scan::kCtrlLeft}, keys::kWordLeft},
      {"Ctrl-Right ESC [1;5C", "\x1b[1;5C", {0, scan::kCtrlRight}, keys::kWordRight},
      {"Shift-Tab ESC [Z", "\x1b[Z", {0, scan::kShiftTab}, keys::kPreviousField},
  };
}

const char* const kTerminalTypes[] = {"vt100", "vt220", "xterm", "linux", "screen", "xterm-256color"};

// A pseudo-terminal whose master side plays the terminal: it swallows what the program
// draws and sends keys.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    out_ = fdopen(slave_, "w");
    in_ = fdopen(dup(slave_), "r");
    drain_ = std::thread([this] {
      char buffer[4096];
      while (!stop_ && read(master_, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~PseudoTerminal() {
    stop_ = true;
    // With the last slave descriptor closed the drain's read fails and it ends.
    fclose(in_);
    fclose(out_);
    drain_.join();
    close(master_);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  FILE* out() { return out_; }
  FILE* in() { return in_; }

 private:
  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

void CheckKeys(const char* terminalType, const std::vector<KeyCase>& cases) {
  setenv("LC_ALL", "C.UTF-8", 1);
  PseudoTerminal pty;
  ASSERT_TRUE(terminal::StartOn(terminalType, pty.out(), pty.in()));
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(terminalType) + " " + c.name);
    pty.Send(c.sent);
    const uint8_t first = console::ReadKey();
    const uint8_t second = first == 0 ? console::ReadKey() : 0;
    EXPECT_EQ(first, c.pair.code);
    EXPECT_EQ(second, c.pair.scan);
    // Once more through the command reader; Ctrl-Q is a prefix and takes the next key.
    pty.Send(c.sent);
    if (c.pair.code == 17) pty.Send("x");
    keys::ReadCommand();
    EXPECT_EQ(keys::LastCommand, c.command);
    EXPECT_FALSE(console::KeyPressed());
  }
  console::Close(false);
}

TEST(TerminalKeysTest, Xterm) {
  std::vector<KeyCase> cases = CommonCases();
  for (const KeyCase& c : XtermCases()) cases.push_back(c);
  CheckKeys("xterm", cases);
}

TEST(TerminalKeysTest, LinuxConsole) {
  std::vector<KeyCase> cases = CommonCases();
  for (const KeyCase& c : LinuxConsoleCases()) cases.push_back(c);
  CheckKeys("linux", cases);
}

TEST(TerminalKeysTest, CommonFormsUnderEveryTerminalType) {
  for (const char* type : kTerminalTypes) CheckKeys(type, CommonFormsCases());
}

// A sequence no key is bound to (a key with a modifier the screens have no use for, a
// key of another terminal) is dropped whole: it neither reads as Esc, which leaves most
// screens, nor types its letters.
TEST(TerminalKeysTest, UnknownSequencesAreDroppedWhole) {
  setenv("LC_ALL", "C.UTF-8", 1);
  const char* const kUnknown[] = {"\x1b[1;2P", "\x1b[99~", "\x1b[1;3A", "\x1bOd", "\x1bO5P", "\x1b[[F"};
  for (const char* type : {"vt100", "linux"}) {
    PseudoTerminal pty;
    ASSERT_TRUE(terminal::StartOn(type, pty.out(), pty.in()));
    for (const char* sequence : kUnknown) {
      SCOPED_TRACE(std::string(type) + " " + (sequence + 1));
      pty.Send(std::string(sequence) + "a");
      EXPECT_EQ(console::ReadKey(), 'a');
    }
    console::Close(false);
  }
}

TEST(TerminalKeysTest, EscapeFollowedByAnythingElseStandsAlone) {
  setenv("LC_ALL", "C.UTF-8", 1);
  PseudoTerminal pty;
  ASSERT_TRUE(terminal::StartOn("xterm", pty.out(), pty.in()));
  pty.Send("\x1b!");
  EXPECT_EQ(console::ReadKey(), 27);
  EXPECT_EQ(console::ReadKey(), '!');
  pty.Send("\x1b\x1bOP");
  EXPECT_EQ(console::ReadKey(), 27);
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), scan::kF1);
  // Esc and '[' with nothing behind them are no sequence; Esc and 'O' alone is Alt-O.
  pty.Send("\x1b[");
  EXPECT_EQ(console::ReadKey(), 27);
  EXPECT_EQ(console::ReadKey(), '[');
  pty.Send("\x1bO");
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), scan::kAltO);
  console::Close(false);
}

// Ctrl-L redraws and is no key; after Ctrl-Q it is the key of Ctrl-Q L (Restore).
TEST(TerminalKeysTest, CtrlLRedrawsExceptAfterCtrlQ) {
  setenv("LC_ALL", "C.UTF-8", 1);
  PseudoTerminal pty;
  ASSERT_TRUE(terminal::StartOn("xterm", pty.out(), pty.in()));
  pty.Send("\x0c" "a");
  EXPECT_EQ(console::ReadKey(), 'a');
  pty.Send("\x11\x0c");
  keys::ReadCommand();
  EXPECT_EQ(keys::LastCommand, keys::kRestore);
  EXPECT_EQ(keys::LastKey, 12);
  console::Close(false);
}

// A key wait with a time-out takes a key that is there, and without one ends with none.
TEST(TerminalKeysTest, AKeyWaitWithATimeOut) {
  setenv("LC_ALL", "C.UTF-8", 1);
  PseudoTerminal pty;
  ASSERT_TRUE(terminal::StartOn("xterm", pty.out(), pty.in()));
  EXPECT_FALSE(console::WaitForKey(30));
  pty.Send("\x1b[6~");
  EXPECT_TRUE(console::WaitForKey(10000));
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), scan::kPgDn);
  pty.Send("\x0c");  // a redraw ends the wait with no key
  EXPECT_FALSE(console::WaitForKey(10000));
  EXPECT_FALSE(console::KeyPressed());
  console::Close(false);
}

}  // namespace
