// examprep's speed against the least a program can do for the same work, measured side
// by side on this machine, and printed as one table (bench/README.md says what each row
// is for). Each row times examprep and its baseline alternately in this one run, so
// that both meet the same machine, and gives both medians, their ratio, the run count
// and the range.
//
// The real programs run in a pseudo-terminal (tests/e2e/session.h) against a private
// record manager, on a generated bank of 400 questions.
//
//   bench/run [--quick] [--only GROUP] [--examprep PATH]   (builds the release tree, runs this)
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/screens.h"
#include "platform/headless.h"
#include "recmgr/channel.h"
#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/pools.h"
#include "storage/rmcall.h"
#include "storage/scores.h"
#include "tests/e2e/session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 30000;  // every wait for a screen gives up after this long

bool quick = false;        // --quick: a few runs of each, to try the benchmark itself
std::string only;          // --only NAME: that group of rows alone
std::string examprep;      // --examprep PATH: another build's program, to compare
int Runs(int full) { return quick ? std::max(2, full / 10) : full; }

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void Fail(const std::string& what, e2e::Session* s = nullptr) {
  std::fprintf(stderr, "speedbench: %s\n", what.c_str());
  if (s != nullptr) std::fprintf(stderr, "%s\n", s->Screen().c_str());
  std::exit(1);
}

void Progress(const char* what) {
  std::fprintf(stderr, "  %s ...\n", what);
  std::fflush(stderr);
}

// --- The table ----------------------------------------------------------------------------

struct Row {
  std::string figure;
  std::string unit;  // "ms", "us", "MiB", "bytes", "/s"
  std::vector<double> ours;
  std::string baseline;
  std::vector<double> theirs;
  std::string goal;  // as printed; empty: no ratio goal
  double goalRatio = 0;  // the ratio must not exceed this; 0: an absolute goal (goalAbsolute)
  double goalAbsolute = 0;
};
std::vector<Row> table;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Figure(const std::vector<double>& v, const std::string& unit) {
  if (v.empty()) return "-";
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  const int digits = unit == "bytes" || unit == "/s" ? 0 : unit == "MiB" ? 2 : unit == "us" ? 1 : 2;
  char out[96];
  std::snprintf(out, sizeof out, "%.*f %s (%.*f-%.*f)", digits, Median(v), unit.c_str(), digits, *lo, digits, *hi);
  return out;
}

bool Met(const Row& r) {
  if (r.goalRatio > 0) return Median(r.theirs) > 0 && Median(r.ours) / Median(r.theirs) <= r.goalRatio;
  return Median(r.ours) <= r.goalAbsolute;
}

void PrintTable() {
  std::printf("\n%-44s %-28s %-46s %7s  %-10s %s\n", "figure", "examprep: median (min-max)",
              "baseline: median (min-max)", "ratio", "goal", "runs");
  for (const Row& r : table) {
    char ratio[16] = "-";
    if (!r.theirs.empty() && Median(r.theirs) > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", Median(r.ours) / Median(r.theirs));
    const std::string baseline = r.baseline + ": " + Figure(r.theirs, r.unit);
    std::printf("%-44s %-28s %-46s %7s  %-10s %zu %s\n", r.figure.c_str(), Figure(r.ours, r.unit).c_str(),
                baseline.c_str(), ratio, r.goal.c_str(), r.ours.size(), r.goal.empty() ? "" : Met(r) ? "met" : "NOT MET");
  }
}

// --- The bank and the files -----------------------------------------------------------------

std::string workDir;   // everything of this run
std::string dataDir;   // examprep's data directory: the 400-question bank
std::string bankSource;

// A source of 400 questions, 50 in each category, with texts of the lengths a real bank
// has (the sample bank's questions average some 700 characters).
void WriteBankSource(const std::string& path) {
  static const char* kWords[] = {"patient", "presents", "with", "acute", "chronic", "pain", "fever", "the",
                                 "of", "and", "which", "following", "most", "likely", "diagnosis", "cell",
                                 "receptor", "enzyme", "deficiency", "increased", "decreased", "serum", "level",
                                 "a", "year-old", "woman", "man", "history", "treatment", "mechanism"};
  std::mt19937 random(14);
  auto line = [&](size_t length) {
    std::string text;
    while (text.size() < length) {
      if (!text.empty()) text += ' ';
      text += kWords[random() % (sizeof kWords / sizeof *kWords)];
    }
    return text.substr(0, length);
  };
  pools::InitCategoryRanges();
  std::ofstream out(path);
  for (int c = 1; c <= pools::kCategories; ++c) {
    for (int i = 0; i < pools::kPlaces; ++i) {
      out << "Question: " << pools::CategoryRanges[c].first + 3 * i << "\n";
      for (int t = 0; t < 4; ++t) out << "Text: " << line(60 + random() % 16) << "\n";
      for (char c = 'A'; c <= 'E'; ++c) out << c << ": " << line(12 + random() % 30) << "\n";
      out << "Answer: " << char('A' + random() % 5) << "\n";
      for (int t = 0; t < 4; ++t) out << "Explain: " << line(55 + random() % 21) << "\n";
      out << "\n";
    }
  }
}

std::string Bin(const char* name) {
  return std::strcmp(name, "examprep") == 0 && !examprep.empty() ? examprep : e2e::Binary(name);
}

// Runs a program to its end; its wall time in milliseconds, or a failure.
double TimeCommand(const std::vector<std::string>& argv, const std::string& cwd) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("failed: " + argv[0] + " " + argv[1]);
  return Milliseconds(Clock::now() - start);
}

// --- Sessions -----------------------------------------------------------------------------

std::unique_ptr<e2e::Session> Start(const std::string& program, const std::vector<std::string>& args = {}) {
  return std::make_unique<e2e::Session>(e2e::Session::Options{
      .program = program, .cwd = dataDir, .env = {"EXAMPREP_LPT1=" + workDir + "/lpt1.txt"}, .args = args});
}

// Whether the screen shows text at (row, column), once it does or the wait is over.
bool Shows(e2e::Session& s, int row, int column, const std::string& text) {
  return s.WaitFor([&] { return s.Text(row, column, benchscreens::kColumns).rfind(text, 0) == 0; }, kWaitMs);
}

void Expect(e2e::Session& s, int row, int column, const std::string& text) {
  if (!Shows(s, row, column, text)) Fail("waited in vain for \"" + text + "\"", &s);
}

void ToMainMenu(e2e::Session& s) {
  Expect(s, 20, 51, "Press any key to continue");
  s.Send(" ");
  Expect(s, 11, 27, "│ Review Basic Science    │");
}

// From the main menu through the setup of a bank exam of 2 questions per category, to
// its first question.
void StartExam(e2e::Session& s, bool timed, int perCategory) {
  s.Send("b");
  Expect(s, 25, 1, "Press Space Bar then <Enter> to decide");
  s.Send(timed ? " \r" : "\r");
  Expect(s, 25, 65, "(F1 Help Menu)");
  s.Send(std::to_string(8 * perCategory) + "\r");
  for (int c = 0; c < 8; ++c) {
    Expect(s, 25, 1, "How many questions would you like the computer to pick?");
    s.Send(std::to_string(perCategory) + "\r");
  }
  Expect(s, 25, 1, "You can start taking the exam by selecting");
  s.FunctionKey(1);
  Expect(s, 11, 29, "│ Start exam          │");
  s.Send("s");
  char header[40];
  std::snprintf(header, sizeof header, "Questions   1 Of %d", 8 * perCategory);
  Expect(s, 1, 33, header);
  Expect(s, 16, 1, "Enter the correct answer (A-E)? ");
  s.Settle(50);
}

// The first character of a UTF-8 text.
char32_t FirstCharacter(const std::string& utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.c_str());
  if (p[0] >= 0xF0) return char32_t(p[0] & 7) << 18 | char32_t(p[1] & 63) << 12 | char32_t(p[2] & 63) << 6 | (p[3] & 63);
  if (p[0] >= 0xE0) return char32_t(p[0] & 15) << 12 | char32_t(p[1] & 63) << 6 | (p[2] & 63);
  if (p[0] >= 0xC0) return char32_t(p[0] & 31) << 6 | (p[1] & 63);
  return p[0];
}

benchscreens::Screen Capture(e2e::Session& s) {
  benchscreens::Screen screen;
  for (int row = 1; row <= benchscreens::kRows; ++row) {
    for (int column = 1; column <= benchscreens::kColumns; ++column) {
      const e2e::Cell c = s.CellAt(row, column);
      benchscreens::Cell& cell = screen.cells[(row - 1) * benchscreens::kColumns + column - 1];
      cell.codepoint = FirstCharacter(c.text);
      cell.attribute = s.Attr(row, column);
    }
  }
  screen.cursorRow = s.CursorRow();
  screen.cursorColumn = s.CursorColumn();
  screen.cursorVisible = s.CursorVisible();
  return screen;
}

// The cells in which two screens differ, the last first: a repaint writes them top to
// bottom, so a screen not yet done fails the test at its first cell.
std::vector<int> Differences(const benchscreens::Screen& a, const benchscreens::Screen& b) {
  std::vector<int> cells;
  for (int cell = benchscreens::kCells - 1; cell >= 0; --cell) {
    if (!(a.cells[cell] == b.cells[cell])) cells.push_back(cell);
  }
  return cells;
}

bool Matches(e2e::Session& s, const benchscreens::Screen& target, const std::vector<int>& cells) {
  for (int cell : cells) {
    const int row = cell / benchscreens::kColumns + 1, column = cell % benchscreens::kColumns + 1;
    if (s.Attr(row, column) != target.cells[cell].attribute) return false;
    if (FirstCharacter(s.CellAt(row, column).text) != target.cells[cell].codepoint) return false;
  }
  return true;
}

// One timed key: sent, then waited for until the condition holds; the time from the send
// to the read of the output that made it hold, and the bytes that came meanwhile (with
// what follows at once, until the program is quiet).
struct Timing {
  double ms;
  size_t bytes;
};
Timing TimeKey(e2e::Session& s, const std::function<void()>& send, const std::function<bool()>& done) {
  s.Settle(5);
  const size_t before = s.BytesReceived();
  const auto start = Clock::now();
  send();
  if (!s.WaitFor(done, kWaitMs)) Fail("a key was not answered", &s);
  const double ms = Milliseconds(s.LastOutput() - start);
  s.Settle(15);
  return {ms, s.BytesReceived() - before};
}

long ProcStatus(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

// Puts these processes (0: this one) on the processor this one runs on, or back on all.
// A request's round trip over a socket is then switches on one processor rather than
// wake-ups of idle ones, whose time depends on how deeply they sleep. (Keys through a
// pseudo-terminal are not timed so: the terminal's own work runs elsewhere in the
// kernel, and pinned they only vary the more.)
void OnOneProcessor(std::initializer_list<pid_t> pids, bool one = true) {
  static const int cpu = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (one) {
    CPU_SET(cpu, &set);
  } else {
    for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &set);
  }
  for (pid_t pid : pids) sched_setaffinity(pid, sizeof set, &set);
}

// --- The rows -----------------------------------------------------------------------------

void StartUp() {
  Progress("start-up");
  Row r{"start-up to \"Press any key\", 400 questions", "ms", {}, "hello, same libraries", {}, "<= 1.5x", 1.5};
  for (int i = 0; i < Runs(30); ++i) {
    for (const char* program : {"examprep", "bench_hello"}) {
      const auto start = Clock::now();
      auto s = Start(Bin(program));
      if (!s->WaitFor([&] { return s->Text(20, 51, 25) == "Press any key to continue"; }, kWaitMs)) {
        Fail(std::string(program) + " did not start", s.get());
      }
      (std::strcmp(program, "examprep") == 0 ? r.ours : r.theirs).push_back(Milliseconds(s->LastOutput() - start));
      s->Signal(SIGTERM);
      s->WaitExit(kWaitMs);
    }
  }
  table.push_back(r);
}

// A session that does a bit of everything but print to the spooler; the peak of its
// resident memory, read just before it ends.
double FullSession() {
  auto session = Start(Bin("examprep"));
  e2e::Session& s = *session;
  ToMainMenu(s);
  StartExam(s, false, 2);
  for (int p = 1; p <= 16; ++p) {
    char header[40];
    std::snprintf(header, sizeof header, "Questions %3d Of 16", p);
    Expect(s, 1, 33, header);
    s.Send(p % 3 == 0 ? "C " : p % 3 == 1 ? "A\r" : "\r");
    if (p == 8) {
      s.Key(VTERM_KEY_PAGEUP);
      Expect(s, 1, 33, "Questions   8 Of 16");
      s.Key(VTERM_KEY_PAGEDOWN);
    }
  }
  s.FunctionKey(1);
  Expect(s, 14, 22, "│ End exam & compile results         │");
  s.Send("e");
  Expect(s, 12, 9, "Current Date is ");
  s.Send("n");
  Expect(s, 12, 12, "Do you want to save the results of the exam on disk (Y/N)?");
  s.Send("y");
  Expect(s, 25, 22, "Do you want to print the results (Y/N)?");
  s.Send("n");
  Expect(s, 25, 23, "Press any key to review your exam.");
  s.Send(" ");
  Expect(s, 1, 11, "Questions   1 Of ");
  for (int i = 0; i < 5; ++i) s.Key(VTERM_KEY_PAGEDOWN);
  s.Send(" ");  // an explanation
  Expect(s, 25, 27, "Press any key to continue");
  s.Send("x");
  s.FunctionKey(1);
  Expect(s, 13, 29, "│ Return to main menu │");
  s.Send("r");
  Expect(s, 11, 27, "│ Review Basic Science    │");
  // The study review over all sections, and the missed questions.
  for (const char* road : {"r", "v"}) {
    s.Send(road);
    Expect(s, 8, 30, "│ All sections       │");
    s.Send("a");
    Expect(s, 23, 1, "PgUp -->");
    // Through sections of the bank; within the few missed questions.
    for (int i = 0; i < (road[0] == 'r' ? 60 : 3); ++i) s.Key(VTERM_KEY_PAGEDOWN);
    s.Settle(100);
    s.Send(" ");
    s.Settle(100);
    s.Send("x");
    s.Key(VTERM_KEY_ESCAPE);
    Expect(s, 8, 30, "│ All sections       │");
    s.Send("e");
    Expect(s, 25, 1, "Enter letter only, or use arrows then ");
  }
  // The report of all exams.
  s.Send("p");
  Expect(s, 13, 34, "│ All Exams │");
  s.Send("a");
  s.WaitFor([&] { return s.Screen().find("Do you want to change the date (Y/N)?") != std::string::npos; }, kWaitMs);
  s.Send("n");
  Expect(s, 25, 22, "Do you want to print the results (Y/N)?");
  s.Send("n");
  Expect(s, 13, 34, "│ All Exams │");
  s.Send("e");
  Expect(s, 25, 1, "Enter letter only, or use arrows then ");
  s.Settle(50);
  const double peak = ProcStatus(s.pid(), "VmHWM") / 1024.0;
  s.Key(VTERM_KEY_ESCAPE);
  if (s.WaitExit(kWaitMs) != 0) Fail("the full session did not end well", &s);
  return peak;
}

double HelloPeak() {
  auto s = Start(Bin("bench_hello_ncursesw"));
  if (!s->WaitFor([&] { return s->Text(20, 51, 25) == "Press any key to continue"; }, kWaitMs)) {
    Fail("the hello did not start", s.get());
  }
  s->Settle(50);
  const double peak = ProcStatus(s->pid(), "VmHWM") / 1024.0;
  s->Send(" ");
  s->WaitExit(kWaitMs);
  return peak;
}

void PeakMemory() {
  Progress("peak memory");
  Row r{"peak memory, a full session, no spooler", "MiB", {}, "hello, ncursesw alone", {}, "<= 1.2x", 1.2};
  for (int i = 0; i < Runs(5); ++i) {
    r.ours.push_back(FullSession());
    r.theirs.push_back(HelloPeak());
  }
  table.push_back(r);
}

void TimedExam() {
  Progress("timed exam keys and wake-ups");
  auto timed = Start(Bin("examprep"));
  auto untimed = Start(Bin("examprep"));
  ToMainMenu(*timed);
  ToMainMenu(*untimed);
  StartExam(*timed, true, 2);
  StartExam(*untimed, false, 2);
  Row keys{"timed exam: letter key to echo", "ms", {}, "untimed exam", {}, "<= 1.1x", 1.1};
  const char letters[2] = {'B', 'C'};
  for (int i = 0; i < Runs(300); ++i) {
    const char letter = letters[i % 2];
    for (e2e::Session* s : {timed.get(), untimed.get()}) {
      const Timing t = TimeKey(
          *s, [&] { s->Send(std::string(1, letter)); },
          [&] { return s->Text(16, 33, 1) == std::string(1, letter); });
      (s == timed.get() ? keys.ours : keys.theirs).push_back(t.ms);
    }
  }
  table.push_back(keys);

  // Wake-ups: each return from a wait is one voluntary switch.
  Row wakeups{"timed exam: wake-ups a second, idle", "/s", {}, "untimed exam", {}, "<= 2 /s", 0, 2};
  for (int i = 0; i < Runs(3); ++i) {
    const long t0 = ProcStatus(timed->pid(), "voluntary_ctxt_switches");
    const long u0 = ProcStatus(untimed->pid(), "voluntary_ctxt_switches");
    const auto start = Clock::now();
    // Reads what the programs write meanwhile (the countdown), without sending a key.
    while (Clock::now() - start < std::chrono::seconds(quick ? 2 : 5)) {
      timed->Settle(1000, 200);
      untimed->Settle(1000, 200);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    wakeups.ours.push_back((ProcStatus(timed->pid(), "voluntary_ctxt_switches") - t0) / seconds);
    wakeups.theirs.push_back((ProcStatus(untimed->pid(), "voluntary_ctxt_switches") - u0) / seconds);
  }
  table.push_back(wakeups);
}

// PgDn and PgUp between the first two questions of an exam, against the repaint of the
// same two screens; and the bytes each change takes.
void Paging() {
  Progress("paging and bytes per change");
  auto exam = Start(Bin("examprep"));
  ToMainMenu(*exam);
  StartExam(*exam, false, 2);
  benchscreens::Screen screens[2];
  screens[0] = Capture(*exam);
  exam->Key(VTERM_KEY_PAGEDOWN);
  Expect(*exam, 1, 33, "Questions   2 Of 16");
  exam->Settle(100);
  screens[1] = Capture(*exam);
  exam->Key(VTERM_KEY_PAGEUP);
  Expect(*exam, 1, 33, "Questions   1 Of 16");
  exam->Settle(100);
  const std::string file = workDir + "/screens.bin";
  if (!benchscreens::Write(file.c_str(), screens, 2)) Fail("cannot write " + file);
  auto repaint = Start(Bin("bench_repaint"), {file});
  const std::vector<int> changed = Differences(screens[0], screens[1]);
  if (!repaint->WaitFor([&] { return Matches(*repaint, screens[0], changed); }, kWaitMs)) {
    Fail("the repaint did not start", repaint.get());
  }
  Row keys{"PgDn/PgUp in an exam", "ms", {}, "repaint of the same two screens", {}, "<= 1.1x", 1.1};
  Row bytes{"bytes per screen change (PgDn/PgUp)", "bytes", {}, "what ncurses needs", {}, "<= 1.0x", 1.0};
  for (int i = 0; i < Runs(200); ++i) {
    const bool down = i % 2 == 0;
    const benchscreens::Screen& target = screens[down ? 1 : 0];
    for (e2e::Session* s : {exam.get(), repaint.get()}) {
      const Timing t = TimeKey(
          *s, [&] { s->Key(down ? VTERM_KEY_PAGEDOWN : VTERM_KEY_PAGEUP); },
          [&] { return Matches(*s, target, changed); });
      (s == exam.get() ? keys.ours : keys.theirs).push_back(t.ms);
      (s == exam.get() ? bytes.ours : bytes.theirs).push_back(double(t.bytes));
    }
  }
  table.push_back(keys);
  table.push_back(bytes);
  repaint->Send("q");
  repaint->WaitExit(kWaitMs);
}

void MenuKey() {
  Progress("menu keys");
  auto menu = Start(Bin("examprep"));
  ToMainMenu(*menu);
  menu->Settle(50);
  benchscreens::Screen screens[2];
  screens[0] = Capture(*menu);
  menu->Key(VTERM_KEY_DOWN);
  menu->Settle(100);
  screens[1] = Capture(*menu);
  menu->Key(VTERM_KEY_UP);
  menu->Settle(100);
  const std::vector<int> changed = Differences(screens[0], screens[1]);
  if (changed.empty()) Fail("the menu did not move", menu.get());
  auto echo = Start(Bin("bench_echo"));
  if (!echo->WaitFor([&] { return echo->Text(1, 1, 1) == "-"; }, kWaitMs)) Fail("the echo did not start", echo.get());
  Row r{"menu key (arrow) to the new highlight", "ms", {}, "one-cell ncurses echo", {}, "<= 1.1x", 1.1};
  for (int i = 0; i < Runs(400); ++i) {
    const bool down = i % 2 == 0;
    Timing t = TimeKey(
        *menu, [&] { menu->Key(down ? VTERM_KEY_DOWN : VTERM_KEY_UP); },
        [&] { return Matches(*menu, screens[down ? 1 : 0], changed); });
    r.ours.push_back(t.ms);
    t = TimeKey(
        *echo, [&] { echo->Key(down ? VTERM_KEY_DOWN : VTERM_KEY_UP); },
        [&] { return echo->Text(1, 1, 1) == (down ? "+" : "-"); });
    r.theirs.push_back(t.ms);
  }
  table.push_back(r);
  echo->Send("q");
  echo->WaitExit(kWaitMs);
}

void DurableAppend() {
  Progress("durable appends");
  const std::string dir = workDir + "/scores";
  fs::create_directories(dir);
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  headless::Install();
  std::memset(&scores::CurrentScore, 0, sizeof scores::CurrentScore);
  Row r{"durable \"Scores.Dat\" append", "ms", {}, "write + fdatasync", {}, "<= 1.1x", 1.1};
  const std::string raw = dir + "/raw.dat";
  const std::vector<char> record(sizeof(scores::ScoreRecord), 'x');
  for (int i = 0; i < Runs(100); ++i) {
    auto start = Clock::now();
    scores::SaveExamResults();
    r.ours.push_back(Milliseconds(Clock::now() - start));
    start = Clock::now();
    const int fd = open(raw.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, record.data(), record.size()) != ssize_t(record.size()) || fdatasync(fd) != 0) {
      Fail("the raw append failed");
    }
    close(fd);
    r.theirs.push_back(Milliseconds(Clock::now() - start));
  }
  if (scores::ScoreFileFailed) Fail("saving to Scores.Dat failed");
  fs::current_path(saved);
  table.push_back(r);
}

// A get-equal through the record manager against a bare echo of frames of the same sizes
// over the same kind of socket.
void GetEqual() {
  Progress("get-equal");
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  protocol::Answer reply;
  reply.dataLength = 1385;
  reply.data.assign(1385, 'x');
  reply.key = {1, 0};
  const std::vector<uint8_t> frame = protocol::EncodeAnswer(reply);
  const pid_t echo = fork();
  if (echo == 0) {
    close(pair[0]);
    std::vector<uint8_t> payload;
    while (channel::ReadFrame(pair[1], -1, &payload) && channel::WriteAll(pair[1], frame)) {
    }
    _exit(0);
  }
  close(pair[1]);

  rmcall::PositionBlock pos{};
  const std::string path = dataDir + "/Question.000";
  std::vector<uint8_t> name(path.begin(), path.end());
  name.push_back(0);
  std::vector<uint8_t> record(1385);
  uint16_t length = 1385;
  if (rmcall::CallRecordManager(rmcall::kOpen, pos, record, length, name, 0) != 0) Fail("cannot open the bank");
  protocol::Request request;
  request.operation = protocol::kOpGetEqual;
  request.dataLength = 1385;
  request.positionBlock = pos;
  request.key = {1, 0};
  protocol::Answer answer;
  Row r{"get-equal through recmgr", "us", {}, "bare socket echo, same frames", {}, "<= 1.2x", 1.2};
  // On one processor, the calls taking turns one by one.
  OnOneProcessor({0, echo, recmgrtest::ServerPid()});
  for (int i = 0; i < Runs(2000); ++i) {
    std::vector<uint8_t> key = {uint8_t(1 + 3 * (i % 50)), 0};
    length = 1385;
    auto start = Clock::now();
    if (rmcall::CallRecordManager(rmcall::kGetEqual, pos, record, length, key, 0) != 0) Fail("get-equal failed");
    r.ours.push_back(1000 * Milliseconds(Clock::now() - start));
    start = Clock::now();
    if (!channel::Exchange(pair[0], request, &answer)) Fail("the echo failed");
    r.theirs.push_back(1000 * Milliseconds(Clock::now() - start));
  }
  OnOneProcessor({0, recmgrtest::ServerPid()}, false);
  length = 1385;
  rmcall::CallRecordManager(rmcall::kClose, pos, record, length, name, 0);
  close(pair[0]);
  waitpid(echo, nullptr, 0);
  table.push_back(r);
}

void Import() {
  Progress("qbank import and check");
  const std::string dir = workDir + "/imported";
  fs::create_directories(dir);
  Row r{"qbank import, 400 questions", "ms", {}, "qbank check, same source", {}, "<= 2x", 2.0};
  for (int i = 0; i < Runs(10); ++i) {
    r.ours.push_back(TimeCommand({Bin("qbank"), "import", bankSource, dir}, workDir));
    r.theirs.push_back(TimeCommand({Bin("qbank"), "check", bankSource}, workDir));
  }
  table.push_back(r);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--examprep") == 0 && i + 1 < argc) {
      examprep = argv[++i];
    } else {
      std::fprintf(stderr, "usage: speedbench [--quick] [--only GROUP] [--examprep PATH]\n"
                           "groups: startup timed paging memory import menu append getequal\n");
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  if (!recmgrtest::StartServer().ok()) Fail("cannot start the record manager: " + recmgrtest::ServerLog());
  workDir = recmgrtest::Directory();
  dataDir = workDir + "/data";
  bankSource = workDir + "/bank400.txt";
  fs::create_directories(dataDir);
  WriteBankSource(bankSource);
  TimeCommand({Bin("qbank"), "import", bankSource, dataDir}, workDir);

  std::fprintf(stderr, "speedbench: measuring%s\n", quick ? " (quick)" : "");
  const struct {
    const char* name;
    void (*measure)();
  } kGroups[] = {{"startup", StartUp}, {"timed", TimedExam},   {"paging", Paging},     {"memory", PeakMemory},
                 {"import", Import},   {"menu", MenuKey},      {"append", DurableAppend}, {"getequal", GetEqual}};
  for (const auto& group : kGroups) {
    if (only.empty() || only == group.name) group.measure();
  }
  PrintTable();
  recmgrtest::StopServer();
  bool all = true;
  for (const Row& r : table) all = all && (r.goal.empty() || Met(r));
  return all ? 0 : 1;
}
