// The exam clock on the headless console with a set clock: the countdown and its
// warnings, midnight, the start in the first two seconds of the day and the time-up stop.
#include "exam/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "exam/state.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screentext_testing.h"
#include "platform/systime.h"
#include "screen/images.h"

namespace {

using screentext::RowWith;

using exam::ExamState;

constexpr systime::Date kDay{2024, 3, 5};
const std::string kBlankRow(80, ' ');

std::string Countdown() { return headless::Text(timer::kCountdownRow, timer::kCountdownColumn, 8); }
std::string Warning() { return headless::Text(timer::kMessageRow, timer::kWarningColumn, 21); }
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    images::SetColour(timer::kNormalColour);
    console::ClrScr();
    ExamState = exam::ExamRecord{};
  }
  void TearDown() override { systime::UseSystemClock(); }

  static void Start(int questions, systime::TimeOfDay at) {
    ExamState.QuestionCount = static_cast<int16_t>(questions);
    systime::SetClock(kDay, at);
    timer::StartExamClock();
  }
  // One key wait with the key already typed: the countdown is drawn once.
  static void ReadOnce() {
    headless::Type("x");
    ASSERT_EQ(timer::TimedReadKey(), 'x');
  }
  static void AdvanceSeconds(int seconds) { systime::Advance(seconds * 1000); }
};

TEST_F(TimerTest, FortyQuestionsStartAtHalfAnHourWithTheWarning) {
  Start(40, {10, 0, 0, 0});
  EXPECT_EQ(ExamState.ExamEndTime, 36000 + 1800);
  console::GotoXY(33, 16);
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 1800);
  EXPECT_EQ(Countdown(), " 0:30: 0");
  EXPECT_EQ(headless::Attr(1, timer::kCountdownColumn), timer::kNormalColour);
  EXPECT_EQ(Warning(), timer::kThirtyMinutesText);
  for (int k = 0; k < 21; ++k) EXPECT_EQ(headless::Attr(18, timer::kWarningColumn + k), timer::kWarningColour);
  // The key is read where the caller left the cursor, with the cursor shown.
  EXPECT_EQ(console::WhereX(), 33);
  EXPECT_EQ(console::WhereY(), 16);
  EXPECT_EQ(console::CursorLines(), 0x0706);
  EXPECT_EQ(console::TextAttribute(), timer::kNormalColour);

  // The warning stands for its 31 seconds and goes at the first look after them; the ten
  // minute one likewise.
  const std::string thirty = RowWith(timer::kWarningColumn, timer::kThirtyMinutesText);
  const std::string ten = RowWith(timer::kWarningColumn, timer::kTenMinutesText);
  const struct {
    int advance;
    const char* countdown;
    const std::string& row18;
  } steps[] = {
      {30, " 0:29:30", thirty}, {1, " 0:29:29", kBlankRow}, {1169, " 0:10: 0", ten},
      {30, " 0: 9:30", ten},    {1, " 0: 9:29", kBlankRow},
  };
  for (const auto& step : steps) {
    AdvanceSeconds(step.advance);
    ReadOnce();
    EXPECT_EQ(Countdown(), step.countdown);
    EXPECT_EQ(headless::Row(18), step.row18) << step.countdown;
  }
  // A key already typed is taken without waiting.
  EXPECT_TRUE(headless::KeyWaits().empty());
}

TEST_F(TimerTest, StartingTimes) {
  const struct {
    int questions;
    const char* countdown;
    const char* warning;
  } cases[] = {
      {160, " 2: 0: 0", nullptr},
      {1, " 0: 0:45", nullptr},
      {13, " 0: 9:45", timer::kTenMinutesText},
      {40, " 0:30: 0", timer::kThirtyMinutesText},
  };
  for (const auto& c : cases) {
    console::ClrScr();
    Start(c.questions, {9, 30, 0, 0});
    ReadOnce();
    EXPECT_EQ(ExamState.TimeLeft, 45 * c.questions);
    EXPECT_EQ(Countdown(), c.countdown);
    EXPECT_EQ(c.warning ? Warning() : headless::Row(18), c.warning ? c.warning : kBlankRow);
  }
}

TEST_F(TimerTest, MidnightMovesTheEndBackOnceByADayAndASecond) {
  Start(1, {23, 59, 50, 0});
  EXPECT_EQ(ExamState.ExamEndTime, 86390 + 45);  // past the day's last second
  AdvanceSeconds(9);
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 36);
  AdvanceSeconds(1);  // 00:00:00
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 34);
  EXPECT_EQ(Countdown(), " 0: 0:34");
  systime::Advance(500);  // another look within the same second
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 34);
  systime::Advance(500);
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 33);
}

// Midnight passes while no key wait looks at the clock (the help menu reads its keys
// without the timer): the end time moves all the same.
TEST_F(TimerTest, MidnightPassedBetweenKeyWaits) {
  Start(1, {23, 59, 50, 0});
  AdvanceSeconds(5);
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 40);
  AdvanceSeconds(10);  // 00:00:05
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 86435 - 86401 - 5);
  AdvanceSeconds(1);
  ReadOnce();
  EXPECT_EQ(ExamState.TimeLeft, 86435 - 86401 - 6);
}

TEST_F(TimerTest, StartInTheFirstTwoSecondsOfTheDayWaitsForTheNextSecond) {
  const struct {
    systime::TimeOfDay at;
    std::vector<int> sleeps;
  } cases[] = {
      {{0, 0, 0, 0}, {1000, 1000}},
      {{0, 0, 1, 50}, {500}},
  };
  for (const auto& c : cases) {
    headless::ClearLog();
    Start(2, c.at);
    EXPECT_EQ(ExamState.ExamEndTime, 2 + 90);
    EXPECT_EQ(systime::Now().second, 2);
    EXPECT_EQ(headless::Sleeps(), c.sleeps);
  }
  headless::ClearLog();
  Start(2, {0, 0, 2, 0});
  EXPECT_EQ(ExamState.ExamEndTime, 2 + 90);
  EXPECT_TRUE(headless::Sleeps().empty());
}

TEST_F(TimerTest, TimeUpWaitsForOneKeyAndDropsTheNext) {
  Start(1, {9, 0, 0, 37});
  console::GotoXY(33, 16);
  bool stopped = false;
  headless::Stages({[&] {
    stopped = true;
    EXPECT_EQ(systime::Now().minute, 0);
    EXPECT_EQ(systime::Now().second, 45);
    EXPECT_EQ(Countdown(), " 0: 0: 0");
    EXPECT_EQ(headless::Text(18, timer::kTimeUpColumn, 52), timer::kTimeUpText);
    EXPECT_EQ(headless::Attr(18, timer::kTimeUpColumn), timer::kWarningColour);
    EXPECT_EQ(headless::Attr(18, timer::kTimeUpColumn + 51), timer::kWarningColour);
    headless::Type("y");
    headless::PressExtended(console::scan::kPgDn);
  }});
  EXPECT_EQ(timer::TimedReadKey(), timer::kTimeUp);
  EXPECT_TRUE(stopped);
  EXPECT_LE(ExamState.TimeLeft, 0);
  EXPECT_EQ(headless::PendingKeys(), 0u);
  EXPECT_FALSE(console::KeyPressed());
  EXPECT_EQ(console::TextAttribute(), timer::kNormalColour);
  // The countdown ran down second by second while it waited on the keyboard, each wait
  // ending at the next whole second of the clock: one look at the clock a second.
  std::vector<int> waits = {630};
  waits.insert(waits.end(), 44, 1000);
  EXPECT_EQ(headless::KeyWaits(), waits);
  EXPECT_TRUE(headless::Sleeps().empty());
}

}  // namespace
