// Commands from keys, the menu and the message line, on the headless console.
#include "screen/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "screen/images.h"

namespace {

namespace scan = console::scan;

// Drives the keyboard, menu and message-line code through the headless console by queuing key
// presses, running the code to completion, then reading back globals, screen cells and the log of
// bells and sleeps. The base fixture installs the console before starting the screen runtime and
// resets the current form, so each test starts without the form of the one before. One derived
// fixture adds a three-item box as the current form, the other a known row 25 that prompts must
// put back. Where the screen has to be seen while a call is still waiting for a key, an idle
// handler looks at it and then presses the key that ends the wait.
class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    images::CurrentForm = images::FormRecord{};
    images::CurrentForm.messageColour = images::ScreenSettings.messageColour;
    images::CurrentForm.clearColour = 0x1E;
  }
};

// One key, or a Ctrl-Q pair, with what ReadCommand must leave in its two globals. A PcKey is a
// character code and a scan code; code 0 marks an extended key, and then lastKey is the scan code.
struct KeyCase {
  const char* name;
  std::vector<console::PcKey> keys;
  uint8_t command;
  uint8_t lastKey;
};

// The table covers each branch of ReadCommand: extended codes, control characters, plain
// characters and Ctrl-Q pairs. Scan 186 is the last table entry and holds 0, while 187 and 255 lie
// beyond the table and must leave kNone without a lookup.
TEST_F(KeysTest, ReadCommandTurnsKeysIntoCommands) {
  const KeyCase kCases[] = {
      {"F10", {{0, scan::kF10}}, keys::kAbort, scan::kF10},
      {"Ctrl-U", {{21, 0}}, keys::kAbort, 21},
      {"Alt-Y", {{0, scan::kAltY}}, keys::kAbort, scan::kAltY},
      {"Ctrl-P", {{16, 0}}, keys::kPrint, 16},
      {"Alt-Q", {{0, scan::kAltQ}}, keys::kPrint, scan::kAltQ},
      {"F8", {{0, scan::kF8}}, keys::kPrint, scan::kF8},
      {"Tab", {{9, 0}}, keys::kInsertBlank, 9},
      {"Ins", {{0, scan::kIns}}, keys::kInsertBlank, scan::kIns},
      {"Backspace", {{8, 0}}, keys::kBackspace, 8},
      {"Alt-8", {{0, scan::kAlt8}}, keys::kBackspace, scan::kAlt8},
      {"Ctrl-C", {{3, 0}}, keys::kPageDown, 3},
      {"Ctrl-2", {{0, scan::kCtrl2}}, keys::kPageDown, scan::kCtrl2},
      {"PgDn", {{0, scan::kPgDn}}, keys::kPageDown, scan::kPgDn},
      {"Shift-Tab", {{0, scan::kShiftTab}}, keys::kPreviousField, scan::kShiftTab},
      {"Ctrl-Left", {{0, scan::kCtrlLeft}}, keys::kWordLeft, scan::kCtrlLeft},
      {"Ctrl-Right", {{0, scan::kCtrlRight}}, keys::kWordRight, scan::kCtrlRight},
      {"Esc", {{27, 0}}, keys::kEscape, 27},
      {"Enter", {{13, 0}}, keys::kEnter, 13},
      {"Ctrl-J", {{10, 0}}, keys::kHelp, 10},
      {"code 174", {{0, 174}}, 18, 174},
      {"code 183", {{0, 183}}, 23, 183},
      {"scan 186 unlisted", {{0, 186}}, keys::kNone, 186},
      {"scan 187", {{0, 187}}, keys::kNone, 187},
      {"scan 255", {{0, 255}}, keys::kNone, 255},
      {"Ctrl-E unlisted", {{5, 0}}, keys::kNone, 5},
      {"blank", {{' ', 0}}, keys::kCharacter, ' '},
      {"a", {{'a', 0}}, keys::kCharacter, 'a'},
      {"code 255", {{255, 0}}, keys::kCharacter, 255},
      {"Ctrl-Q S", {{17, 0}, {'S', 0}}, keys::kHome, 'S'},
      {"Ctrl-Q s", {{17, 0}, {'s', 0}}, keys::kHome, 's'},
      {"Ctrl-Q Ctrl-S", {{17, 0}, {19, 0}}, keys::kHome, 19},
      {"Ctrl-Q d", {{17, 0}, {'d', 0}}, keys::kEnd, 'd'},
      {"Ctrl-Q Ctrl-Y", {{17, 0}, {25, 0}}, keys::kClearToEnd, 25},
      {"Ctrl-Q L", {{17, 0}, {'L', 0}}, keys::kRestore, 'L'},
      {"Ctrl-Q x", {{17, 0}, {'x', 0}}, keys::kNone, 'x'},
      {"Ctrl-Q Enter", {{17, 0}, {13, 0}}, keys::kNone, 13},
      // An extended key after Ctrl-Q is taken whole, whatever letter its scan code is.
      {"Ctrl-Q Up", {{17, 0}, {0, scan::kUp}}, keys::kNone, scan::kUp},
      {"Ctrl-Q Del (scan 'S')", {{17, 0}, {0, scan::kDel}}, keys::kNone, scan::kDel},
      {"Ctrl-Q F10 (scan 'D')", {{17, 0}, {0, scan::kF10}}, keys::kNone, scan::kF10},
  };
  for (const KeyCase& c : kCases) {
    for (const console::PcKey& k : c.keys) {
      if (k.code == 0) headless::PressExtended(k.scan);
      else headless::Press(k.code);
    }
    // The second ReadCommand has to return this sentinel. If Ctrl-Q Del were read only up to its
    // leading 0, the scan code would stay queued and come back here as an ordinary 'S'.
    headless::Press('!');  // nothing of the key may be left over
    keys::ReadCommand();
    EXPECT_EQ(keys::LastCommand, c.command) << c.name;
    EXPECT_EQ(keys::LastKey, c.lastKey) << c.name;
    keys::ReadCommand();
    EXPECT_EQ(keys::LastKey, '!') << c.name;
  }
}

// The second assignment shows that a message replaces the earlier one entirely, with nothing of
// the 78 x's left behind the shorter text.
TEST_F(KeysTest, MessagesAreCutTo78Characters) {
  keys::MessageText = std::string(100, 'x');
  EXPECT_EQ(keys::MessageText.size(), 78u);
  keys::MessageText = "short";
  EXPECT_EQ(keys::MessageText.str(), "short");
}

// --- Menus ---------------------------------------------------------------------------------

// A vertical menu of three items in a box 12 wide at row 5, column 30.
class MenuTest : public KeysTest {
 protected:
  // The form's geometry must agree with the composed image, because MoveHighlight works out screen
  // cells from it: with top 5, item 1 is on screen row 6 and item 3 on row 8. The form points at
  // the fixture's own image, which therefore has to live as long as the menu runs.
  void SetUp() override {
    KeysTest::SetUp();
    images::ComposeImage(image.cells(), 12, 5,
                         {"┌──────────┐", "│ Red      │", "│ Green    │", "│ Blue     │", "└──────────┘"},
                         0x1E);
    images::CurrentForm.image = image.cells();
    images::CurrentForm.width = 12;
    images::CurrentForm.height = 5;
    images::CurrentForm.totalRows = 5;
    images::CurrentForm.top = 5;
    images::CurrentForm.left = 30;
  }
  // The item (1-3) whose row carries the highlight, or 0.
  static int Highlighted() {
    int found = 0;
    for (int item = 1; item <= 3; ++item) {
      // MoveHighlight paints width - 2 = 10 cells from left + 1, so columns 31 and 40 are the two
      // ends of the bar. Testing both shows that it spans the inside of the box; 0x0E differs from
      // the box's own 0x1E.
      if (headless::Attr(5 + item, 31) == 0x0E && headless::Attr(5 + item, 40) == 0x0E) found = item;
    }
    return found;
  }
  // The choice is taken by value because MenuChoice uses the same string for the entry letter and
  // the result. Offsets and lengths stay empty since only a bar reads them.
  std::string Run(std::string choice, uint8_t orientation = keys::kMenuList) {
    keys::MenuChoice(choice, "RGB", 0x0E, false, 3, "", "", orientation);
    return choice;
  }
  images::StoredImage<12, 5> image;
};

// MenuChoice starts with a Down of its own, which takes the highlight from 0 to item 1. Three more
// give 2, 3 and 4, and 4 is itemCount + 1, so it wraps to 1; Up from 1 gives 0, which wraps to 3.
TEST_F(MenuTest, TheHighlightWrapsAroundAndEnterChooses) {
  // Down, Down, Down from the first item lands on the first again; Up from it on the third.
  const struct {
    std::vector<uint8_t> scans;
    int highlighted;
    const char* chosen;
  } kCases[] = {
      {{}, 1, "R"},
      {{scan::kDown, scan::kDown}, 3, "B"},
      {{scan::kDown, scan::kDown, scan::kDown}, 1, "R"},
      {{scan::kUp}, 3, "B"},
      {{scan::kLeft, scan::kRight}, 1, "R"},  // sideways does nothing in a list
  };
  for (const auto& c : kCases) {
    for (uint8_t s : c.scans) headless::PressExtended(s);
    int highlightedAtEnter = -1;
    // The handler comes into play after the queued arrows are used up, so it sees the highlight
    // where they left it. It then presses Enter to end the menu and removes itself before the next
    // case; the -1 would remain if it had never run.
    headless::OnIdle([&] {
      highlightedAtEnter = Highlighted();
      headless::Press(13);
      headless::OnIdle(nullptr);
    });
    EXPECT_EQ(Run(""), c.chosen);
    EXPECT_EQ(highlightedAtEnter, c.highlighted);
  }
}

// The x and z match no hot key and the loop reads on. The g becomes G at index 1; MoveHighlight
// then steps from 1 to 2, so the highlight is on the chosen item when the menu returns.
TEST_F(MenuTest, HotKeysAreMatchedUpperCasedAndOthersIgnored) {
  headless::Type("xzg");
  EXPECT_EQ(Run(""), "G");
  EXPECT_EQ(Highlighted(), 2);
  EXPECT_EQ(headless::PendingKeys(), 0u);
}

// An entry letter is turned into its item number less one, and the opening Down adds the one back:
// B gives 3, then 2, then 3 again. Q is no hot key and counts as no choice, so the highlight
// starts on item 1.
TEST_F(MenuTest, TheChoiceOnEntryPicksTheFirstHighlight) {
  for (auto [entry, item] : {std::pair{"B", 3}, {"G", 2}, {"", 1}, {"Q", 1}}) {
    int highlighted = -1;
    headless::OnIdle([&] {
      highlighted = Highlighted();
      headless::Press(27);
      headless::OnIdle(nullptr);
    });
    // Leaving without a choice yields a string of length one holding character 0, not an empty
    // string, so the comparison needs the explicit length.
    EXPECT_EQ(Run(entry), std::string(1, '\0')) << entry;
    EXPECT_EQ(highlighted, item) << entry;
  }
}

TEST_F(MenuTest, AbortAndEscapeLeaveWithCharacterZero) {
  headless::PressExtended(scan::kF10);
  EXPECT_EQ(Run("R"), std::string(1, '\0'));
  headless::Press(21);  // Ctrl-U
  EXPECT_EQ(Run("R"), std::string(1, '\0'));
  headless::PressExtended(scan::kF1);  // help is not allowed: F1 does nothing
  headless::Type("r");
  EXPECT_EQ(Run(""), "R");
}

// The opening command of a pull-down is Down, so it does not itself count as leaving sideways. The
// second run begins with LastCommand still kRight from the first, which must not matter here: only
// a bar looks at it on entry.
TEST_F(MenuTest, APullDownIsLeftSideways) {
  headless::PressExtended(scan::kDown);
  headless::PressExtended(scan::kRight);
  EXPECT_EQ(Run("", keys::kMenuPullDown), std::string(1, '\0'));
  headless::PressExtended(scan::kLeft);
  EXPECT_EQ(Run("", keys::kMenuPullDown), std::string(1, '\0'));
}

// PromptLine restores the cursor shape it found, so the menu has to hide the cursor after showing
// the hint, and must save the caller's shape before either step.
TEST_F(MenuTest, TheHintStaysOnRow25AndTheCursorComesBack) {
  images::SetCursorShape(images::kUnderlineCursor);
  int shapeInMenu = -1;
  headless::OnIdle([&] {
    shapeInMenu = images::ScreenSettings.currentCursorShape;
    headless::Press(13);
  });
  Run("");
  EXPECT_EQ(shapeInMenu, images::kHiddenCursor);
  EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kUnderlineCursor);
  // Removing the twelve help characters leaves the blanks on both sides of them, hence the two
  // spaces after "then". The remaining 66 characters and 14 blanks fill the 80 columns.
  EXPECT_EQ(headless::Row(25),
            "Enter letter only, or use arrows then  ◄─┘ ► Select.  <Esc> ► Exit" + std::string(14, ' '));
  EXPECT_EQ(headless::Attr(25, 1), 0x0E);
  EXPECT_EQ(headless::Attr(25, 80), 0x0E);
}

// F1 returns the highlighted item's hot key just as Enter does; a caller tells the two apart by
// LastCommand, which stays kHelp.
TEST_F(MenuTest, WithHelpAllowedF1ChoosesAndTheHintSaysSo) {
  headless::PressExtended(scan::kDown);
  headless::PressExtended(scan::kF1);
  std::string choice;
  keys::MenuChoice(choice, "RGB", 0x0E, true, 3, "", "", keys::kMenuList);
  EXPECT_EQ(choice, "G");
  // The row is converted to CP437 so that one byte is one column. The full hint is exactly 78
  // characters, the capacity of MessageText, so a longer wording would lose its end.
  EXPECT_EQ(cp437::FromUtf8(headless::Row(25)).substr(0, 78),
            "Enter letter only, or use arrows then F1 \x10 Help or \x11\xC4\xD9 \x10 Select.  <Esc> \x10 Exit");
}

TEST_F(MenuTest, ABarMovesSideways) {
  images::StoredImage<40, 3> bar;
  images::ComposeImage(bar.cells(), 40, 3, {"", " File  Edit  Quit", ""}, 0x1E);
  images::CurrentForm.image = bar.cells();
  images::CurrentForm.width = 40;
  images::CurrentForm.height = 3;
  images::CurrentForm.totalRows = 3;
  images::CurrentForm.top = 1;
  images::CurrentForm.left = 1;
  // Each character code is a number: offset 7 from left 1 puts the second item at column 8. The
  // running menu keeps only views of these two strings, so they must outlive the MenuChoice call.
  const std::string offsets = {1, 7, 13};
  const std::string lengths = {4, 4, 4};
  headless::PressExtended(scan::kRight);
  headless::PressExtended(scan::kRight);
  headless::PressExtended(scan::kRight);  // wraps to the first
  headless::PressExtended(scan::kLeft);   // and back to the last
  headless::PressExtended(scan::kDown);   // does nothing on a bar
  int highlightedAt = 0;
  headless::OnIdle([&] {
    for (int column : {2, 8, 14}) {
      if (headless::Attr(2, column) == 0x0E) highlightedAt = column;
    }
    headless::Press(13);
  });
  // A bar entered with kLeft or kRight as the last command returns at once, as it does after a
  // pull-down was left sideways. Clearing the command makes sure that the bar reads the queued
  // keys.
  keys::LastCommand = keys::kNone;
  std::string choice;
  keys::MenuChoice(choice, "FEQ", 0x0E, false, 3, offsets, lengths, keys::kMenuBar);
  EXPECT_EQ(choice, "Q");
  EXPECT_EQ(highlightedAt, 14);
  // The highlight covers columns 14 to 17, four cells from the item's offset, so the cells on
  // either side must keep the bar's own colour.
  EXPECT_EQ(headless::Attr(2, 13), 0x1E);
  EXPECT_EQ(headless::Attr(2, 18), 0x1E);
}

// --- The message line ----------------------------------------------------------------------

class PromptTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    // Something on row 25 to be put back.
    images::SetColour(0x4F);
    console::GotoXY(1, 25);
    console::Write(" 1 Help  2BotmLn");
    console::ClrEol();
    // Row 25 begins at byte (25 - 1) * 160 = 3840 and takes 160 bytes, a character and an
    // attribute for each of 80 cells. Its 0x4F differs from both the message colour and the 0x1E
    // set next, so a wrongly restored attribute shows up.
    std::memcpy(row25, &console::VideoMemory[3840], 160);
    images::SetColour(0x1E);
    images::SetCursorShape(images::kUnderlineCursor);
    headless::ClearLog();
  }
  // The attribute is checked in the screen settings and in the console itself, since text written
  // later depends on the two agreeing.
  void ExpectRow25Restored() {
    EXPECT_EQ(std::memcmp(row25, &console::VideoMemory[3840], 160), 0);
    EXPECT_EQ(images::ScreenSettings.currentAttribute, 0x1E);
    EXPECT_EQ(console::TextAttribute(), 0x1E);
    EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kUnderlineCursor);
  }
  uint8_t row25[160];
};

// The pause is the message length / 78 * 4000 + 1 ms, cut to a whole number. Twenty characters
// give 1025.6 + 1, so 1026; an empty message still gives 1 and a full one 4001.
TEST_F(PromptTest, Mode1BeepsPausesByLengthAndPutsRow25Back) {
  const struct {
    const char* text;
    int pause;
  } kCases[] = {
      {"", 1},
      {" Illegal Character !", 1026},
      {" Invalid Date !", 770},
      {" Incomplete !", 667},
      {"123456789012345678901234567890123456789012345678901234567890123456789012345678", 4001},
  };
  for (const auto& c : kCases) {
    headless::ClearLog();
    keys::MessageText = c.text;
    keys::PromptLine(keys::kBeepAndPause);
    EXPECT_EQ(headless::Bells(), 1) << c.text;
    // The order matters as well: the tone's 80 ms come first, then the pause during which the
    // message can be read.
    EXPECT_EQ(headless::Sleeps(), (std::vector<int>{keys::kBeepLength, c.pause})) << c.text;
    ExpectRow25Restored();
  }
}

// Only the row itself stays changed in this mode; the attribute and cursor shape are still put
// back, so later output does not take on the message colour.
TEST_F(PromptTest, Mode2LeavesTheMessageStandingInTheMessageColour) {
  keys::MessageText = " Incomplete !";
  keys::PromptLine(keys::kLeaveStanding);
  EXPECT_EQ(headless::Row(25), " Incomplete !" + std::string(67, ' '));
  EXPECT_EQ(headless::Attr(25, 1), 0x0E);
  EXPECT_EQ(headless::Attr(25, 80), 0x0E);
  EXPECT_EQ(console::WhereX(), 14);  // just behind the text
  EXPECT_EQ(images::ScreenSettings.currentAttribute, 0x1E);
  EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kUnderlineCursor);
  EXPECT_EQ(headless::Sleeps().size(), 0u);
  EXPECT_EQ(headless::Bells(), 0);
}

// PromptLine reads the keys itself and not through ReadCommand, so Esc, Enter and Abort keys do
// not answer the question. In the last case each extended key is consumed whole and reads as 0,
// and only the final n ends the loop.
TEST_F(PromptTest, Mode3WaitsForYOrN) {
  const struct {
    std::vector<console::PcKey> keys;
    bool yes;
  } kCases[] = {
      {{{'y', 0}}, true},
      {{{'Y', 0}}, true},
      {{{'n', 0}}, false},
      {{{'N', 0}}, false},
      {{{27, 0}, {13, 0}, {0, scan::kF1}, {0, 21}, {'x', 0}, {'n', 0}}, false},
  };
  for (const auto& c : kCases) {
    for (const console::PcKey& k : c.keys) {
      if (k.code == 0) headless::PressExtended(k.scan);
      else headless::Press(k.code);
    }
    keys::MessageText = " Abort";
    keys::PromptLine(keys::kAskYesNo);
    EXPECT_EQ(keys::YesNoAnswer, c.yes);
    EXPECT_EQ(headless::PendingKeys(), 0u);
    ExpectRow25Restored();
  }
}

// The six characters of the message and the eight of the tail put the cursor at column 15, where
// the answer is awaited.
TEST_F(PromptTest, Mode3And4ShowTheirTailWithABlockCursor) {
  keys::MessageText = " Abort";
  headless::OnIdle([] {
    EXPECT_EQ(headless::Row(25), " Abort (Y/N)? " + std::string(66, ' '));
    EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kBlockCursor);
    EXPECT_EQ(console::WhereX(), 15);
    headless::Press('Y');
  });
  keys::PromptLine(keys::kAskYesNo);
  EXPECT_TRUE(keys::YesNoAnswer);

  keys::MessageText = "I/O ERROR:  Disk Full or Invalid Directory.";
  headless::OnIdle([] {
    EXPECT_EQ(headless::Text(25, 1, 55), "I/O ERROR:  Disk Full or Invalid Directory. Press <ESC>");
    headless::PressExtended(scan::kF10);  // any key ends it, not only Esc
  });
  keys::PromptLine(keys::kWaitForKey);
  // F10 arrives as a 0 followed by a scan code. Nothing pending shows that both were read, so the
  // scan code cannot turn up as the next key.
  EXPECT_EQ(headless::PendingKeys(), 0u);
  ExpectRow25Restored();
}

// A message of 78 characters leaves two columns for the tail, which hold its blank and opening
// bracket. The question must still take an answer and put the row back although the rest of the
// tail is not visible.
TEST_F(PromptTest, ALongQuestionIsCutAtColumn80) {
  keys::MessageText = std::string(78, '-');
  headless::OnIdle([] {
    EXPECT_EQ(headless::Text(25, 77, 4), "-- (");
    headless::Press('n');
  });
  keys::PromptLine(keys::kAskYesNo);
  ExpectRow25Restored();
}

}  // namespace
