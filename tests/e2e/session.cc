// The pseudo-terminal and the emulator behind an end-to-end session.
#include "tests/e2e/session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/cp437.h"

namespace e2e {
namespace {

// The name has to match the entry TerminfoDirectory compiles, since the program looks it up
// through TERM and TERMINFO.
constexpr char kTerminalType[] = "xterm-256color-norep";
// ANSI colour order to PC order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end. Less than a whole
// millisecond left counts as 0.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The private terminfo directory, compiled on first use.
const std::string& TerminfoDirectory() {
  static std::once_flag once;
  static std::string dir;
  std::call_once(once, [] {
    dir = TemporaryDirectory() + "/terminfo";
    std::filesystem::create_directories(dir);
    const std::string source = dir + "/norep.src";
    // The unnamed stream closes at the end of this statement, so the source is on disk before tic
    // reads it. "rep@" cancels that one capability and "use=" takes the rest from xterm-256color.
    std::ofstream(source) << kTerminalType << "|xterm without the repeat sequence,\n\trep@, use=xterm-256color,\n";
    const std::string command = "tic -x -o '" + dir + "' '" + source + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("tic failed");
  });
  return dir;
}

// Default colours become light grey (white when bold) on black, and so do RGB colours and indexes
// from 16 up, except that bold leaves their grey unchanged. Bold red text: ANSI 1 becomes 9, then
// kAnsiToPc[1] + 8 = 12, the PC's light red.
int PcColour(const VTermColor& colour, bool foreground, bool bold) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return foreground ? (bold ? 15 : 7) : 0;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return foreground ? 7 : 0;
  int index = colour.indexed.idx;
  if (index >= 16) return foreground ? 7 : 0;
  // The emulator may already have raised a bold colour to 8..15, so only the low eight are raised
  // here.
  if (foreground && bold && index < 8) index += 8;
  return kAnsiToPc[index & 7] + (index & 8);
}

}  // namespace

std::string Binary(std::string_view name) { return std::string(EXAMPREP_BIN_DIR) + "/" + std::string(name); }

// mkdtemp replaces the X's in place, so each call gives a new directory. Removing it is left to
// the caller.
std::string TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "examprep-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The environment is built in layers, a later one replacing an earlier: what the test process
// inherited, the fixed terminal settings, then options.env. All strings and pointer arrays are
// ready before the fork, so the child only makes system calls until execve.
Session::Session(const Options& options) {
  const std::string terminfo = TerminfoDirectory();
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  env["TERM"] = kTerminalType;
  env["TERMINFO"] = terminfo;
  env["LANG"] = "C.UTF-8";
  env["LC_ALL"] = "C.UTF-8";
  env.erase("NO_COLOR");
  if (env.find("LSAN_OPTIONS") == env.end()) {
    env["LSAN_OPTIONS"] = std::string("suppressions=") + EXAMPREP_SOURCE_DIR + "/scripts/lsan.supp:print_suppressions=0";
  }
  for (const std::string& entry : options.env) {
    const size_t eq = entry.find('=');
    // An entry without "=" sets that name to an empty value; it does not remove it.
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  // These pointers lead into envStrings, which must not grow once they are taken. The same holds
  // for argv and argStrings below.
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {options.program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  rows_ = options.rows;
  columns_ = options.columns;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The size is set with the fork, so the program finds the right window from its first query.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The child leaves by _exit, which skips the exit handlers and stream buffers copied from the
    // test process. WaitExit reports 126 for a failed setup and 127 for a failed execve.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (!options.stderrPath.empty()) {
      const int fd = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  // What the emulator produces, encoded keys included, goes to the program through OnOutput.
  vterm_output_set_callback(vt_, &Session::OnOutput, this);
  VTermState* state = vterm_obtain_state(vt_);
  vterm_state_set_bold_highbright(state, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Static because the emulator keeps the pointer after the constructor returns.
  static const VTermScreenCallbacks callbacks = {
      nullptr, nullptr, &Session::OnMoveCursor, &Session::OnSetTermProp, nullptr, nullptr, nullptr, nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

Session::~Session() {
  // Once exited_ is set the process has been reaped and its number may belong to another one, so
  // it must not be signalled.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

// The terminal is non-blocking and may take only part of the bytes, so the rest is tried again.
// Any other error, such as a terminal already closed, drops what remains.
void Session::OnOutput(const char* bytes, size_t length, void* user) {
  auto* self = static_cast<Session*>(user);
  while (length > 0) {
    const ssize_t n = write(self->master_, bytes, length);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// The emulator counts from 0, the session from 1.
int Session::OnMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* self = static_cast<Session*>(user);
  self->cursorRow_ = pos.row + 1;
  self->cursorColumn_ = pos.col + 1;
  self->cursorVisible_ = visible != 0;
  return 1;
}

int Session::OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<Session*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean != 0;
  return 1;
}

void Session::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The emulator changes size first, so that the program's redraw after SIGWINCH lands on a screen
  // of the new size.
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

// Writes to the emulator alone: the program is not told, and the bytes do not count as its output.
void Session::Intrude(std::string_view output) {
  vterm_input_write(vt_, output.data(), output.size());
  vterm_screen_flush_damage(screen_);
}

void Session::Signal(int sig) {
  if (!exited_ && pid_ > 0) kill(pid_, sig);
}

void Session::Send(std::string_view bytes) { OnOutput(bytes.data(), bytes.size(), this); }

void Session::Key(VTermKey key, VTermModifier modifiers) { vterm_keyboard_key(vt_, key, modifiers); }

void Session::FunctionKey(int n, VTermModifier modifiers) {
  vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), modifiers);
}

void Session::Char(uint32_t c, VTermModifier modifiers) { vterm_keyboard_unichar(vt_, c, modifiers); }

// True only when output reached the emulator. A timeout, an interrupted read and the end of the
// program all give false; at the end it also collects the exit status and closes the terminal.
bool Session::Pump(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[8192];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    lastOutput_ = std::chrono::steady_clock::now();
    bytesReceived_ += static_cast<size_t>(n);
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    vterm_screen_flush_damage(screen_);
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  // EIO: the program has ended and closed the terminal.
  if (!exited_) {
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) {
      exited_ = true;
      // A death by signal is told as a shell does: SIGKILL, 9, gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  close(master_);
  // Ends later waits early, while the last screen can still be read.
  master_ = -1;
  return false;
}

bool Session::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (condition()) return true;
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || master_ < 0) return condition();
    // Short slices, because a condition may watch something other than the terminal, such as a
    // printer file, whose change would not wake poll.
    Pump(left < 20 ? left : 20);
  }
}

bool Session::WaitForText(std::string_view text, int timeoutMs) {
  return WaitFor([&] { return Screen().find(text) != std::string::npos; }, timeoutMs);
}

void Session::Settle(int quietMs, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (MillisecondsLeft(deadline) > 0 && master_ >= 0) {
    // Quiet means one whole quietMs without output; each piece that arrives starts the interval
    // again, up to timeoutMs in all.
    if (!Pump(quietMs)) return;
  }
}

Cell Session::CellAt(int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  Cell out;
  if (cell.chars[0] == 0) {
    out.text = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) cp437::AppendUtf8(out.text, cell.chars[i]);
  }
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.reverse = cell.attrs.reverse;
  out.underline = cell.attrs.underline != 0;
  out.fg = PcColour(cell.fg, true, out.bold);
  out.bg = PcColour(cell.bg, false, false);
  return out;
}

// The PC attribute byte: blink in bit 7, background in bits 4 to 6, foreground in bits 0 to 3.
// Yellow 14 on red 4 gives 0x4E. Reverse and underline do not enter into it.
uint8_t Session::Attr(int row, int column) {
  const Cell c = CellAt(row, column);
  return static_cast<uint8_t>((c.blink ? 0x80 : 0) | ((c.bg & 7) << 4) | (c.fg & 15));
}

// The length counts cells, not bytes: a frame character is one cell but several bytes of UTF-8.
// Cells past the right edge are left out, so the result may be shorter.
std::string Session::Text(int row, int column, int length) {
  std::string out;
  for (int k = column; k < column + length && k <= columns_; ++k) out += CellAt(row, k).text;
  return out;
}

std::string Session::Row(int row) { return Text(row, 1, columns_); }

std::string Session::Screen() {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    // Trailing blanks are cut, so a search in Screen cannot match blanks at a row's end, nor text
    // that runs over two rows.
    std::string line = Row(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    if (row < rows_) out += '\n';
  }
  return out;
}

// Only Pump sets exited_, so waiting also reads the remaining output. -1 means the program was
// still running at the timeout.
int Session::WaitExit(int timeoutMs) {
  WaitFor([this] { return exited_; }, timeoutMs);
  return exited_ ? exitCode_ : -1;
}

}  // namespace e2e
