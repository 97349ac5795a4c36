// The shared prompts.
#include "common/shared.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/systime.h"

namespace {

// Each test starts on a fresh headless console. The clock goes back to the system's afterwards, so
// a date set here does not outlive its test.
class SharedTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Install(); }
  void TearDown() override { systime::UseSystemClock(); }
};

TEST_F(SharedTest, TodayAsMonthDayYear) {
  const struct {
    systime::Date date;
    const char* text;
  } kCases[] = {
      {{1990, 3, 5}, "030590"}, {{1989, 12, 25}, "122589"}, {{2000, 1, 1}, "010100"}, {{2026, 12, 22}, "122226"},
  };
  for (const auto& c : kCases) {
    // Just the date matters here. 5 March 1990 is first formatted as 03051990, and dropping the
    // century digits leaves 030590.
    systime::SetClock(c.date, {12, 0, 0, 0});
    std::string text;
    shared::TodayAsText(text);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(SharedTest, ReadYesNoKeyTakesOnlyYOrN) {
  // Extended keys are consumed whole, even those whose scan code is "Y" or "N".
  headless::PressExtended(0x59);  // Shift-F6
  headless::PressExtended(0x4E);
  headless::Type("\r\x1b xq");
  headless::Type("y");
  EXPECT_TRUE(shared::ReadYesNoKey());
  EXPECT_EQ(headless::PendingKeys(), 0u);
  // Two answers are queued at once: each call must stop at the first N it meets and leave the
  // other for the next call.
  headless::Type("Nn");
  EXPECT_FALSE(shared::ReadYesNoKey());
  EXPECT_FALSE(shared::ReadYesNoKey());
  headless::Type("Y");
  EXPECT_TRUE(shared::ReadYesNoKey());
}

TEST_F(SharedTest, WaitAnyKeyHidesTheCursorAndTakesAnExtendedKeyWhole) {
  headless::OnIdle([] {
    EXPECT_EQ(headless::ShownCursorLines(), 0x2000);
    headless::PressExtended(console::scan::kF1);
    // Removes the handler after one run, so exactly one key is supplied.
    headless::OnIdle(nullptr);
  });
  shared::WaitAnyKey();
  EXPECT_EQ(console::CursorLines(), 0x0706);
  // An extended key arrives as a zero and then a scan code; reading just the zero would leave the
  // code pending.
  EXPECT_FALSE(console::KeyPressed());
  EXPECT_EQ(headless::Screen(), std::string(24, '\n'));
}

TEST_F(SharedTest, AskPrintResultsLeavesRow25Empty) {
  console::GotoXY(1, 25);
  console::Write("something on the message line");
  for (auto [key, answer] : {std::pair{'y', true}, {'N', false}}) {
    // The init-capture copies the key, since a structured binding cannot be captured by name
    // before C++20.
    headless::OnIdle([k = key] {
      EXPECT_EQ(headless::Row(25), std::string(21, ' ') + "Do you want to print the results (Y/N)?" +
                                       std::string(20, ' '));
      headless::Type("x");
      headless::Press(static_cast<uint8_t>(k));
      headless::OnIdle(nullptr);
    });
    EXPECT_EQ(shared::AskPrintResults(), answer);
    EXPECT_EQ(headless::Row(25), std::string(80, ' '));
  }
}

}  // namespace
