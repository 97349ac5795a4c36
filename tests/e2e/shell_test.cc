// examprep in a real terminal: the welcome screen, the main menu, the goodbye box; terminal
// types that cannot show the screen, the redraw key, the screen in the middle of a larger
// terminal and of one resized.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/screentext_testing.h"
#include "recmgr/testing.h"
#include "tests/e2e/session.h"

namespace {

using screentext::Repeated;
using screentext::TrimmedRight;

// The goodbye box's top and bottom rows, 58 columns.
const std::string kGoodbyeTop = "┌" + Repeated("─", 56) + "┐";
const std::string kGoodbyeBottom = "└" + Repeated("─", 56) + "┘";

// Each test has a record manager of its own, and starts in its directory with no
// data files, so the program creates both empty.
class ShellE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recmgrtest::StartServer().ok());
    dir = recmgrtest::Directory();
  }
  void TearDown() override { recmgrtest::StopServer(); }
  std::string dir;
};

// The highlighted item of the main menu (its row inside the box is yellow on black).
int HighlightedItem(e2e::Session& s) {
  for (int row = 11; row <= 16; ++row) {
    if (s.Attr(row, 28) == 0x0E && s.Attr(row, 52) == 0x0E) return row - 10;
  }
  return 0;
}

TEST_F(ShellE2eTest, WelcomeMenuAndGoodbye) {
  e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir});
  ASSERT_TRUE(s.WaitForText("Press any key to continue")) << s.Screen();
  s.Settle();
  EXPECT_EQ(s.Text(20, 51, 25), "Press any key to continue");
  EXPECT_EQ(s.Attr(20, 51), 0x8B);  // light cyan, blinking
  EXPECT_EQ(s.Attr(20, 75), 0x8B);
  EXPECT_EQ(s.Text(2, 54, 19), "Welcome to Z.E.P.H.");
  EXPECT_EQ(s.Attr(2, 7), 0x0C);
  EXPECT_FALSE(s.CursorVisible());

  s.Send(" ");
  ASSERT_TRUE(s.WaitFor([&] { return HighlightedItem(s) == 1; })) << s.Screen();
  s.Settle();
  EXPECT_EQ(s.Text(10, 27, 27), "┌─────────────────────────┐");
  EXPECT_EQ(s.Text(11, 27, 27), "│ Review Basic Science    │");
  EXPECT_EQ(s.Text(16, 27, 27), "│ Exit                    │");
  EXPECT_EQ(s.Attr(12, 29), 0x0C);  // the hot letter B
  EXPECT_EQ(s.Attr(12, 30), 0x1E);
  EXPECT_EQ(s.Attr(1, 1), 0x1E);
  EXPECT_EQ(s.Text(25, 1, 38), "Enter letter only, or use arrows then ");
  EXPECT_EQ(s.Attr(25, 1), 0x0E);

  s.Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitFor([&] { return HighlightedItem(s) == 2; })) << s.Screen();
  s.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s.WaitExit(), 0);
  // The goodbye box stays in the terminal after the end, on its rows 8 to 17: nothing
  // scrolled it.
  const std::string screen = s.Screen();
  EXPECT_EQ(s.Text(8, 12, 58), kGoodbyeTop) << screen;
  EXPECT_EQ(s.Text(9, 14, 54), "We hope that this has been a very informative session.") << screen;
  EXPECT_EQ(s.Text(10, 17, 48), "See you again soon. Thank-you for using Z.E.P.H.") << screen;
  EXPECT_EQ(s.Text(17, 12, 58), kGoodbyeBottom) << screen;
  EXPECT_EQ(s.Attr(9, 14), 0x0B);
  EXPECT_EQ(TrimmedRight(s.Row(7)), "");
  EXPECT_EQ(TrimmedRight(s.Row(18)), "");
}

TEST_F(ShellE2eTest, HotKeysAndF10) {
  e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir});
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  s.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.WaitFor([&] { return HighlightedItem(s) == 1; }));
  s.Send("p");
  ASSERT_TRUE(s.WaitForText("All Exams")) << s.Screen();
  s.Key(VTERM_KEY_ESCAPE);  // leaves the reports menu: back to the main menu on its item
  ASSERT_TRUE(s.WaitFor([&] { return HighlightedItem(s) == 5; })) << s.Screen();
  s.FunctionKey(10);
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(ShellE2eTest, NoColourIsAMonochromeScreen) {
  e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir, .env = {"NO_COLOR=1"}});
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Review Basic Science"));
  s.Settle();
  // The highlight of a monochrome adapter is 70h: reverse video; the rest plain.
  EXPECT_TRUE(s.CellAt(11, 30).reverse);
  EXPECT_FALSE(s.CellAt(12, 30).reverse);
  EXPECT_EQ(s.CellAt(12, 30).fg, 15);  // yellow is intense: bold
  s.Send("e");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(ShellE2eTest, ASmallTerminalShowsANoticeUntilItIsEnlarged) {
  e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir, .rows = 24, .columns = 80});
  ASSERT_TRUE(s.WaitForText("examprep needs a terminal of at least 80x25")) << s.Screen();
  s.Send("x");  // keys wait until the screen can be seen
  s.Settle();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitForText("Press any key to continue")) << s.Screen();
  s.Settle();
  EXPECT_EQ(s.Text(2, 54, 19), "Welcome to Z.E.P.H.");
  EXPECT_EQ(s.Screen().find("needs a terminal"), std::string::npos);
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Review Basic Science"));
  s.Resize(30, 100);  // larger is fine: the screen is redrawn in its middle
  ASSERT_TRUE(s.WaitFor([&] { return s.Text(11 + 2, 27 + 10, 27) == "│ Review Basic Science    │"; }))
      << s.Screen();
  s.Send("e");
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST_F(ShellE2eTest, HangUpAndTerminateGiveTheTerminalBack) {
  for (int sig : {SIGHUP, SIGTERM}) {
    e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir});
    ASSERT_TRUE(s.WaitForText("Press any key to continue"));
    EXPECT_TRUE(s.AltScreen());
    EXPECT_FALSE(s.CursorVisible());
    s.Signal(sig);
    EXPECT_EQ(s.WaitExit(), 128 + sig);
    EXPECT_FALSE(s.AltScreen()) << sig;
    EXPECT_TRUE(s.CursorVisible()) << sig;
  }
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A blank screen of 80x25: nothing was drawn on it.
const std::string kBlankScreen(24, '\n');

TEST_F(ShellE2eTest, TerminalsThatCannotPlaceTheCursorAreRefusedBeforeAnythingIsDrawn) {
  const struct {
    const char* term;
    const char* says;
  } kCases[] = {
      {"dumb", "examprep: the terminal type \"dumb\" cannot move the cursor"},
      {"no-such-terminal", "examprep: the terminal type \"no-such-terminal\" is not known"},
      {"", "examprep: TERM is not set"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.term);
    const std::string errors = dir + "/stderr.txt";
    e2e::Session s({.program = e2e::Binary("examprep"),
                    .cwd = dir,
                    .env = {std::string("TERM=") + c.term},
                    .stderrPath = errors});
    EXPECT_EQ(s.WaitExit(), 1);
    EXPECT_EQ(s.Screen(), kBlankScreen);
    EXPECT_EQ(s.CursorRow(), 1);
    EXPECT_EQ(s.CursorColumn(), 1);
    const std::string said = FileText(errors);
    EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
    EXPECT_EQ(said.back(), '\n');
    EXPECT_NE(said.find("set TERM"), std::string::npos) << said;
  }
}

// Ctrl-L draws the whole screen again over whatever else reached the terminal, and the
// menu never sees it; after Ctrl-Q it is the second key of a command, and redraws nothing.
TEST_F(ShellE2eTest, CtrlLRedrawsTheScreenAndIsNoKey) {
  e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir});
  ASSERT_TRUE(s.WaitForText("Press any key to continue")) << s.Screen();
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Review Basic Science")) << s.Screen();
  s.Settle();
  const std::string menu = s.Screen();
  const std::string noise = "\x1b[12;30H\x1b[0mline noise\x1b[1;1H\x1b[2K";

  s.Intrude(noise);
  ASSERT_NE(s.Screen(), menu);
  s.Send("\x11\x0c");  // Ctrl-Q Ctrl-L: a command the menu ignores
  s.Settle(300);
  EXPECT_NE(s.Screen(), menu);

  s.Send("\x0c");
  ASSERT_TRUE(s.WaitFor([&] { return s.Screen() == menu; })) << s.Screen();
  EXPECT_EQ(s.Attr(1, 1), 0x1E);
  EXPECT_EQ(s.Attr(12, 29), 0x0C);  // the hot letter B
  EXPECT_EQ(s.Attr(11, 28), 0x0E);  // the highlight stays on the first item
  s.Send("e");
  EXPECT_EQ(s.WaitExit(), 0);
}

// In a terminal larger than 80x25 the screen stands in its middle, rows and columns; a
// resize puts it in the middle again; the notice of a terminal too small stays at the top
// left; the goodbye box stays where it stood after the end.
TEST_F(ShellE2eTest, ALargerTerminalHasTheScreenInItsMiddle) {
  e2e::Session s({.program = e2e::Binary("examprep"), .cwd = dir, .rows = 31, .columns = 100});
  // 6 rows and 20 columns to spare: 3 above and 10 to the left.
  ASSERT_TRUE(s.WaitForText("Press any key to continue")) << s.Screen();
  s.Settle();
  EXPECT_EQ(s.Text(2 + 3, 54 + 10, 19), "Welcome to Z.E.P.H.");
  EXPECT_EQ(s.Text(20 + 3, 51 + 10, 25), "Press any key to continue");
  EXPECT_EQ(s.Attr(20 + 3, 51 + 10), 0x8B);
  EXPECT_EQ(s.Attr(2 + 3, 7 + 10), 0x0C);
  for (int row : {1, 2, 3, 29, 30, 31}) EXPECT_EQ(s.Row(row), std::string(100, ' ')) << row;

  const struct {
    int rows, columns;
    int top, left;  // rows above the screen and columns left of it
  } kSizes[] = {{35, 121, 5, 20}, {25, 80, 0, 0}, {26, 81, 0, 0}, {29, 91, 2, 5}};
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    s.Resize(size.rows, size.columns);
    ASSERT_TRUE(s.WaitFor([&] { return s.Text(2 + size.top, 54 + size.left, 19) == "Welcome to Z.E.P.H."; }))
        << s.Screen();
    s.Settle();
  }

  s.Resize(24, 100);
  ASSERT_TRUE(s.WaitFor([&] { return s.Text(1, 1, 43) == "examprep needs a terminal of at least 80x25"; }))
      << s.Screen();
  s.Resize(29, 91);
  ASSERT_TRUE(s.WaitFor([&] { return s.Text(2 + 2, 54 + 5, 19) == "Welcome to Z.E.P.H."; })) << s.Screen();

  s.Send(" ");
  ASSERT_TRUE(s.WaitFor([&] { return s.Text(11 + 2, 27 + 5, 27) == "│ Review Basic Science    │"; })) << s.Screen();
  s.Send("e");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Text(8 + 2, 12 + 5, 58), kGoodbyeTop) << s.Screen();
  EXPECT_EQ(s.Text(17 + 2, 12 + 5, 58), kGoodbyeBottom) << s.Screen();
}

}  // namespace
