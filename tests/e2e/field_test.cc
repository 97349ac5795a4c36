// Editing a field in the real terminal: typed keys, a refused character, row 25 put back;
// the cursor where the screen stands in a larger terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/session.h"

namespace {

TEST(FieldE2eTest, TypedKeysAnIllegalCharacterAndRow25PutBack) {
  const std::string dir = e2e::TemporaryDirectory();
  e2e::Session s({.program = e2e::Binary("field_demo"), .cwd = dir});
  ASSERT_TRUE(s.WaitForText("Type letters only")) << s.Screen();
  s.Settle();
  EXPECT_EQ(s.Text(11, 21, 40), "│ Name:                                │");
  EXPECT_EQ(s.Attr(11, 29), 0x70);  // the field in its edit colour
  EXPECT_EQ(s.CursorRow(), 11);
  EXPECT_EQ(s.CursorColumn(), 29);

  s.Send("Ab");
  ASSERT_TRUE(s.WaitFor([&] { return s.Text(11, 29, 2) == "Ab"; })) << s.Screen();
  s.Send("1");
  ASSERT_TRUE(s.WaitForText(" Illegal Character !")) << s.Screen();
  EXPECT_EQ(s.Text(25, 1, 21), " Illegal Character ! ");
  EXPECT_EQ(s.Attr(25, 2), 0x0E);
  // After its pause the message gives row 25 back to the help line.
  ASSERT_TRUE(s.WaitFor([&] { return s.Text(25, 1, 17) == "Type letters only"; }, 5000)) << s.Screen();
  EXPECT_EQ(s.Text(11, 29, 10), "Ab        ");

  s.Send("c\r");
  ASSERT_TRUE(s.WaitForText("value=[Abc] command=24")) << s.Screen();
  EXPECT_EQ(s.Attr(11, 29), 0x19);  // back in the display colour
  s.Send(" ");
  EXPECT_EQ(s.WaitExit(), 0);
  std::filesystem::remove_all(dir);
}

// The cursor stands on its cell of the screen wherever the screen stands.
TEST(FieldE2eTest, TheCursorMovesWithTheScreenInALargerTerminal) {
  const std::string dir = e2e::TemporaryDirectory();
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
  std::filesystem::remove_all(dir);
}

}  // namespace
