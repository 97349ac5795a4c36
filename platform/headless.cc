// The headless backend and the screen readers of the tests.
#include "platform/headless.h"

#include <array>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/cp437.h"
#include "platform/systime.h"

namespace headless {
namespace {

// Plays terminal and keyboard for the console: tests queue keys in the script, NextKey hands them
// out, and what the console shows or waits for is recorded. This state lives in one static backend
// that the free functions fill and read. Char, Attr and Text look at console::VideoMemory, the
// screen as it is now, while WasPresented searches the recorded copies. Install comes first, since
// it resets the state and hands the backend to the console.
class HeadlessBackend : public console::Backend {
 public:
  bool monochrome = false;
  std::deque<console::PcKey> script;
  std::function<void()> idle;
  std::vector<int> sleeps;
  std::vector<int> keyWaits;
  int bells = 0;
  int presents = 0;
  int redraws = 0;
  // Each screen presented, once for as long as it stayed the same.
  std::vector<std::array<uint8_t, console::kVideoBytes>> presented;
  uint16_t shownCursorLines = 0;
  bool closed = false;
  bool keptScreen = false;

  bool Monochrome() override { return monochrome; }

  void Show(const uint8_t* video, int, int, uint16_t cursorLines) override {
    ++presents;
    shownCursorLines = cursorLines;
    // Compared with the last copy only: screens A, A, B, A leave three copies, while presents
    // counts four.
    if (presented.empty() || std::memcmp(presented.back().data(), video, console::kVideoBytes) != 0) {
      presented.emplace_back();
      std::memcpy(presented.back().data(), video, console::kVideoBytes);
    }
  }

  bool NextKey(console::PcKey* key, int timeoutMs) override {
    const bool forever = timeoutMs == console::kForever;
    // The hook may fill the script, hence the second test for empty behind it. It runs once per
    // blocking read, so a hook that adds no key leads to OutOfKeys.
    if (script.empty() && forever && idle) idle();
    if (script.empty()) {
      if (forever) throw OutOfKeys();
      if (timeoutMs > 0) {
        keyWaits.push_back(timeoutMs);
        systime::Advance(timeoutMs);
      }
      return false;
    }
    *key = script.front();
    script.pop_front();
    return true;
  }

  void Redraw() override { ++redraws; }

  void Sleep(int milliseconds) override {
    sleeps.push_back(milliseconds);
    systime::Advance(milliseconds);
  }

  void Bell() override { ++bells; }

  void Close(bool keepScreen) override {
    closed = true;
    keptScreen = keepScreen;
  }
};

HeadlessBackend backend;

}  // namespace

void Install(bool monochrome) {
  // Assigning a fresh object drops the previous test's script, log and hook but keeps the address
  // the console may already hold.
  backend = HeadlessBackend();
  backend.monochrome = monochrome;
  console::UseBackend(&backend);
}

void Type(std::string_view cp437) {
  for (char c : cp437) Press(static_cast<uint8_t>(c));
}

void Press(uint8_t code) { backend.script.push_back(console::PcKey{code, 0}); }
void PressExtended(uint8_t scan) { backend.script.push_back(console::PcKey{0, scan}); }
size_t PendingKeys() { return backend.script.size(); }
void OnIdle(std::function<void()> hook) { backend.idle = std::move(hook); }

void Stages(std::vector<std::function<void()>> stages) {
  // Shared, because a std::function copies its target: every copy of the hook has to advance the
  // same index.
  auto list = std::make_shared<std::vector<std::function<void()>>>(std::move(stages));
  auto next = std::make_shared<size_t>(0);
  OnIdle([list, next] {
    // The index moves on before the stage runs, so a blocking read inside a stage gets the next
    // stage and not the same one again.
    if (*next < list->size()) (*list)[(*next)++]();
  });
}

uint8_t Char(int row, int column) { return console::VideoMemory[console::CellOffset(row, column)]; }
uint8_t Attr(int row, int column) {
  return console::VideoMemory[console::CellOffset(row, column) + 1];
}

std::string Text(int row, int column, int length) {
  std::string out;
  for (int k = column; k < column + length && k <= console::kColumns; ++k) {
    cp437::AppendUtf8(out, cp437::ToUnicode(Char(row, k)));
  }
  return out;
}

std::string Row(int row) { return Text(row, 1, console::kColumns); }

std::string Screen() {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line = Row(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    if (row < console::kRows) out += '\n';
  }
  return out;
}

const std::vector<int>& Sleeps() { return backend.sleeps; }
const std::vector<int>& KeyWaits() { return backend.keyWaits; }
int Bells() { return backend.bells; }
int Presents() { return backend.presents; }
int Redraws() { return backend.redraws; }
void ClearLog() {
  backend.sleeps.clear();
  backend.keyWaits.clear();
  backend.bells = 0;
  backend.presents = 0;
  backend.redraws = 0;
  // With no last copy to compare, the next Show records its screen even if it is unchanged.
  backend.presented.clear();
}

bool WasPresented(int row, int column, std::string_view text) {
  for (const auto& video : backend.presented) {
    std::string shown;
    // Both sizes count UTF-8 bytes, not cells: a box line character adds three. The row's end also
    // stops the loop, so text reaching past column 80 does not match.
    for (int k = column; k <= console::kColumns && shown.size() < text.size(); ++k) {
      cp437::AppendUtf8(shown, cp437::ToUnicode(video[console::CellOffset(row, k)]));
    }
    if (shown == text) return true;
  }
  return false;
}
uint16_t ShownCursorLines() { return backend.shownCursorLines; }
bool Closed() { return backend.closed; }
bool ClosedKeepingScreen() { return backend.closed && backend.keptScreen; }

}  // namespace headless
