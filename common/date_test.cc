// The date question and the one-line date form.
#include "common/date.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"

namespace {

namespace scan = console::scan;

// Pads text to a full 80-character screen row with text starting at the 1-based column. Column 27
// puts 26 blanks in front, so a 27-character form text is followed by 27 more blanks.
std::string RowWith(int column, std::string_view text) {
  std::string row = std::string(size_t(column - 1), ' ') + std::string(text);
  row.resize(80, ' ');
  return row;
}

// The help line is 78 characters wide (14 + 51 + 13), and RowWith adds the last two blanks of the
// row.
const std::string kHelpRow =
    RowWith(1, "Month/Day/Year" + std::string(51, ' ') + "(Esc To Exit)");
// An empty date field shows just its two slashes where the form's image has MM/DD/YY.
const std::string kEmptyForm = RowWith(27, "Enter new date -->   /  /  ");

class DateTest : public ::testing::Test {
 protected:
  // The tests that loop over cases also call this directly, so that the screen, the pending keys
  // and the globals left by one case do not reach the next.
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    prompts::BottomLineState = prompts::kShowHelpLine;
    keys::LastCommand = keys::kNone;
    fields::KeepSavedValue = false;
  }

  // Something on every row, so that what a prompt leaves standing shows.
  static void FillScreen() {
    console::SetTextAttribute(0x1E);
    for (int row = 1; row <= 25; ++row) {
      console::GotoXY(1, row);
      console::Write("row " + std::to_string(row) + " of the screen before");
    }
  }

  static void Press(const std::vector<std::function<void()>>& stages) { headless::Stages(stages); }
};

TEST_F(DateTest, EnterDateTakesAValidDate) {
  // EnterDate does not return until the form is left, so the checks of the fresh form run in a
  // stage, while it waits for its first key.
  Press({[] {
    EXPECT_EQ(headless::Row(24), kEmptyForm);
    EXPECT_EQ(headless::Attr(24, 27), 0x0E);
    EXPECT_EQ(headless::Row(25), kHelpRow);
    headless::Type("031589\r");
  }});
  EXPECT_EQ(date::EnterDate(), "031589");
  // The form stays with the date in it.
  EXPECT_EQ(headless::Row(24), RowWith(27, "Enter new date --> 03/15/89"));
}

TEST_F(DateTest, EnterDateGivenUpIsEmpty) {
  const struct {
    const char* name;
    std::function<void()> giveUp;
  } kCases[] = {
      {"Esc", [] { headless::Type("\x1b"); }},
      {"Abort", [] {
         headless::PressExtended(scan::kF10);
         headless::Type("y");
       }},
  };
  for (const auto& c : kCases) {
    SetUp();
    // Enter on the empty field does not leave the form.
    bool stillAsking = false;
    // Enter with an empty value makes EnterDate loop and edit again, which brings up the second
    // stage.
    Press({[] { headless::Type("\r"); },
           [&] {
             // Leaving the form on the first Enter would also return an empty string, so the
             // result alone could not tell the two apart; this flag can.
             stillAsking = true;
             EXPECT_EQ(headless::Row(24), kEmptyForm) << c.name;
             c.giveUp();
           }});
    EXPECT_EQ(date::EnterDate(), "") << c.name;
    EXPECT_TRUE(stillAsking) << c.name;
    EXPECT_EQ(headless::PendingKeys(), 0u);
  }
}

TEST_F(DateTest, EnterDateRefusesAnImpossibleDate) {
  // With the function keys on the bottom line, the refusal stays in the message buffer.
  prompts::BottomLineState = prompts::kShowFunctionKeys;
  // 30 February exists in no year. The date typed afterwards, 29 February 1988, falls in a leap
  // year and must be accepted.
  Press({[] { headless::Type("023089\r"); },
         [] {
           EXPECT_EQ(keys::MessageText.str(), " Invalid Date !");
           EXPECT_EQ(headless::Bells(), 1);
           headless::PressExtended(scan::kF6);  // clears the field
           headless::Type("022988\r");
         }});
  EXPECT_EQ(date::EnterDate(), "022988");
}

TEST_F(DateTest, ConfirmDateAsksOnRow12AndClearsTheScreen) {
  const struct {
    const char* name;
    std::function<void()> answer;
    std::string result;
  } kCases[] = {
      {"N", [] { headless::Type("xn"); }, ""},
      {"Y and a date", [] { headless::Type("Y041089\r"); }, "041089"},
      {"Y and Esc", [] { headless::Type("y\x1b"); }, ""},
  };
  for (const auto& c : kCases) {
    SetUp();
    FillScreen();
    // Green on blue, unlike the 0x1E of the filled screen. Changing just the text colour turns
    // 0x1A into 0x1E, while setting the whole attribute would give 0x0E.
    console::SetTextAttribute(0x1A);
    Press({[&] {
      EXPECT_EQ(headless::Row(12),
                RowWith(9, "Current Date is 03/15/89. Do you want to change the date (Y/N)?"))
          << c.name;
      // Yellow on the background that was set.
      EXPECT_EQ(headless::Attr(12, 9), 0x1E);
      EXPECT_EQ(headless::Row(11), RowWith(1, "row 11 of the screen before"));
      c.answer();
    }});
    EXPECT_EQ(date::ConfirmDate("031589"), c.result) << c.name;
    // Blank rows add no characters, so an empty screen is the 24 line breaks between its 25 rows.
    EXPECT_EQ(headless::Screen(), std::string(24, '\n')) << c.name;
    EXPECT_EQ(headless::Attr(1, 1), 0x0E);
    EXPECT_EQ(headless::Attr(25, 80), 0x0E);
  }
}

TEST_F(DateTest, AskChangeDateTouchesOnlyRow25) {
  FillScreen();
  const std::string before = headless::Screen();
  const std::string question = RowWith(21, "Do you want to change the date (Y/N)?");
  Press({[&] {
    EXPECT_EQ(headless::Row(25), question);
    headless::Type("N");
  }});
  EXPECT_EQ(date::AskChangeDate(), "");
  // Keeps rows 1 to 24 with their last line break and puts the question in place of row 25. Its
  // padding is then cut off, because the screen text carries no trailing blanks.
  std::string expected = before.substr(0, before.rfind('\n') + 1) + question;
  expected.erase(expected.find_last_not_of(' ') + 1);
  EXPECT_EQ(headless::Screen(), expected);

  // Y: the form on row 24, and the date typed.
  Press({[] { headless::Type("y"); },
         [] {
           // Drawn over what row 24 held, from column 27 on.
           EXPECT_EQ(headless::Row(24), "row 24 of the screen befor" + kEmptyForm.substr(26));
           headless::Type("122589\r");
         }});
  EXPECT_EQ(date::AskChangeDate(), "122589");
  EXPECT_EQ(headless::Row(23), RowWith(1, "row 23 of the screen before"));
}

}  // namespace
