// String, choice and yes/no fields and the editing core, on the headless console.
#include "screen/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"

namespace {

namespace scan = console::scan;
using fields::FieldDescriptor;

// One step of a key script: text typed key by key, or one extended key.
struct Key {
  // Queued character by character through headless::Type when scan is 0. It may also hold control
  // characters, as in "\x11y" for Ctrl-Q Y.
  std::string typed;
  // Zero marks a typed step. Any other value makes Send press that extended key and ignore typed.
  uint8_t scan = 0;
};
Key X(uint8_t s) { return Key{"", s}; }
const Key kEnter{"\r"};
const Key kEsc{"\x1b"};
const Key kBackspace{"\b"};
const Key kTab{"\t"};

// Queues the steps in order without waiting for a field to read them, so a script can be sent
// before the field operation starts or from inside a stage while the field is waiting.
void Send(const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    if (k.scan != 0) headless::PressExtended(k.scan);
    else headless::Type(k.typed);
  }
}

int Count(const std::vector<int>& v, int x) { return static_cast<int>(std::count(v.begin(), v.end(), x)); }

// Builds a std::string of n code bytes. Code 0 yields NUL characters, so the picture must stay a
// std::string; passing it on as a C string would cut it to nothing.
std::string Positions(uint8_t code, int n) { return std::string(n, static_cast<char>(code)); }
// Three segments of two kBlankOrDigit positions, with slashes as literals. The picture is eight
// characters wide on the screen, but the value holds six.
const std::string kDatePicture = {5, 5, '/', 5, 5, '/', 5, 5};

// The sleep that accompanies a refused character, as it appears in headless::Sleeps(). It differs
// from kIncompletePause, so counting one value tells the two refusals apart.
constexpr int kIllegalPause = 1026;     // " Illegal Character !"
constexpr int kIncompletePause = 667;   // " Incomplete !"

// Gives the tests one known field place and a fresh runtime. Tests that loop over a table call
// SetUp again for each row, so that bells, sleeps, screen and flags from one row cannot affect the
// next.
class FieldsTest : public ::testing::Test {
 protected:
  static constexpr int kRow = 5;
  static constexpr int kColumn = 11;

  // The console is installed before InitScreenRuntime. The message colour is copied after
  // CurrentForm has been reset, because the reset would otherwise wipe it. KeepSavedValue is
  // cleared so that the first field operation takes its own copy of the variable.
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    images::CurrentForm = images::FormRecord{};
    images::CurrentForm.messageColour = images::ScreenSettings.messageColour;
    prompts::BottomLineState = prompts::kShowHelpLine;
    keys::LastCommand = keys::kNone;
    fields::KeepSavedValue = false;
    fields::FieldMode = fields::kEdit;
  }

  // Replaces the whole descriptor, so overrides such as justification or blankAllowed must be set
  // after this call. The length is the picture's size, literals included: 8 for the date picture.
  static void Define(const std::string& picture, std::string_view help = "Type it") {
    FieldDescriptor = fields::FieldTemplate(help, picture, static_cast<int16_t>(picture.size()));
    FieldDescriptor.screenRow = kRow;
    FieldDescriptor.screenColumn = kColumn;
  }
  static std::string Shown(int length) { return headless::Text(kRow, kColumn, length); }
  // The editing position in the field (from 1) where the cursor stands.
  static int CursorPosition() { return console::WhereX() - kColumn + 1; }
  // Row 25 then keeps a refusal's message in keys::MessageText, as no help line replaces it.
  static void ShowFunctionKeys() { prompts::BottomLineState = prompts::kShowFunctionKeys; }
};

// The rows cover the order of the steps: blanks are removed and the text aligned first, then pad
// is applied. So "ab  " in width 5 becomes "   ab" and then "***ab", while the blank inside "a b"
// survives. Text longer than the width is not cut.
TEST_F(FieldsTest, JustifyText) {
  const struct {
    const char* text;
    char pad;
    int width;
    uint8_t justification;
    const char* result;
  } kCases[] = {
      {"  ab ", 'N', 6, fields::kNoJustification, "  ab "},
      {"  ab ", 'N', 6, fields::kLeftJustified, "ab "},
      {"  ab ", 'N', 6, fields::kRightJustified, "    ab"},
      {"     ", 'N', 3, fields::kRightJustified, "   "},  // one blank stays, then aligned
      {"", 'N', 3, fields::kRightJustified, "   "},
      {"ab", '_', 5, fields::kNoJustification, "ab___"},
      {" ab", '_', 5, fields::kLeftJustified, "ab___"},
      {"ab  ", '*', 5, fields::kRightJustified, "***ab"},
      {"a b", '*', 5, fields::kRightJustified, "**a b"},
      {"abcdef", '_', 3, fields::kNoJustification, "abcdef"},
  };
  for (const auto& c : kCases) {
    std::string text = c.text;
    fields::JustifyText(text, static_cast<uint8_t>(c.pad), c.width, c.justification);
    // The justification is converted to int for the message because a uint8_t would be streamed as
    // a character.
    EXPECT_EQ(text, c.result) << '"' << c.text << "\" pad " << c.pad << " just " << int{c.justification};
  }
}

// Types accepted and refused characters into a field of one code. The refused ones must leave the
// text alone and not stop the following keys from being read.
TEST_F(FieldsTest, PictureCodesAcceptTheirCharacters) {
  const struct {
    uint8_t code;
    bool upperCase;
    const char* typed;
    const char* stored;
  } kCases[] = {
      {fields::kAnyCharacter, false, "a ~\xB3\xFF", "a ~\xB3\xFF"},
      {fields::kLetters, false, "aZ1_ -", "aZ"},
      {fields::kIdentifier, false, "aZ1_ -", "aZ1_"},
      {fields::kPrintable, false, "a ~\x7F\xB3", "a ~"},
      {fields::kDigits, false, "0 9a", "09"},
      {fields::kBlankOrDigit, false, "0 9a+", "0 9"},
      {fields::kSignedInteger, false, "+-1 .a", "+-1 "},
      {fields::kSignedReal, false, "+-1 .a", "+-1 ."},
      {fields::kHexDigits, false, "09afAFgG", "09afAF"},
      {fields::kOctalDigits, false, "0789", "07"},
      {fields::kYesNo, false, "yYnNxa", "yYnN"},
      {fields::kYesNo, true, "yYnNxa", "YYNN"},
      {fields::kPrintable, true, "ab1", "AB1"},
  };
  for (const auto& c : kCases) {
    SetUp();
    // Twenty positions are more than any row types, so a full segment never changes the outcome.
    Define(Positions(c.code, 20));
    FieldDescriptor.upperCase = c.upperCase ? 1 : 0;
    Send({{c.typed}, kEnter});
    std::string text;
    fields::EditStringField(text);
    // Each character that was not stored counts as one refusal: "aZ1_ -" has six characters and
    // "aZ" two, so four bells and four pauses are expected. Upper-casing does not disturb this,
    // since it changes characters and not the length.
    const int refused = static_cast<int>(std::string(c.typed).size() - std::string(c.stored).size());
    EXPECT_EQ(text, c.stored) << "code " << int{c.code};
    EXPECT_EQ(headless::Bells(), refused) << "code " << int{c.code};
    EXPECT_EQ(Count(headless::Sleeps(), kIllegalPause), refused) << "code " << int{c.code};
    EXPECT_EQ(keys::LastCommand, keys::kNextField);
  }
}

// Runs one editing key sequence per row and compares three things that must stay in step: the
// stored text, the characters on the screen and the cursor.
TEST_F(FieldsTest, EditingKeysChangeTextScreenAndCursorAlike) {
  const auto ctrlLeft = X(scan::kCtrlLeft), ctrlRight = X(scan::kCtrlRight);
  const auto left = X(scan::kLeft), right = X(scan::kRight), home = X(scan::kHome), end = X(scan::kEnd);
  const auto del = X(scan::kDel), f3 = X(scan::kF3), f4 = X(scan::kF4), f5 = X(scan::kF5);
  const auto f6 = X(scan::kF6), f7 = X(scan::kF7);
  const struct {
    const char* name;
    uint8_t code;
    int width;
    const char* initial;
    std::vector<Key> keys;
    const char* result;  // before Enter, on the screen as in the text
    // Counted from 1. Behind a text that does not fill the segment it is the length plus one, but
    // in a full segment it stays on the last position: 5, not 6, for "abcde" in width 5.
    int position;        // where the cursor then stands
  } kCases[] = {
      {"overwrite", 3, 10, "abcdef", {{"XY"}}, "XYcdef", 3},
      {"end and home", 3, 10, "abc", {end, {"d"}, home, {"Z"}}, "Zbcd", 2},
      {"end of a full segment", 3, 5, "abcde", {end, {"X"}}, "abcdX", 5},
      {"right stops behind the text", 3, 10, "ab", {right, right, right, right, {"X"}}, "abX", 4},
      {"left", 3, 10, "abc", {right, right, left, {"X"}}, "aXc", 3},
      {"word right", 3, 10, "ab cd ef", {ctrlRight, {"X"}}, "ab Xd ef", 5},
      {"word right twice", 3, 10, "ab cd ef", {ctrlRight, ctrlRight}, "ab cd ef", 7},
      {"word right from the last word", 3, 10, "ab cd", {ctrlRight, ctrlRight}, "ab cd", 6},
      {"word right in a full text", 3, 5, "ab cd", {ctrlRight, ctrlRight}, "ab cd", 4},
      {"word right from a blank", 3, 10, "ab  cd", {right, right, ctrlRight}, "ab  cd", 5},
      {"word right before trailing blanks", 3, 10, "ab   ", {ctrlRight}, "ab   ", 3},
      {"word left", 3, 10, "ab cd", {end, ctrlLeft}, "ab cd", 4},
      {"word left twice", 3, 10, "ab cd", {end, ctrlLeft, ctrlLeft}, "ab cd", 1},
      {"word left inside a word", 3, 10, "abcd", {right, right, ctrlLeft}, "abcd", 1},
      {"delete char", 3, 10, "abcdef", {right, del}, "acdef", 2},
      {"delete char behind the text", 3, 10, "ab", {end, del}, "ab", 3},
      {"delete word", 3, 10, "ab cd ef", {f4}, "cd ef", 1},
      {"delete word from inside", 3, 10, "ab cd ef", {right, f4}, "acd ef", 2},
      {"delete the last word", 3, 10, "ab cd", {ctrlRight, f4}, "ab ", 4},
      {"delete word from blanks", 3, 10, "ab   cd", {right, right, f4}, "abcd", 3},
      {"clear to end", 3, 10, "abcdef", {right, right, f5}, "ab", 3},
      {"clear to end with Ctrl-Q Y", 3, 10, "abcdef", {right, {"\x11y"}}, "a", 2},
      {"backspace", 3, 10, "abcdef", {right, right, kBackspace}, "acdef", 2},
      {"backspace at the first position", 3, 10, "abc", {kBackspace, {"X"}}, "Xbc", 2},
      {"insert blank", 3, 10, "abc", {right, kTab}, "a bc", 2},
      {"insert blank refused by letters", 1, 10, "abc", {right, kTab}, "abc", 2},
      {"insert blank in a full segment", 3, 4, "abcd", {kTab}, " abc", 1},
      {"insert", 3, 10, "abc", {f3, {"XY"}}, "XYabc", 3},
      {"insert in a full segment drops the last", 3, 5, "abcde", {f3, {"X"}}, "Xabcd", 2},
      {"insert behind the text", 3, 10, "abc", {end, f3, {"X"}}, "abcX", 5},
      {"insert off again", 3, 10, "abc", {f3, f3, {"X"}}, "Xbc", 2},
      {"clear field", 3, 10, "abc", {right, f6, {"X"}}, "X", 2},
      {"restore", 3, 10, "abc", {{"XY"}, del, f7}, "abc", 1},
      {"restore after clear", 3, 10, "abc", {f6, {"Q"}, f7}, "abc", 1},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(Positions(c.code, c.width));
    std::string text = c.initial;
    Send(c.keys);
    // The screen shows blanks up to the segment's width, while the stored text ends where the
    // typing ended. The expected result is therefore padded for the screen and left as it is for
    // the text.
    std::string padded = c.result;
    padded.resize(c.width, ' ');
    // The stage runs when the queued keys are used up and the field is waiting for another. This
    // lets the test look at the field in mid-edit, before Enter can justify or repaint anything.
    headless::Stages({[&] {
      EXPECT_EQ(Shown(c.width), padded) << c.name;
      EXPECT_EQ(CursorPosition(), c.position) << c.name;
      // The edit colour from the template. After the field is left, the same cell must have gone
      // back to the display colour, 19h.
      EXPECT_EQ(headless::Attr(kRow, kColumn), 0x70) << c.name;
      Send({kEnter});
    }});
    fields::EditStringField(text);
    EXPECT_EQ(text, c.result) << c.name;
    EXPECT_EQ(keys::LastCommand, keys::kNextField) << c.name;
    EXPECT_EQ(Shown(c.width), padded) << c.name;
    EXPECT_EQ(headless::Attr(kRow, kColumn), 0x19) << c.name;
  }
}

// F3 switches insert mode on, off and on again. The last stage leaves with insert still on, so the
// final check proves that leaving the segment brings the block cursor back.
TEST_F(FieldsTest, InsertModeShowsTheUnderlineCursorUntilTheSegmentIsLeft) {
  Define(Positions(fields::kPrintable, 10));
  std::string text = "abc";
  Send({X(scan::kF3)});
  headless::Stages({[] {
            EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kUnderlineCursor);
            Send({X(scan::kF3)});
          },
          [] {
            EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kBlockCursor);
            Send({X(scan::kF3), kEnter});
          }});
  fields::EditStringField(text);
  EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kBlockCursor);
}

// Filling a segment moves the cursor over the literal to the next one, so a date can be typed as
// six digits without any key in between.
TEST_F(FieldsTest, DatePictureHasThreeSegmentsAndAdvancesByItself) {
  Define(kDatePicture);
  std::string text;
  headless::Stages({[] {
            EXPECT_EQ(Shown(8), "  /  /  ");
            Send({{"12"}});
          },
          [] {
            EXPECT_EQ(Shown(8), "12/  /  ");
            EXPECT_EQ(CursorPosition(), 4);  // the day segment
            // The four digits cover two segments: "31" fills the day and moves on, then "88" fills
            // the year.
            Send({{"3188"}});
          },
          [] {
            // The last segment is full but the field has no auto-exit.
            EXPECT_EQ(Shown(8), "12/31/88");
            // The cursor stays on the last position instead of moving to 9, and the field waits
            // for a key that leaves it.
            EXPECT_EQ(CursorPosition(), 8);
            Send({kEnter});
          }});
  fields::EditStringField(text);
  // The slashes belong to the picture and are not part of the value.
  EXPECT_EQ(text, "123188");
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
}

TEST_F(FieldsTest, BackspaceAtTheStartOfTheDayBlanksTheMonthsLastDigit) {
  Define(kDatePicture);
  std::string text;
  // Typing "12" has already moved the cursor to the day, so Backspace finds nothing before it in
  // that segment. It steps back into the month and blanks the 2.
  Send({{"12"}, kBackspace});
  headless::Stages({[] {
            EXPECT_EQ(Shown(8), "1 /  /  ");
            EXPECT_EQ(CursorPosition(), 2);  // in the month, behind its text
            // This completes the month again as "11", which moves the cursor on to the day at
            // position 4.
            Send({{"1"}});
          },
          [] {
            EXPECT_EQ(CursorPosition(), 4);
            Send({{"0590"}, kEnter});
          }});
  fields::EditStringField(text);
  EXPECT_EQ(text, "110590");
}

// The arrows cross segment borders and leave the field at its outer ends. In the date, three
// Rights go from position 1 to 2, 4 and 5; four Lefts then go to 4, 2 and 1 and out to the
// previous field.
TEST_F(FieldsTest, LeavingWithTheArrowKeys) {
  const auto left = X(scan::kLeft), right = X(scan::kRight);
  const struct {
    const char* name;
    std::string picture;
    const char* initial;
    std::vector<Key> keys;
    uint8_t command;
  } kCases[] = {
      {"left at the first position", Positions(3, 3), "abc", {left}, keys::kPreviousField},
      {"right at the last position", Positions(3, 3), "abc", {right, right, right}, keys::kNextField},
      {"date: left at the first position", kDatePicture, "123188", {left}, keys::kPreviousField},
      {"date: back through the segments", kDatePicture, "123188",
       {right, right, right, left, left, left, left}, keys::kPreviousField},
      {"date: right through the segments", kDatePicture, "123188",
       {right, right, right, right, right, right}, keys::kNextField},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(c.picture);
    std::string text = c.initial;
    // No Enter is queued, so the arrows themselves must end the edit. The text has to come back
    // unchanged.
    Send(c.keys);
    fields::EditStringField(text);
    EXPECT_EQ(keys::LastCommand, c.command) << c.name;
    EXPECT_EQ(text, c.initial) << c.name;
  }
}

// With pad "N", blanks over the full width count as no value, whether they were typed, came from
// justification or were left by clearing. Two blanks in a field of five are kept as typed.
TEST_F(FieldsTest, AFieldWithoutPadThatEndsAllBlankIsEmpty) {
  const struct {
    const char* name;
    std::string picture;
    uint8_t justification;
    const char* initial;
    std::vector<Key> keys;
    const char* result;
  } kCases[] = {
      {"right-justified, only Enter", Positions(3, 5), fields::kRightJustified, "", {kEnter}, ""},
      {"overtyped with blanks", Positions(3, 5), fields::kNoJustification, "ab", {{"     "}, kEnter}, ""},
      {"fewer blanks than its width", Positions(3, 5), fields::kNoJustification, "", {{"  "}, kEnter}, "  "},
      {"a date cleared", kDatePicture, fields::kRightJustified, "123188", {X(scan::kF6), kEnter}, ""},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(c.picture);
    FieldDescriptor.justification = c.justification;
    std::string text = c.initial;
    Send(c.keys);
    fields::EditStringField(text);
    EXPECT_EQ(text, c.result) << c.name;
    // The field operation must leave the descriptor's pad as it found it, because the descriptor
    // is shared and may be used for the field again.
    EXPECT_EQ(FieldDescriptor.padCharacter, fields::kNone) << c.name;
  }

  // Showing an empty right-justified field leaves the variable empty.
  SetUp();
  Define(Positions(3, 5));
  FieldDescriptor.justification = fields::kRightJustified;
  fields::FieldMode = fields::kDisplay;
  std::string text;
  fields::EditStringField(text);
  // Right justification would turn "" into five blanks. Those may reach the screen, but not the
  // caller's variable.
  EXPECT_EQ(text, "");
  EXPECT_EQ(Shown(5), "     ");
}

TEST_F(FieldsTest, LeftIntoThePreviousSegmentStartsBehindItsText) {
  Define(kDatePicture);
  std::string text = "123188";
  // The two Rights go from position 1 to 2 and on to 4, the start of the day. Left then returns to
  // 2, the end of the month, and not to its first digit.
  Send({X(scan::kRight), X(scan::kRight), X(scan::kLeft)});
  headless::Stages({[] {
    EXPECT_EQ(CursorPosition(), 2);
    // The 3 replaces the month's 2 and moves on to the day, where the 0 replaces the 3 of "31".
    // The value becomes 13, 01, 88.
    Send({{"3"}, {"0"}, kEnter});  // the month's last digit, then on into the day
  }});
  fields::EditStringField(text);
  EXPECT_EQ(text, "130188");
}

// Compares a full segment with and without autoExit. With it, the last character leaves the field
// as the next-field command; without it, the cursor stays on the last position.
TEST_F(FieldsTest, AutoExitLeavesWhenTheLastPositionIsFilled) {
  Define(Positions(fields::kPrintable, 3));
  FieldDescriptor.autoExit = 1;
  std::string text;
  Send({{"abc"}});  // no Enter: the key script would run out if the field waited
  fields::EditStringField(text);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(keys::LastCommand, keys::kNextField);

  Define(Positions(fields::kPrintable, 3));
  text.clear();
  // The c fills position 3 and the cursor stays there, so the d overwrites it and the result is
  // "abd".
  Send({{"abcd"}});
  headless::Stages({[] {
    EXPECT_EQ(CursorPosition(), 3);
    Send({kEnter});
  }});
  fields::EditStringField(text);
  EXPECT_EQ(text, "abd");
}

// With blankAllowed 0, the keys in the table are refused while the field is empty. Help and a
// confirmed abort must still work, or the user could not get out of the field.
TEST_F(FieldsTest, AFieldThatMayNotBeBlankIsLeftOnlyWithHelpOrAbort) {
  const struct {
    const char* name;
    std::string picture;
    Key key;
  } kRefused[] = {
      {"Enter", Positions(3, 5), kEnter},
      {"Esc", Positions(3, 5), kEsc},
      {"Up", Positions(3, 5), X(scan::kUp)},
      {"Down", Positions(3, 5), X(scan::kDown)},
      {"Enter in a date", kDatePicture, kEnter},
  };
  for (const auto& c : kRefused) {
    SetUp();
    // Needed so that the message can be read in the stage below: with the help line in use, row 25
    // would be redrawn and the message replaced.
    ShowFunctionKeys();
    Define(c.picture);
    FieldDescriptor.blankAllowed = 0;
    std::string text;
    Send({c.key});
    headless::Stages({[&] {
      EXPECT_EQ(keys::MessageText.str(), " Incomplete !") << c.name;
      // The value is still empty here, so returning with kHelp shows that Help skips the
      // completeness test. The single bell expected below belongs to the refused key.
      Send({X(scan::kF1)});
    }});
    fields::EditStringField(text);
    EXPECT_EQ(keys::LastCommand, keys::kHelp) << c.name;
    EXPECT_EQ(headless::Bells(), 1) << c.name;
    EXPECT_EQ(Count(headless::Sleeps(), kIncompletePause), 1) << c.name;
  }

  SetUp();
  Define(Positions(3, 5));
  FieldDescriptor.blankAllowed = 0;
  std::string text;
  // The y answers the abort question. No bell is expected, because the completeness test is not
  // applied on this way out.
  Send({X(scan::kF10), {"y"}});
  fields::EditStringField(text);
  EXPECT_EQ(keys::LastCommand, keys::kAbort);
  EXPECT_EQ(headless::Bells(), 0);
}

TEST_F(FieldsTest, ABlankInASegmentOfDigitsIsIncomplete) {
  ShowFunctionKeys();
  Define(Positions(fields::kDigits, 2) + "-" + Positions(fields::kDigits, 2));
  std::string text;
  // The 1 and 2 fill the first segment and the 3 half of the second. Position 5 is left blank,
  // which kDigits does not accept, so Enter is refused.
  Send({{"123"}, kEnter});
  headless::Stages({[] {
    EXPECT_EQ(keys::MessageText.str(), " Incomplete !");
    EXPECT_EQ(CursorPosition(), 4);  // still in the second segment, from its start
    // The refusal puts the cursor at the start of the second segment, on the 3. Right steps over
    // it, so that the 4 lands in the blank position.
    Send({X(scan::kRight), {"4"}, kEnter});
  }});
  fields::EditStringField(text);
  EXPECT_EQ(text, "1234");
  EXPECT_EQ(headless::Bells(), 1);

  // All blank, where blank is allowed, is complete.
  Define(Positions(fields::kDigits, 2) + "-" + Positions(fields::kDigits, 2));
  text.clear();
  Send({kEnter});
  fields::EditStringField(text);
  EXPECT_EQ(text, "");
  // SetUp has not run since the refusal above, so the count still includes that bell. An unchanged
  // 1 means that this Enter was accepted.
  EXPECT_EQ(headless::Bells(), 1);

  // The check justifies every segment into the value, also those behind the one it
  // refuses, and what it stored is what Help then leaves with.
  Define(Positions(fields::kDigits, 2) + "-" + Positions(fields::kBlankOrDigit, 2));
  FieldDescriptor.justification = fields::kRightJustified;
  // The segments are "1 " and "3 ". Right-justified they become " 1" and " 3"; the blank in the
  // first is refused, as its code is kDigits, yet the second has been stored in its new form too,
  // giving " 1 3".
  text = "1 3 ";
  Send({kEnter});
  headless::Stages({[] { Send({X(scan::kF1)}); }});
  fields::EditStringField(text);
  EXPECT_EQ(text, " 1 3");
  EXPECT_EQ(headless::Bells(), 2);
}

// A negative answer must return to the same edit with text and cursor intact, and a positive one
// must undo the edits in the variable.
TEST_F(FieldsTest, AbortAsksAndGivesBackTheSavedValue) {
  Define(Positions(fields::kPrintable, 5));
  std::string text = "abc";
  Send({{"xy"}, X(scan::kF10)});
  headless::Stages({[] {
            EXPECT_EQ(headless::Text(25, 1, 14), " Abort (Y/N)? ");
            // The n answers the question and editing goes on at position 3, where z makes the text
            // "xyz". The second F10 asks again.
            Send({{"n"}, {"z"}, X(scan::kF10)});
          },
          [] { Send({{"y"}}); }});
  fields::EditStringField(text);
  EXPECT_EQ(keys::LastCommand, keys::kAbort);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(Shown(5), "xyz  ");  // the screen keeps the edited text
}

// Leaving for Help and coming back counts as one edit, so a later abort must reach back to the
// value from before the first entry.
TEST_F(FieldsTest, AfterHelpTheFieldKeepsTheValueSavedBefore) {
  Define(Positions(fields::kPrintable, 5));
  std::string text = "abc";
  Send({{"x"}, X(scan::kF1)});
  fields::EditStringField(text);
  EXPECT_EQ(keys::LastCommand, keys::kHelp);
  EXPECT_EQ(text, "xbc");
  // Set on the way out through Help. The next field operation uses it to decide against a new
  // copy, and clears it.
  EXPECT_TRUE(fields::KeepSavedValue);

  // The second entry starts with "xbc" in the variable, but the saved copy is still "abc".
  // Aborting therefore undoes the edits of both entries.
  Send({{"y"}, X(scan::kF10), {"y"}});
  fields::EditStringField(text);
  EXPECT_FALSE(fields::KeepSavedValue);
  EXPECT_EQ(text, "abc");

  // Without Help in between, the value on entry is saved anew.
  text = "xbc";
  Send({X(scan::kF10), {"y"}});
  fields::EditStringField(text);
  EXPECT_EQ(text, "xbc");
}

// F2 switches row 25 between the help text and the function keys while the field stays in edit.
// The character typed at the end shows that the edit was not disturbed.
TEST_F(FieldsTest, RowTwentyFiveShowsTheHelpLineOrTheFunctionKeys) {
  Define(Positions(fields::kPrintable, 5), "Your name");
  std::string text;
  headless::Stages({[] {
            EXPECT_EQ(headless::Text(25, 1, 10), "Your name ");
            Send({X(scan::kF2)});
          },
          [] {
            EXPECT_EQ(headless::Text(25, 1, 8), " 1 Help ");
            Send({X(scan::kF2)});
          },
          [] {
            EXPECT_EQ(headless::Text(25, 1, 10), "Your name ");
            Send({{"@"}, kEnter});
          }});
  fields::EditStringField(text);
  EXPECT_EQ(text, "@");
}

TEST_F(FieldsTest, ACompactPictureIsExpanded) {
  // Three characters stand for 76 positions of code 0. The braces build the string from a list of
  // characters, so the final 0 is kept as the code. The template length is 0 to show that the
  // expansion sets it.
  FieldDescriptor = fields::FieldTemplate("", std::string{fields::kCompactPicture, 76, 0}, 0);
  FieldDescriptor.screenRow = 3;
  FieldDescriptor.screenColumn = 3;
  fields::FieldMode = fields::kDisplay;
  std::string text = "Hello";
  fields::EditStringField(text);
  EXPECT_EQ(FieldDescriptor.length, 76);
  // Reads 78 columns: 5 for the text and 73 blanks. The field itself covers columns 3 to 78 (3 +
  // 76 - 1), which the two colour checks below confirm at its edge.
  EXPECT_EQ(headless::Text(3, 3, 78), "Hello" + std::string(73, ' '));
  EXPECT_EQ(headless::Attr(3, 78), 0x19);
  EXPECT_EQ(headless::Attr(3, 79), 0x07);
}

TEST_F(FieldsTest, LiteralsAroundOneSegmentAreShownInPlace) {
  Define("(" + Positions(fields::kPrintable, 3) + ")");
  std::string text = "ab";
  Send({{"x"}});
  headless::Stages({[] {
    EXPECT_EQ(Shown(5), "(xb )");
    // The parenthesis takes position 1, so the first input position is 2. After one typed
    // character the cursor stands at 3.
    EXPECT_EQ(CursorPosition(), 3);
    Send({kEnter});
  }});
  fields::EditStringField(text);
  EXPECT_EQ(text, "xb");
  EXPECT_EQ(Shown(5), "(xb )");
}

TEST_F(FieldsTest, APictureWithoutInputPositionsIsPassedOver) {
  Define("--");
  std::string text = "abc";
  fields::EditStringField(text);  // with no keys in the script
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(Shown(2), "--");
}

// --- Choice and yes/no fields ---------------------------------------------------------------

TEST_F(FieldsTest, ChoiceIndexIsTakenModuloTheOptions) {
  Define("No\\Yes");
  // Define has set the length to 6, the size of the whole option list. A choice field needs the
  // width of its longest option instead.
  FieldDescriptor.length = 3;
  // Without a help text the field shows its default line about the space bar and arrows, which the
  // stage below expects.
  FieldDescriptor.helpText = "";
  int16_t index = 7;
  fields::FieldMode = fields::kDisplay;
  fields::EditChoiceField(index);
  // 7 modulo 2 options is 1. The reduced index is written back to the variable even in Display
  // mode.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Shown(3), "Yes");
  EXPECT_EQ(headless::Attr(kRow, kColumn), 0x19);

  fields::FieldMode = fields::kEdit;
  index = 7;
  headless::Stages({[] {
            EXPECT_EQ(Shown(3), "Yes");
            EXPECT_EQ(headless::Attr(kRow, kColumn), 0x70);
            EXPECT_EQ(CursorPosition(), 3);
            EXPECT_EQ(headless::Text(25, 1, 50),
                      " Press space bar, \u2191 or \u2193 to see the menu options. ");
            // Space moves on to the next option; from "Yes", the last one, it wraps round to "No".
            Send({{" "}});
          },
          [] {
            EXPECT_EQ(Shown(3), "No ");
            Send({kEnter});
          }});
  fields::EditChoiceField(index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
  EXPECT_EQ(headless::Attr(kRow, kColumn), 0x19);
}

// Covers moving, wrapping and leaving. Down from 2 of three options gives 0, Up from 0 gives 2,
// and an index of -1 with two options becomes 1. A confirmed abort is expected to leave the moved
// index, 2, in place, while F7 brings back the 1 from entry.
TEST_F(FieldsTest, ChoiceKeys) {
  const auto up = X(scan::kUp), down = X(scan::kDown);
  const struct {
    const char* name;
    const char* options;
    bool autoExit;
    int16_t index;
    // Rows with choiceAutoExit, and those that leave by an arrow or Esc, have no Enter at the end,
    // because the last key must itself leave the field.
    std::vector<Key> keys;
    int16_t result;
    uint8_t command;
  } kCases[] = {
      {"down wraps", "A\\B\\C", false, 2, {down, kEnter}, 0, keys::kNextField},
      {"up wraps", "A\\B\\C", false, 0, {up, kEnter}, 2, keys::kNextField},
      {"negative index", "No\\Yes", false, -1, {kEnter}, 1, keys::kNextField},
      {"space with auto-exit", "A\\B\\C", true, 0, {{" "}}, 1, keys::kChoiceChanged},
      {"up with auto-exit", "A\\B\\C", true, 0, {up}, 2, keys::kChoiceChanged},
      {"left", "A\\B\\C", false, 1, {X(scan::kLeft)}, 1, keys::kPreviousField},
      {"right", "A\\B\\C", false, 1, {X(scan::kRight)}, 1, keys::kNextField},
      {"esc", "A\\B\\C", false, 1, {down, kEsc}, 2, keys::kEscape},
      {"page down", "A\\B\\C", false, 1, {X(scan::kPgDn)}, 1, keys::kPageDown},
      {"restore", "A\\B\\C", false, 1, {down, X(scan::kF7), kEnter}, 1, keys::kNextField},
      {"abort keeps the index", "A\\B\\C", false, 1, {down, X(scan::kF10), {"y"}}, 2, keys::kAbort},
      {"abort answered no", "A\\B\\C", false, 1, {X(scan::kF10), {"n"}, down, kEnter}, 2, keys::kNextField},
      {"other characters", "A\\B\\C", false, 1, {{"x"}, kEnter}, 1, keys::kNextField},
      {"no backslash: F and T", "whatever", false, 0, {down, kEnter}, 1, keys::kNextField},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(c.options);
    FieldDescriptor.length = 3;
    FieldDescriptor.choiceAutoExit = c.autoExit ? 1 : 0;
    int16_t index = c.index;
    Send(c.keys);
    fields::EditChoiceField(index);
    EXPECT_EQ(index, c.result) << c.name;
    EXPECT_EQ(keys::LastCommand, c.command) << c.name;
  }
  // Checks what the last row of the table has left behind, so that row must stay last. Its picture
  // without a backslash was replaced in the descriptor itself, and index 1 then shows "T".
  EXPECT_EQ(FieldDescriptor.picture, "F\\T");
  EXPECT_EQ(Shown(3), "T  ");
}

TEST_F(FieldsTest, ChoiceHelpKeepsTheSavedIndexForTheNextEntry) {
  Define("A\\B\\C");
  FieldDescriptor.length = 1;
  int16_t index = 0;
  Send({X(scan::kDown), X(scan::kF1)});
  fields::EditChoiceField(index);
  EXPECT_EQ(keys::LastCommand, keys::kHelp);
  EXPECT_EQ(index, 1);
  // This entry starts at 1 and Down moves it to 2. F7 goes back to 0, as the copy from the first
  // entry is still held. Calling SetUp in between would clear KeepSavedValue and make 1 the saved
  // index.
  Send({X(scan::kDown), X(scan::kF7), kEnter});
  fields::EditChoiceField(index);
  EXPECT_EQ(index, 0);  // restored to the index from before Help
}

TEST_F(FieldsTest, YesNoField) {
  // An empty picture is enough, because the yes/no operation supplies its own options and sets the
  // length to 3, as the last check shows.
  Define("");
  uint8_t flag = 1;
  headless::Stages({[] {
    EXPECT_EQ(Shown(3), "Yes");
    Send({{" "}, kEnter});
  }});
  fields::EditYesNoField(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Shown(3), "No ");
  EXPECT_EQ(FieldDescriptor.length, 3);
}

}  // namespace
