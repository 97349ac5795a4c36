// The text services over video memory and the key bytes, on the headless console.
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/systime.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Install(); }
};

TEST_F(ConsoleTest, WriteWrapsAtColumn80AndNeverScrollsPastRow25) {
  console::SetTextAttribute(0x1E);
  console::GotoXY(79, 3);
  console::Write("abc");
  EXPECT_EQ(headless::Text(3, 79, 2), "ab");
  EXPECT_EQ(headless::Text(4, 1, 1), "c");
  EXPECT_EQ(headless::Attr(4, 1), 0x1E);
  EXPECT_EQ(console::WhereX(), 2);
  EXPECT_EQ(console::WhereY(), 4);

  console::GotoXY(78, 25);
  console::Write("xyz!");
  EXPECT_EQ(headless::Text(25, 78, 3), "xyz");
  EXPECT_EQ(headless::Row(1), std::string(80, ' '));  // nothing scrolled
  EXPECT_EQ(console::WhereX(), 80);
  console::Write("more");
  EXPECT_EQ(headless::Text(25, 80, 1), "z");
  console::ClrEol();  // nothing is left of the row behind its end
  EXPECT_EQ(headless::Text(25, 78, 3), "xyz");
}

TEST_F(ConsoleTest, ClearingUsesTheTextAttributeAndKeepsTheCursor) {
  console::SetTextAttribute(0x4E);
  console::ClrScr();
  EXPECT_EQ(headless::Attr(25, 80), 0x4E);
  console::GotoXY(10, 5);
  console::Write("hello");
  console::SetTextAttribute(0x07);
  console::GotoXY(12, 5);
  console::ClrEol();
  EXPECT_EQ(headless::Text(5, 10, 5), "he   ");
  EXPECT_EQ(headless::Attr(5, 11), 0x4E);
  EXPECT_EQ(headless::Attr(5, 12), 0x07);
  EXPECT_EQ(headless::Attr(5, 80), 0x07);
  EXPECT_EQ(console::WhereX(), 12);
}

TEST_F(ConsoleTest, PositionsOutsideTheScreenAreIgnored) {
  console::GotoXY(5, 6);
  for (auto [x, y] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    console::GotoXY(x, y);
    EXPECT_EQ(console::WhereX(), 5) << x << "," << y;
    EXPECT_EQ(console::WhereY(), 6) << x << "," << y;
  }
}

TEST_F(ConsoleTest, ExtendedKeysArriveAsZeroThenTheScanCode) {
  headless::Press('a');
  headless::PressExtended(console::scan::kF1);
  EXPECT_TRUE(console::KeyPressed());
  EXPECT_EQ(console::ReadKey(), 'a');
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_TRUE(console::KeyPressed());  // the scan code is still waiting
  EXPECT_EQ(console::ReadKey(), console::scan::kF1);
  EXPECT_FALSE(console::KeyPressed());
  EXPECT_THROW(console::ReadKey(), headless::OutOfKeys);
}

TEST_F(ConsoleTest, WaitsPresentTheScreenFirstAndAreRecorded) {
  console::SetCursorLines(0x2000);
  console::Delay(770);
  console::Tone(90, 80);
  EXPECT_EQ(headless::Sleeps(), (std::vector<int>{770, 80}));
  EXPECT_EQ(headless::Bells(), 1);
  EXPECT_EQ(headless::Presents(), 2);
  EXPECT_EQ(headless::ShownCursorLines(), 0x2000);
}

// Ctrl-L has the backend redraw the screen and reaches nobody as a key, unless it follows
// Ctrl-Q, whose commands take the next key whatever it is.
TEST_F(ConsoleTest, CtrlLRedrawsAndIsNoKeyExceptAfterCtrlQ) {
  headless::Press(12);
  headless::Press('a');
  EXPECT_EQ(console::ReadKey(), 'a');
  EXPECT_EQ(headless::Redraws(), 1);

  headless::Press(17);
  headless::Press(12);
  headless::Press(12);
  EXPECT_EQ(console::ReadKey(), 17);
  EXPECT_EQ(console::ReadKey(), 12);
  EXPECT_FALSE(console::KeyPressed());  // the second one redraws
  EXPECT_EQ(headless::Redraws(), 2);

  headless::PressExtended(12);  // scan code 12 is not Ctrl-L
  EXPECT_EQ(console::ReadKey(), 0);
  EXPECT_EQ(console::ReadKey(), 12);
  EXPECT_EQ(headless::Redraws(), 2);
}

// A key wait with a time-out: with no key its time passes on the test clock, with the idle
// hook left alone (the user typed nothing); a key there ends it at once.
TEST_F(ConsoleTest, AKeyWaitWithATimeOut) {
  systime::SetClock({2024, 3, 5}, {10, 0, 0, 0});
  headless::OnIdle([] { ADD_FAILURE() << "a timed wait called the idle hook"; });
  EXPECT_FALSE(console::WaitForKey(400));
  EXPECT_EQ(headless::KeyWaits(), (std::vector<int>{400}));
  EXPECT_EQ(systime::Now().hundredths, 40);
  EXPECT_EQ(headless::Presents(), 1);

  headless::Press('a');
  EXPECT_TRUE(console::WaitForKey(400));
  EXPECT_EQ(headless::KeyWaits().size(), 1u);
  EXPECT_EQ(systime::Now().hundredths, 40);
  EXPECT_EQ(console::ReadKey(), 'a');

  headless::Press(12);  // a redraw ends the wait early, with no key
  EXPECT_FALSE(console::WaitForKey(400));
  EXPECT_EQ(headless::Redraws(), 1);
  systime::UseSystemClock();
}

// What was presented is recorded, so a text that stood only for a moment can be checked.
TEST_F(ConsoleTest, PresentedScreensAreRecorded) {
  console::GotoXY(30, 12);
  console::Write("Working");
  console::Present();
  console::GotoXY(30, 12);
  console::ClrEol();
  EXPECT_TRUE(headless::WasPresented(12, 30, "Working"));
  EXPECT_FALSE(headless::WasPresented(12, 31, "Working"));
  headless::ClearLog();
  EXPECT_FALSE(headless::WasPresented(12, 30, "Working"));
}

TEST_F(ConsoleTest, AMonochromeTerminalIsMode7) {
  EXPECT_EQ(console::VideoMode(), console::kModeColour80);
  headless::Install(true);
  EXPECT_EQ(console::VideoMode(), console::kModeMonochrome);
}

TEST_F(ConsoleTest, TheStatusPortAlternatesRetrace) {
  const bool first = console::ReadStatusPort() & 8;
  const bool second = console::ReadStatusPort() & 8;
  EXPECT_NE(first, second);
}

}  // namespace
