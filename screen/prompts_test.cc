// The fixed prompts and the bottom line.
#include "screen/prompts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/console.h"
#include "platform/headless.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"

namespace {

// Checks the prompts by reading characters and attributes back from the headless screen's row 25.
// The prompts work on global state, so SetUp puts the form, the bottom-line state and the last
// command back before each test. Keys come either from an idle handler, which can look at the
// prompt while it waits, or from a press queued beforehand.
class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    images::CurrentForm = images::FormRecord{};
    images::CurrentForm.messageColour = images::ScreenSettings.messageColour;
    prompts::BottomLineState = prompts::kShowHelpLine;
    keys::LastCommand = keys::kNone;
  }
};

constexpr char kBar[] =
    " 1 Help  2BotmLn 3Ins/Ov 4DelWrd 5ClrEOF 6 Clear 7Restor 8 Print 9PrvFld10Abort!";

TEST_F(PromptsTest, HelpLineOfTheField) {
  const struct {
    const char* help;
    const char* shown;
  } kCases[] = {{"N", ""}, {"", ""}, {"n", "n"}, {"Month/Day/Year", "Month/Day/Year"}, {"NN", "NN"}};
  // Only a lone capital N means no help; "n" and "NN" are shown as text. Comparing all 80 columns
  // also proves that a shorter text leaves nothing of the longer one before it.
  for (const auto& c : kCases) {
    fields::FieldDescriptor.helpText = c.help;
    prompts::ShowBottomLine();
    EXPECT_EQ(headless::Row(25), c.shown + std::string(80 - std::strlen(c.shown), ' ')) << c.help;
    EXPECT_EQ(headless::Attr(25, 1), 0x0E);
  }
}

TEST_F(PromptsTest, F2TogglesBetweenHelpLineAndFunctionKeyBar) {
  fields::FieldDescriptor.helpText = "Type a number";
  keys::LastCommand = keys::kBottomLine;
  // The state starts at the help line, so this call switches first and then draws the bar.
  prompts::ShowBottomLine();
  EXPECT_EQ(headless::Row(25), kBar);
  for (int group = 0; group < 10; ++group) {
    // Group 3, for example, has its number in columns 25 and 26 and its label in 27 to 32.
    EXPECT_EQ(headless::Attr(25, group * 8 + 1), 0x4F);
    EXPECT_EQ(headless::Attr(25, group * 8 + 2), 0x4F);
    EXPECT_EQ(headless::Attr(25, group * 8 + 3), 0x70);
    EXPECT_EQ(headless::Attr(25, group * 8 + 8), 0x70);
  }
  // The state holds until the next F2.
  keys::LastCommand = keys::kNone;
  prompts::ShowBottomLine();
  EXPECT_EQ(headless::Row(25), kBar);
  keys::LastCommand = keys::kBottomLine;
  prompts::ShowBottomLine();
  EXPECT_EQ(headless::Text(25, 1, 13), "Type a number");
}

TEST_F(PromptsTest, StandardPrompts) {
  uint8_t before[160];
  // Byte 3840 is 24 rows of 160 bytes, the start of row 25; the copy shows later that the prompt
  // puts the row back.
  std::memcpy(before, &console::VideoMemory[3840], 160);
  headless::OnIdle([] {
    EXPECT_EQ(headless::Text(25, 1, 55), "I/O ERROR:  Disk Full or Invalid Directory. Press <ESC>");
    headless::Press('x');
  });
  prompts::ShowIoError();
  EXPECT_EQ(std::memcmp(before, &console::VideoMemory[3840], 160), 0);

  headless::OnIdle([] {
    EXPECT_EQ(headless::Text(25, 1, 15), " Abort (Y/N)?  ");
    headless::Press('y');
  });
  EXPECT_TRUE(prompts::ConfirmAbort());
  // Without this the earlier handler would stay installed and could answer with its own y; the
  // queued N is now the only key.
  headless::OnIdle(nullptr);
  headless::Press('N');
  EXPECT_FALSE(prompts::ConfirmAbort());

  prompts::ShowWorking();
  EXPECT_EQ(headless::Text(25, 1, 10), " Working  ");
}

}  // namespace
