// Integer, real and date fields, the number reader and the number format.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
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
using fields::FieldDescriptor;

// Runs the integer, real and date fields on a headless console and checks what they leave behind:
// the variable, the leaving command, the screen text, the message and the bells. Keys are queued
// before a field is called; steps that must look at the screen in the middle of an edit, or type
// after a refusal, go into Stages. The fields work through globals (FieldDescriptor, FieldMode,
// LastCommand, MessageText), so the fixture resets the shared state and Define builds a new
// descriptor before a field is edited. The formatter and the reader are tested first, without the
// fixture, because the fields' results rest on them.
class NumberFieldsTest : public ::testing::Test {
 protected:
  static constexpr int kRow = 7;
  static constexpr int kColumn = 21;

  // Also called from inside tests that loop over cases, so that one case's bells, message or mode
  // cannot leak into the next.
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    // Drops the image pointer and geometry another test may have left. The colour on the next line
    // has to follow, as this assignment would wipe it.
    images::CurrentForm = images::FormRecord{};
    images::CurrentForm.messageColour = images::ScreenSettings.messageColour;
    // Row 25 then keeps a refusal's message in keys::MessageText, as no help line
    // replaces it when the field is edited again.
    prompts::BottomLineState = prompts::kShowFunctionKeys;
    // Makes sure a command seen after the edit comes from that edit.
    keys::LastCommand = keys::kNone;
    fields::KeepSavedValue = false;
    fields::FieldMode = fields::kEdit;
  }

  // Needed before each edit, because the edit functions write to the descriptor: an integer edit
  // leaves kBothBounds and zero decimals, and a generated help text stays and is not built again.
  // It replaces the whole record, so decimals and bounds must be set after it.
  static void Define(int16_t length, std::string_view help = "") {
    FieldDescriptor = fields::FieldTemplate(help, "", length);
    FieldDescriptor.screenRow = kRow;
    FieldDescriptor.screenColumn = kColumn;
  }
  static std::string Shown(int length) { return headless::Text(kRow, kColumn, length); }
};

// --- The number format, the reader and the bounds ----------------------------------------------

TEST(FormatNumberTest, FixedPointRoundedAndRightAligned) {
  const struct {
    // Halves round away from zero: 12.5 gives 13, -12.5 gives -13. The rounding follows the
    // decimal digits, not the binary value: 2.675 is stored slightly below that, yet gives 2.68. A
    // result that rounds to zero loses its minus sign, as -0.004 does.
    double value;
    // A minimum, not a limit. Zero means no padding at all.
    int width;
    int decimals;
    // For 1.0E37 the text is a one and 37 zeros, although the nearest double is not exactly that
    // number; its binary expansion must not show.
    std::string text;
  } kCases[] = {
      {12, 5, 0, "   12"},
      {12, 5, 2, "12.00"},
      {123.4, 5, 2, "123.40"},  // wider when it does not fit
      {-5, 3, 0, " -5"},
      {-32767, 5, 0, "-32767"},
      {32767, 5, 0, "32767"},
      {0, 3, 0, "  0"},
      {66.666666, 6, 1, "  66.7"},
      {2.675, 6, 2, "  2.68"},
      {0.125, 4, 2, "0.13"},
      {12.5, 0, 0, "13"},
      {-12.5, 4, 0, " -13"},
      {9.999, 5, 2, "10.00"},
      {99.96, 4, 1, "100.0"},
      {-0.004, 5, 2, " 0.00"},
      {0.0001, 6, 3, " 0.000"},
      {1234567.891, 0, 2, "1234567.89"},
      {1.0E37, 0, 0, "1" + std::string(37, '0')},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fields::FormatNumber(c.value, c.width, c.decimals), c.text)
        << c.value << " in " << c.width << " with " << c.decimals;
  }
}

// ParseNumber deletes the character at which reading failed and starts again. "1.2.3" fails at the
// second point and is read as "1.23"; "1-2" loses its minus and becomes 12. A text that ends too
// early is 0 as a whole, so "1E" gives 0 and not 1.
TEST(ParseNumberTest, ReadsAroundWhatDoesNotBelong) {
  const struct {
    const char* text;
    double value;
    bool error;
  } kCases[] = {
      {"12", 12, false},
      {"   12", 12, false},
      {"- 5", -5, false},
      {"5-", 5, false},
      {"1-2", 12, false},
      {"1.2.3", 1.23, false},
      {"+7", 7, false},
      {"-.5", -0.5, false},
      {"1.", 1, false},
      {"2.5E3", 2500, false},
      {"1e-2", 0.01, false},
      {"", 0, false},
      {"     ", 0, false},
      {"-", 0, false},
      {".", 0, false},
      {"+ ", 0, false},
      {"1E", 0, false},
      {"ab", 0, false},
      {"1E999", 99, true},  // out of range: the value is left as it was
      {"1                             5", 1, false},  // read only to 30 characters
  };
  for (const auto& c : kCases) {
    // A value no good case expects, so a result that was never written stands out; the
    // out-of-range case relies on finding it unchanged.
    double value = 99;
    // Starts as the opposite of what is expected, so the call has to set the flag in both
    // directions.
    bool error = !c.error;
    fields::ParseNumber(c.text, value, error);
    EXPECT_EQ(error, c.error) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
  }
}

TEST_F(NumberFieldsTest, CheckBoundsComparesAtTenDigits) {
  // CheckBounds appends these texts as they stand. EditRealField normally builds them, so a direct
  // call has to supply them.
  fields::LowerBoundText = "<lower>";
  fields::UpperBoundText = "<upper>";
  const struct {
    uint8_t kind;
    double value;
    const char* message;  // empty: within the bounds
  } kCases[] = {
      {fields::kBothBounds, 1, ""},
      {fields::kBothBounds, 160, ""},
      {fields::kBothBounds, 160.0000000001, ""},
      {fields::kBothBounds, 160.000001, " Too Large --> <upper>"},
      {fields::kBothBounds, 0.9999999, " Too Small --> <lower>"},
      {fields::kLowerBound, 1000, ""},
      {fields::kLowerBound, 0, " Too Small --> <lower>"},
      {fields::kUpperBound, -1000, ""},
      {fields::kUpperBound, 161, " Too Large --> <upper>"},
  };
  for (const auto& c : kCases) {
    Define(5);
    FieldDescriptor.boundsKind = c.kind;
    // Both bounds are set for each kind, which shows that a one-sided kind ignores the other: 1000
    // passes kLowerBound despite the 160.
    FieldDescriptor.lowerBound = 1;
    FieldDescriptor.upperBound = 160;
    // CheckBounds leaves the message alone when the value passes, so an old one would remain.
    keys::MessageText = "";
    EXPECT_EQ(fields::CheckBounds(c.value), *c.message != '\0') << c.value;
    EXPECT_EQ(keys::MessageText.str(), c.message) << c.value;
  }
}

// --- Integer fields --------------------------------------------------------------------------

TEST_F(NumberFieldsTest, IntegerFieldShowsItsBoundsAndReplacesOnTheFirstKey) {
  prompts::BottomLineState = prompts::kShowHelpLine;
  Define(5);
  int16_t value = 123;
  headless::Stages({[] {
            EXPECT_EQ(Shown(5), "  123");
            EXPECT_EQ(headless::Attr(kRow, kColumn), 0x70);
            // Define gave no help text, so the field joins its two bound texts. The lower bound
            // takes six characters in a field of five because the format widens rather than cuts.
            EXPECT_EQ(headless::Text(25, 1, 42), "  Lower Bound: -32767  Upper Bound: 32767 ");
            headless::Type("4");
          },
          [] {
            // While being typed the number stands at the left; it moves to the right once the
            // field is left.
            EXPECT_EQ(Shown(5), "4    ");
            headless::Type("5\r");
          }});
  fields::EditIntegerField(value);
  EXPECT_EQ(value, 45);
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
  EXPECT_EQ(Shown(5), "   45");
  EXPECT_EQ(headless::Attr(kRow, kColumn), 0x19);
  // EditIntegerField passes kIntegerDecimals to EditRealField, which turns it into 0. The
  // descriptor therefore no longer says that the field was an integer one.
  EXPECT_EQ(FieldDescriptor.decimals, 0);
  EXPECT_EQ(FieldDescriptor.boundsKind, fields::kBothBounds);
}

TEST_F(NumberFieldsTest, OnlyTheFirstKeyAtTheFirstPositionReplacesTheNumber) {
  // The edited text keeps its leading blanks, "  123". Right moves to the second blank, so the 9
  // typed there gives " 9123". After Home the 6 overwrites just the 4 of "45", and an illegal key
  // does not use up the replacing first key.
  const struct {
    const char* name;
    std::function<void()> keys;
    int16_t value;
  } kCases[] = {
      {"typed at once", [] { headless::Type("45"); }, 45},
      {"typed again from the start", [] {
         headless::Type("45");
         headless::PressExtended(scan::kHome);
         headless::Type("6");
       }, 65},
      {"moved first", [] {
         headless::PressExtended(scan::kRight);
         headless::Type("9");
       }, 9123},
      {"an illegal key first", [] { headless::Type("x7"); }, 7},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(5);
    int16_t value = 123;
    c.keys();
    headless::Type("\r");
    fields::EditIntegerField(value);
    EXPECT_EQ(value, c.value) << c.name;
  }
}

TEST_F(NumberFieldsTest, IntegerLeftBlankStoresTheEmptyMarkerAndTheMarkerShowsBlank) {
  Define(5);
  int16_t value = 10;
  headless::PressExtended(scan::kF6);
  headless::Type("\r");
  fields::EditIntegerField(value);
  // Blank text is stored as the marker before any bounds check, so a blank field is accepted
  // whatever its bounds are.
  EXPECT_EQ(value, fields::kEmptyInteger);
  EXPECT_EQ(Shown(5), "     ");

  headless::Install();
  fields::FieldMode = fields::kDisplay;
  Define(5);
  // Equal to the integer marker, so the field shows blanks while the variable keeps its number.
  value = 32767;
  fields::EditIntegerField(value);
  EXPECT_EQ(Shown(5), "     ");
  EXPECT_EQ(headless::Attr(kRow, kColumn), 0x19);
  EXPECT_EQ(value, 32767);
}

TEST_F(NumberFieldsTest, IntegerRefusals) {
  const struct {
    const char* typed;
    uint8_t kind;
    // As the caller gives them. EditIntegerField first pulls them within plus and minus 32767 and
    // fills in a missing side, so 99999 is reported as 32767 and the 0 beside kLowerBound has no
    // effect.
    double lower, upper;
    const char* message;
    // The refused number itself: it is stored before the bounds are checked, and the field is then
    // drawn from it.
    const char* shownAgain;
  } kCases[] = {
      {"32768", fields::kNoBounds, 0, 0, " Too Large -->   Upper Bound:  32767", " 32768"},
      {"-32768", fields::kNoBounds, 0, 0, " Too Small -->   Lower Bound: -32767", "-32768"},
      {"99999", fields::kUpperBound, 0, 99999, " Too Large -->   Upper Bound:  32767", " 99999"},
      {"0", fields::kBothBounds, 1, 160, " Too Small -->   Lower Bound:      1", "     0"},
      {"161", fields::kLowerBound, 1, 0, "", "   161"},  // no upper bound but 32767
      {"200", fields::kBothBounds, 1, 160, " Too Large -->   Upper Bound:    160", "   200"},
      {"-40000", fields::kBothBounds, -99999, 50, " Too Small -->   Lower Bound: -32767", "-40000"},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(6);
    FieldDescriptor.boundsKind = c.kind;
    FieldDescriptor.lowerBound = c.lower;
    FieldDescriptor.upperBound = c.upper;
    int16_t value = 10;
    headless::Type(std::string(c.typed) + "\r");
    const bool refused = *c.message != '\0';
    // Reached only after a refusal; an accepted number ends the edit before this step.
    headless::Stages({[&] {
      EXPECT_EQ(keys::MessageText.str(), c.message) << c.typed;
      EXPECT_EQ(Shown(6), c.shownAgain) << c.typed;
      // 7 lies within the bounds of each refused case, and as the first key it replaces the
      // refused number.
      headless::Type("7\r");
    }});
    fields::EditIntegerField(value);
    EXPECT_EQ(value, refused ? 7 : 161) << c.typed;
    EXPECT_EQ(headless::Bells(), refused ? 1 : 0) << c.typed;
  }
}

// A lone sign is not blank text, so it becomes 0 and not the empty marker. Blanks inside the
// number are dropped, so "1 2" is 12.
TEST_F(NumberFieldsTest, SignsAndBlanksInAnInteger) {
  const struct {
    const char* typed;
    int16_t value;
    const char* shown;
  } kCases[] = {
      {"- 5", -5, "   -5"}, {"5-", 5, "    5"}, {"1 2", 12, "   12"}, {"+", 0, "    0"}, {"-", 0, "    0"},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(5);
    int16_t value = 99;
    headless::Type(std::string(c.typed) + "\r");
    fields::EditIntegerField(value);
    EXPECT_EQ(value, c.value) << '"' << c.typed << '"';
    EXPECT_EQ(Shown(5), c.shown) << '"' << c.typed << '"';
    EXPECT_EQ(headless::Bells(), 0);
  }
}

TEST_F(NumberFieldsTest, UpAndDownDoNotLeaveANumberField) {
  Define(5);
  int16_t value = 3;
  headless::Type("12");
  headless::PressExtended(scan::kUp);
  headless::PressExtended(scan::kDown);
  // Up and Down reopen the field with the typed text. Drawn from the variable again, it would show
  // 3.
  headless::Stages({[] {
    EXPECT_EQ(Shown(5), "   12");  // what was typed stays
    headless::Type("\r");
  }});
  fields::EditIntegerField(value);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
}

TEST_F(NumberFieldsTest, AbortAndHelpInAnIntegerField) {
  Define(5);
  int16_t value = 42;
  headless::Type("55");
  headless::PressExtended(scan::kF10);
  // Confirms the abort.
  headless::Type("y");
  fields::EditIntegerField(value);
  EXPECT_EQ(keys::LastCommand, keys::kAbort);
  // Abort puts back the value saved on entry, not the typed 55.
  EXPECT_EQ(value, 42);

  // Help leaves without a check; what was typed was never accepted.
  Define(5);
  headless::Type("55");
  headless::PressExtended(scan::kF1);
  fields::EditIntegerField(value);
  EXPECT_EQ(keys::LastCommand, keys::kHelp);
  EXPECT_EQ(value, 42);

  // A refused number beyond 16 bits does not reach the variable.
  Define(5);
  headless::Type("99999\r");
  // Pressed in a stage so that Help comes after the refusal, when the field already holds 99999.
  // EditIntegerField drops that number because it does not fit the variable.
  headless::Stages({[] { headless::PressExtended(scan::kF1); }});
  fields::EditIntegerField(value);
  EXPECT_EQ(keys::LastCommand, keys::kHelp);
  EXPECT_EQ(value, 42);

  // A refused number that fits is kept for the field's next entry.
  Define(5);
  FieldDescriptor.boundsKind = fields::kBothBounds;
  FieldDescriptor.lowerBound = 1;
  FieldDescriptor.upperBound = 160;
  headless::Type("200\r");
  headless::Stages({[] { headless::PressExtended(scan::kF1); }});
  fields::EditIntegerField(value);
  // A caller must expect a number outside the bounds after kHelp: 200 was refused against 160 but
  // is still written back.
  EXPECT_EQ(value, 200);
}

// --- Real fields -------------------------------------------------------------------------------

TEST_F(NumberFieldsTest, RealTooWideForItsDecimalsKeepsTheLeadingDigits) {
  // Five positions with two decimals leave two digits before the point. 123.4 is formatted as
  // "123.40" with its point one place too far right, so the first 5 - 2 - 1 = 2 characters are
  // read back as 12 and offered for correction.
  Define(5);
  FieldDescriptor.decimals = 2;
  double value = fields::kEmptyReal;
  headless::Stages({[] {
            EXPECT_EQ(Shown(5), "     ");
            headless::Type("123.4\r");
          },
          [] {
            EXPECT_EQ(keys::MessageText.str(), "  Decimal Places: 2");
            EXPECT_EQ(Shown(5), "12.00");
            // Enter alone accepts the shortened number, as "12.00" now fits.
            headless::Type("\r");
          }});
  fields::EditRealField(value);
  EXPECT_DOUBLE_EQ(value, 12);
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
  EXPECT_EQ(headless::Bells(), 1);
  EXPECT_EQ(Shown(5), "12.00");
  // No bounds are set, so the generated help holds the decimals text alone, the same text the
  // refusal shows.
  EXPECT_EQ(FieldDescriptor.helpText, "  Decimal Places: 2");
}

TEST_F(NumberFieldsTest, RealHelpLineAndBounds) {
  prompts::BottomLineState = prompts::kShowHelpLine;
  Define(6);
  FieldDescriptor.decimals = 1;
  FieldDescriptor.boundsKind = fields::kBothBounds;
  FieldDescriptor.lowerBound = 0;
  FieldDescriptor.upperBound = 100;
  double value = 50;
  headless::Stages({[] {
            EXPECT_EQ(headless::Text(25, 1, 62),
                      "  Lower Bound:    0.0  Upper Bound:  100.0  Decimal Places: 1 ");
            EXPECT_EQ(Shown(6), "  50.0");
            // Switched before the refusal, or the help line would take the message's place when
            // the field is edited again.
            prompts::BottomLineState = prompts::kShowFunctionKeys;
            headless::Type("100.04\r");
          },
          [] {
            // Refused, and shown again in the field's format, which reads as 100.
            EXPECT_EQ(keys::MessageText.str(), " Too Large -->   Upper Bound:  100.0");
            EXPECT_EQ(Shown(6), " 100.0");
            headless::Type("\r");
          }});
  fields::EditRealField(value);
  // This is the redrawn text read back. The check itself does not round to the field's decimals:
  // 100.04 was compared as typed, which is why it was too large.
  EXPECT_DOUBLE_EQ(value, 100);
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
  EXPECT_EQ(headless::Bells(), 1);
}

TEST_F(NumberFieldsTest, RealDisplay) {
  fields::FieldMode = fields::kDisplay;
  const struct {
    double value;
    int16_t length;
    int16_t decimals;
    const char* shown;
  } kCases[] = {
      {fields::kEmptyReal, 6, 1, "      "},
      {66.666666, 6, 1, "  66.7"},
      {100, 6, 1, " 100.0"},
      {32767, 7, 1, "32767.0"},  // the empty marker only of integer fields
      {123.45, 5, 2, "123.4"},   // too wide: cut to the field
      {-3.25, 6, 2, " -3.25"},
  };
  for (const auto& c : kCases) {
    // Install and not SetUp, which would put FieldMode back to kEdit and leave the field waiting
    // for keys.
    headless::Install();
    Define(c.length);
    FieldDescriptor.decimals = c.decimals;
    double value = c.value;
    fields::EditRealField(value);
    EXPECT_EQ(Shown(static_cast<int>(std::string(c.shown).size())), c.shown) << c.value;
    // Exact comparison is right here: in Display mode the field returns before anything is written
    // to the value.
    EXPECT_EQ(value, c.value);
  }
}

// --- Date fields -------------------------------------------------------------------------------

TEST_F(NumberFieldsTest, CalendarCheck) {
  const struct {
    // Month, day and year without the slashes. Each pair is read as a number, so "1 1 88" is
    // January 1, while a blank pair counts as 0 and is refused. For February, 88 divides by 4 and
    // allows 29 days; 89 allows 28.
    const char* date;
    bool valid;
  } kCases[] = {
      {"022988", true},  {"022989", false}, {"023088", false}, {"023089", false},
      {"043188", false}, {"043088", true},  {"013188", true},  {"013288", false},
      {"010100", false}, {"000188", false}, {"130188", false}, {"010088", false},
      {"123199", true},  {"022800", false}, {"1 1 88", true},  {"", true},
      {"    88", false}, {"0101  ", false},
  };
  for (const auto& c : kCases) {
    SetUp();
    Define(8);
    std::string text = c.date;
    headless::Type("\r");
    headless::Stages({[&] {
      EXPECT_EQ(keys::MessageText.str(), " Invalid Date !") << c.date;
      // Help leaves without a check; any checked command would be refused again and the edit would
      // not end.
      headless::PressExtended(scan::kF1);
    }});
    fields::EditDateField(text);
    EXPECT_EQ(keys::LastCommand, c.valid ? keys::kNextField : keys::kHelp) << c.date;
    EXPECT_EQ(headless::Bells(), c.valid ? 0 : 1) << c.date;
  }
}

TEST_F(NumberFieldsTest, DateFieldEditing) {
  prompts::BottomLineState = prompts::kShowHelpLine;
  Define(8);
  std::string text = "010288";
  headless::Stages({[] {
            EXPECT_EQ(Shown(8), "01/02/88");
            EXPECT_EQ(headless::Text(25, 1, 15), "Month/Day/Year ");
            // Blanks the first month digit and leaves the second in place.
            headless::PressExtended(scan::kDel);
            headless::PressExtended(scan::kRight);
            headless::PressExtended(scan::kRight);  // the month is left as " 1"
            headless::PressExtended(scan::kUp);
            headless::PressExtended(scan::kDown);
          },
          [] {
            EXPECT_EQ(Shown(8), " 1/02/88");
            headless::Type("\r");
          }});
  fields::EditDateField(text);
  // The text is kept as typed, without slashes and with the blank not turned into a zero.
  EXPECT_EQ(text, " 10288");
  EXPECT_EQ(keys::LastCommand, keys::kNextField);
  EXPECT_EQ(FieldDescriptor.padCharacter, fields::kNone);

  // Cleared, it is no date at all.
  Define(8);
  headless::PressExtended(scan::kF6);
  headless::Type("\r");
  fields::EditDateField(text);
  // Empty text skips the calendar check; the slashes still shown belong to the picture, not to the
  // text.
  EXPECT_EQ(text, "");
  EXPECT_EQ(Shown(8), "  /  /  ");

  // Abort gives back the saved date.
  Define(8);
  text = "123188";
  headless::Type("0101");
  headless::PressExtended(scan::kF10);
  headless::Type("y");
  fields::EditDateField(text);
  EXPECT_EQ(text, "123188");
  EXPECT_EQ(keys::LastCommand, keys::kAbort);
}

// --- Display mode into a stored image ------------------------------------------------------

TEST_F(NumberFieldsTest, DisplayModeWritesEveryKindIntoTheStoredImage) {
  // Static because CurrentForm still points at these cells when the test has ended, until the next
  // SetUp clears it.
  static images::StoredImage<40, 6> image;
  images::ComposeImage(image.cells(), 40, 6, {}, 0x1E);
  images::FormRecord& form = images::CurrentForm;
  form.image = image.cells();
  form.width = 40;
  form.height = form.totalRows = 6;
  form.top = 3;
  form.left = 21;
  fields::FieldMode = fields::kDisplay;
  // Sends the output to the image cells instead of the screen.
  images::OutputTarget = images::kToImage;

  // Field n on image row n + 1 at column offset 5.
  auto place = [&](int row, std::string_view picture, int16_t length) {
    FieldDescriptor = fields::FieldTemplate("", picture, length);
    FieldDescriptor.screenRow = static_cast<int16_t>(images::FieldScreenRow(1, row));
    FieldDescriptor.screenColumn = static_cast<int16_t>(form.left + 5);
    // Has to name the same row as screenRow above, as this offset says where in the image the
    // field is written.
    images::FieldImageOffset = images::ImageRowOffset(row);
  };
  std::string date = "010288";
  place(2, "", 8);
  fields::EditDateField(date);
  int16_t count = 32767;
  place(3, "", 3);
  fields::EditIntegerField(count);
  int16_t other = -12;
  place(4, "", 4);
  fields::EditIntegerField(other);
  double percent = 66.666666;
  place(5, "", 5);
  FieldDescriptor.decimals = 1;
  fields::EditRealField(percent);
  std::string name = "Ann";
  place(6, std::string(6, fields::kPrintable), 6);
  fields::EditStringField(name);
  uint8_t yes = 1;
  // Row 1 comes last, which is fine because place sets the position anew for each field.
  place(1, "", 3);
  fields::EditYesNoField(yes);
  // The target is global and would otherwise still be the image after this test.
  images::ResetOutputTarget();

  auto imageText = [&](int row, int column, int length) {
    std::string s;
    // A cell is a character byte followed by its attribute byte. Row 2, column 6 is cell 45, so
    // its character is at 90 and its attribute at 91.
    for (int k = 0; k < length; ++k) s += static_cast<char>(image.cells()[((row - 1) * 40 + column - 1 + k) * 2]);
    return s;
  };
  auto imageAttr = [&](int row, int column) { return image.cells()[((row - 1) * 40 + column - 1) * 2 + 1]; };
  // These texts begin one column before the field and run past its end, to show that the
  // neighbouring cells stay blank.
  EXPECT_EQ(imageText(1, 5, 5), " Yes ");
  EXPECT_EQ(imageText(2, 5, 10), " 01/02/88 ");
  EXPECT_EQ(imageText(3, 5, 5), "     ");
  EXPECT_EQ(imageText(4, 5, 6), "  -12 ");
  EXPECT_EQ(imageText(5, 5, 7), "  66.7 ");
  EXPECT_EQ(imageText(6, 5, 8), " Ann    ");
  // The date fills columns 6 to 13 in the field colour; columns 5 and 14 keep the attribute the
  // image was composed with.
  EXPECT_EQ(imageAttr(2, 5), 0x1E);
  EXPECT_EQ(imageAttr(2, 6), 0x19);
  EXPECT_EQ(imageAttr(2, 13), 0x19);
  EXPECT_EQ(imageAttr(2, 14), 0x1E);
  // Nothing went onto the screen.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(headless::Row(row), std::string(80, ' ')) << row;
}

}  // namespace
