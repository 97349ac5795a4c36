// examprep and its terminal, as a user meets them: terminal types that cannot show the
// screen, the redraw key, the screen in the middle of a larger terminal (and of one
// resized), and the goodbye box left where it stood.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/screentext_testing.h"
#include "recmgr/testing.h"
#include "tests/e2e/session.h"

namespace {

using screentext::Repeated;

class TerminalE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recmgrtest::StartServer().ok());
    dir = recmgrtest::Directory();
  }
  void TearDown() override { recmgrtest::StopServer(); }
  std::string dir;
};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The goodbye box's top and bottom rows, 58 columns.
const std::string kGoodbyeTop = "┌" + Repeated("─", 56) + "┐";
const std::string kGoodbyeBottom = "└" + Repeated("─", 56) + "┘";

// A blank screen of 80x25: nothing was drawn on it.
const std::string kBlankScreen(24, '\n');

TEST_F(TerminalE2eTest, TerminalsThatCannotPlaceTheCursorAreRefusedBeforeAnythingIsDrawn) {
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
TEST_F(TerminalE2eTest, CtrlLRedrawsTheScreenAndIsNoKey) {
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
TEST_F(TerminalE2eTest, ALargerTerminalHasTheScreenInItsMiddle) {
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

// The cursor stands on its cell of the screen wherever the screen stands.
TEST_F(TerminalE2eTest, TheCursorMovesWithTheScreen) {
  e2e::Session s({.program = e2e::Binary("field_demo"), .cwd = dir, .rows = 29, .columns = 90});
  ASSERT_TRUE(s.WaitForText("Type letters only")) << s.Screen();
  s.Settle();
  EXPECT_EQ(s.Text(11 + 2, 21 + 5, 40), "│ Name:                                │");
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorRow(), 11 + 2);
  EXPECT_EQ(s.CursorColumn(), 29 + 5);
  s.Send("Ab");
  ASSERT_TRUE(s.WaitFor([&] { return s.CursorColumn() == 31 + 5; })) << s.CursorColumn();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitFor([&] { return s.CursorRow() == 11 && s.CursorColumn() == 31; }))
      << s.CursorRow() << "," << s.CursorColumn();
  EXPECT_EQ(s.Text(11, 29, 2), "Ab");
  s.Send("\r ");
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
