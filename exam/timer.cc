// The exam clock: the countdown, its warnings, the midnight shift and the time-up stop.
#include "exam/timer.h"

#include <cstdio>
#include <string_view>

#include "common/shared.h"
#include "exam/state.h"
#include "platform/console.h"
#include "platform/systime.h"
#include "screen/images.h"

namespace timer {
namespace {

constexpr int32_t kSecondsPerDay = 86400;
// Passing midnight moves the end time back by this much: a day and one second, so the
// student loses one second at midnight.
constexpr int32_t kMidnightShift = 86401;
// A reading this much earlier than the one before can only mean that the day changed.
constexpr int32_t kHalfDay = kSecondsPerDay / 2;

// Each warning stands while the seconds left lie in its window.
struct Warning {
  int32_t from;
  int32_t to;
  std::string_view text;
};
constexpr Warning kWarnings[] = {
    {1770, 1800, kThirtyMinutesText},
    {570, 600, kTenMinutesText},
};

static_assert(sizeof kThirtyMinutesText - 1 == 21 && sizeof kTenMinutesText - 1 == 21);
static_assert(sizeof kTimeUpText - 1 == 52);

// The clock reading TimedReadKey saw last, for telling when midnight has passed.
int32_t lastReading = 0;

int32_t ReadClock() {
  const systime::TimeOfDay now = systime::Now();
  return SecondsOfDay(now.hour, now.minute, now.second);
}

// Every further reading of 00:00:00 in the same second leaves the end time alone. A
// reading that jumps back by more than half a day passed midnight without being taken
// at 00:00:00 (the student was in the help menu or the question-number pop-up, whose keys
// are read without the timer), and shifts the end time just the same.
void ShiftAtMidnight(int32_t now) {
  const bool midnightSeen = now == 0 && lastReading != 0;
  const bool midnightPassed = lastReading - now > kHalfDay;
  if (midnightSeen || midnightPassed) exam::ExamState.ExamEndTime -= kMidnightShift;
  lastReading = now;
}

// Milliseconds from now to the next whole second of the clock. The clock counts in
// hundredths, so a wait this long ends at that second or at most 10 ms after it, never
// before it.
int MillisecondsToNextSecond() {
  constexpr int kMillisecondsPerSecond = 1000;
  constexpr int kMillisecondsPerHundredth = 10;
  return kMillisecondsPerSecond - systime::Now().hundredths * kMillisecondsPerHundredth;
}

void WriteInWarningColour(int column, std::string_view text) {
  images::SetColour(kWarningColour);
  console::GotoXY(column, kMessageRow);
  console::Write(text);
  images::SetColour(kNormalColour);
}

void ShowWarningOrClear(int32_t timeLeft) {
  for (const Warning& w : kWarnings) {
    if (timeLeft >= w.from && timeLeft <= w.to) {
      WriteInWarningColour(kWarningColumn, w.text);
      return;
    }
  }
  shared::ClearRow(kMessageRow);
}

uint8_t StopForTimeUp() {
  WriteTimeLeft(0);
  WriteInWarningColour(kTimeUpColumn, kTimeUpText);
  shared::WaitAnyKey();
  if (console::KeyPressed()) {
    if (console::ReadKey() == 0) console::ReadKey();
  }
  return kTimeUp;
}

}  // namespace

int32_t SecondsOfDay(int hours, int minutes, int seconds) {
  return 3600 * static_cast<int32_t>(hours) + 60 * static_cast<int32_t>(minutes) + seconds;
}

void WriteTimeLeft(int32_t seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%2d:%2d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  console::GotoXY(kCountdownColumn, kCountdownRow);
  console::Write(text);
}

void StartExamClock() {
  int32_t now = ReadClock();
  while (now == 0 || now == 1) {
    console::Delay(MillisecondsToNextSecond());
    now = ReadClock();
  }
  lastReading = now;
  exam::ExamState.ExamEndTime = now + exam::kSecondsPerQuestion * exam::ExamState.QuestionCount;
}

uint8_t TimedReadKey() {
  const int column = console::WhereX();
  const int row = console::WhereY();
  for (;;) {
    const int32_t now = ReadClock();
    ShiftAtMidnight(now);
    exam::ExamRecord& e = exam::ExamState;
    e.TimeLeft = e.ExamEndTime - now;
    if (e.TimeLeft <= 0) return StopForTimeUp();

    shared::HideCursor();
    WriteTimeLeft(e.TimeLeft);
    ShowWarningOrClear(e.TimeLeft);
    if (console::WaitForKey(MillisecondsToNextSecond())) break;
  }
  shared::ShowCursor();
  console::GotoXY(column, row);
  return console::ReadKey();
}

}  // namespace timer
