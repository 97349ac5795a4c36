// End-to-end sessions: a real program in a pseudo-terminal (80x25 unless asked otherwise), its screen and colours
// read back through a terminal emulator (libvterm), keys sent as a terminal sends them.
//
//   e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir});
//   ASSERT_TRUE(s.WaitForText("Press any key"));
//   s.Send(" ");
//   s.Key(VTERM_KEY_DOWN);
//   EXPECT_EQ(s.Attr(12, 28), 0x0E);
//   s.Send("\x1b");
//   EXPECT_EQ(s.WaitExit(), 0);
//
// The program runs under TERM=xterm-256color-norep, an xterm entry without the repeat
// sequence that libvterm mishandles, compiled once into a private terminfo directory.
#ifndef EXAMPREP_TESTS_E2E_SESSION_H_
#define EXAMPREP_TESTS_E2E_SESSION_H_

#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// The path of one of the project's programs in the build.
std::string Binary(std::string_view name);

// A new empty directory for one test, removed by the caller when it likes.
std::string TemporaryDirectory();

struct Cell {
  std::string text;  // UTF-8
  int fg = 7;        // PC colour 0-15
  int bg = 0;        // PC colour 0-7
  bool bold = false, blink = false, reverse = false, underline = false;
};

class Session {
 public:
  struct Options {
    std::string program{};
    std::string cwd{};
    std::vector<std::string> env{};  // NAME=VALUE, added to (or replacing) the test's own
    std::vector<std::string> args{};
    int rows = 25;
    int columns = 80;
    std::string stderrPath{};  // when set, the program's standard error goes to this file
  };

  explicit Session(const Options& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Keys: bytes as typed, or a key as xterm encodes it.
  void Send(std::string_view bytes);
  void Key(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void FunctionKey(int n, VTermModifier modifiers = VTERM_MOD_NONE);
  void Char(uint32_t c, VTermModifier modifiers = VTERM_MOD_NONE);

  // Reads the program's output until condition holds or the time is up.
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
  bool WaitForText(std::string_view text, int timeoutMs = 10000);
  // Reads until the program has been silent for quietMs.
  void Settle(int quietMs = 80, int timeoutMs = 10000);

  // What the program has written so far, in bytes, and when the last of it was read:
  // what the benchmarks time a key by.
  size_t BytesReceived() const { return bytesReceived_; }
  std::chrono::steady_clock::time_point LastOutput() const { return lastOutput_; }

  // The screen, rows and columns from 1.
  std::string Row(int row);
  std::string Text(int row, int column, int length);
  std::string Screen();  // every row, trailing blanks removed, joined by newlines
  Cell CellAt(int row, int column);
  // The cell's colours as a PC text attribute.
  uint8_t Attr(int row, int column);
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  bool CursorVisible() const { return cursorVisible_; }
  // True while the program has the terminal's alternate screen.
  bool AltScreen() const { return altScreen_; }

  // Gives the terminal a new size, as a window resize does.
  void Resize(int rows, int columns);
  // Output that reaches the terminal behind the program's back (another program's
  // message, line noise), fed to the emulator as it stands.
  void Intrude(std::string_view output);
  void Signal(int sig);

  // Waits for the program to end: its exit code, or -1 when it has not ended in time.
  int WaitExit(int timeoutMs = 10000);
  bool Exited() const { return exited_; }
  pid_t pid() const { return pid_; }

 private:
  bool Pump(int timeoutMs);  // one read of output; false when nothing came in time
  static int OnMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user);
  static int OnSetTermProp(VTermProp prop, VTermValue* value, void* user);
  static void OnOutput(const char* bytes, size_t length, void* user);

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exitCode_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int cursorRow_ = 1, cursorColumn_ = 1;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int rows_ = 25;
  int columns_ = 80;
  size_t bytesReceived_ = 0;
  std::chrono::steady_clock::time_point lastOutput_{};
};

}  // namespace e2e

#endif  // EXAMPREP_TESTS_E2E_SESSION_H_
