// The exam setup form on the headless console, with the pools filled in memory: what the
// student sees at every key wait, and the request setup hands on.
#include "exam/setup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "exam/state.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screentext_testing.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"
#include "storage/pools.h"

namespace {

using screentext::Trimmed;

namespace scan = console::scan;
using exam::ExamState;
constexpr int16_t kNone = fields::kEmptyInteger;

// One key: text typed key by key, or one extended key.
struct Key {
  std::string typed;
  uint8_t scan = 0;
};
Key X(uint8_t s) { return Key{"", s}; }
const Key kEnter{"\r"};
const Key kEsc{"\x1b"};
const Key kSpace{" "};
const Key kF1 = X(scan::kF1);
const Key kF9 = X(scan::kF9);
const Key kF10 = X(scan::kF10);
const Key kClearField = X(scan::kF6);
using Step = std::vector<Key>;

// A count typed into a number field and left with Enter.
Step Enter(const std::string& typed) { return {Key{typed}, kEnter}; }

// The help lines.
const std::string kTimedHelp =
    "Press Space Bar then <Enter> to decide                          (F1 Help Menu)";
const std::string kCountHelp = std::string(64, ' ') + "(F1 Help Menu)";
const std::string kCategoryHelp =
    "How many questions would you like the computer to pick?         (F1 Help Menu)";
const std::string kReadyHelp =
    "You can start taking the exam by selecting -------------->> (F1 Help Menu)";

// What stands on the pop-up line, framed, when each pop-up is up.
const std::string kInvalidEntry = "Invalid Entry   *** Press any key to continue **";
const std::string kTooMany = "Maximum of 160 questions allowed    *** Press any key to continue ***";
const std::string kCannotStart = "Cannot start exam   *** Press any key to continue ***";

// The screen rows and columns of the edited fields: field 1, field 2, then category k on
// row 10 + k.
int FieldRow(int field) { return field == 1 ? 6 : field == 2 ? 7 : 8 + field; }
int FieldColumn(int field) { return field == 1 ? 55 : field == 2 ? 45 : 57; }

// The screen at one key wait, and what it was waiting for.
struct Wait {
  std::string what;  // "field N", "menu", "abort?", or the pop-up's text
  std::array<uint8_t, console::kVideoBytes> video;
  std::string screen;

  // Characters of the screen as they stood, CP437 (plain ASCII for numbers).
  std::string Chars(int row, int column, int length) const {
    std::string s;
    for (int k = column; k < column + length; ++k) s += static_cast<char>(video[console::CellOffset(row, k)]);
    return s;
  }
  uint8_t Attr(int row, int column) const { return video[console::CellOffset(row, column) + 1]; }
  std::string Field(int field) const { return Chars(FieldRow(field), FieldColumn(field), 3); }
  std::string Picked() const { return Chars(21, 57, 3); }
  std::string Remaining() const { return Chars(22, 57, 3); }
  std::string HelpLine() const {
    std::string s = Chars(25, 1, 80);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

// What the screen is waiting for: the field shown in the input-field colour, the help
// menu, the abort question, or a pop-up.
std::string Describe() {
  if (headless::Text(23, 1, 1) == "┌" && headless::Attr(24, 2) == 0x4E) {
    return Trimmed(headless::Text(24, 2, 78));
  }
  if (headless::Text(10, 29, 1) == "┌" && headless::Attr(10, 29) == 0x1E) return "menu";
  if (headless::Text(25, 1, 14) == " Abort (Y/N)? ") return "abort?";
  for (int field = 1; field <= 10; ++field) {
    if (headless::Attr(FieldRow(field), FieldColumn(field)) == images::ScreenSettings.inputFieldColour) {
      return "field " + std::to_string(field);
    }
  }
  return "?";
}

void SetPool(pools::CategoryPools& pool, std::array<int16_t, 8> counts) {
  pool = pools::CategoryPools{};
  for (int k = 1; k <= pools::kCategories; ++k) {
    pool.Counts[k] = counts[k - 1];
    const int n = counts[k - 1] == kNone ? 0 : counts[k - 1];
    for (int place = 1; place <= n; ++place) {
      pool.Numbers[k][place] = static_cast<int16_t>(pools::CategoryRanges[k].first + place - 1);
    }
  }
}

// Invariant 1 of a request that setup hands on to picking.
void ExpectCompleteRequest() {
  int sum = 0;
  for (int k = 1; k <= pools::kCategories; ++k) {
    const int16_t r = ExamState.Requested[k];
    if (r == kNone) continue;
    EXPECT_GT(r, 0) << "category " << k;
    EXPECT_LE(r, exam::SelectedPool().Counts[k]) << "category " << k;
    sum += r;
  }
  EXPECT_GE(ExamState.QuestionCount, 1);
  EXPECT_LE(ExamState.QuestionCount, exam::kMaxQuestions);
  EXPECT_EQ(ExamState.QuestionCount, sum);
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    prompts::BottomLineState = prompts::kShowHelpLine;
    keys::LastCommand = keys::kNone;
    fields::KeepSavedValue = false;
    pools::InitCategoryRanges();
    SetPool(pools::BankPool, {40, kNone, 12, 25, kNone, 50, 8, 11});
    SetPool(pools::MissedPool, {});
    pools::MissedPoolTotal = 0;
    ExamState.ExamTitle = exam::kBankExamTitle;
    ExamState.ExamAborted = false;
  }

  // Runs setup; at each key wait records the screen and sends the next step's keys.
  // Every step must be used, and setup must end on the last one.
  void Run(std::vector<Step> steps) {
    waits.clear();
    size_t next = 0;
    headless::OnIdle([&] {
      Wait w{Describe(), {}, headless::Screen()};
      std::memcpy(w.video.data(), console::VideoMemory, console::kVideoBytes);
      waits.push_back(w);
      if (next == steps.size()) return;
      for (const Key& k : steps[next]) {
        if (k.scan != 0) headless::PressExtended(k.scan);
        else headless::Type(k.typed);
      }
      ++next;
    });
    ASSERT_NO_THROW(setup::RunExamSetup());
    EXPECT_EQ(next, steps.size()) << "setup ended before the script";
    EXPECT_EQ(headless::PendingKeys(), 0u) << "setup ended before the script";
    headless::OnIdle(nullptr);
  }

  std::vector<std::string> Whats() const {
    std::vector<std::string> out;
    for (const Wait& w : waits) out.push_back(w.what);
    return out;
  }

  std::vector<Wait> waits;
};

// Leaving with F10, confirmed.
const Step kAbort = {kF10};
const Step kYes = {Key{"y"}};
const Step kAnyKey = {Key{"x"}};

const std::string kFirstScreen = R"(
                        ┌───────────────────────────┐
                        │    Basic Science Exam     │
                        └───────────────────────────┘

           Do you want to be timed (45 sec/question)? No
           How many questions in your exam?
          ┌──────────────────────────────────────────────────────────┐
          │     Category            # Questions   Computer Picked    │
          │     ------------------  -----------   ---------------    │
          │     Behavioral Science       40                          │
          │     Pharmacology                                         │
          │     Microbiology             12                          │
          │     Physiology               25                          │
          │     Biochemistry                                         │
          │     Pathology                50                          │
          │     Anatomy                   8                          │
          │     FMGEMS TEST              11                          │
          │     Total Pool Questions    146                          │
          └──────────────────────────────────────────────────────────┘
                                      Questions Picked:
                                   Questions Remaining:


Press Space Bar then <Enter> to decide                          (F1 Help Menu))";

TEST_F(SetupTest, FormAsFirstShown) {
  Run({kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "abort?"}));
  const Wait& w = waits[0];
  EXPECT_EQ(w.screen, kFirstScreen);
  EXPECT_TRUE(headless::WasPresented(25, 1, " Working "));  // while the form was filled

  // Cleared in yellow on black, the pop-up rows too.
  EXPECT_EQ(w.Attr(1, 1), 0x0E);
  EXPECT_EQ(w.Attr(24, 40), 0x0E);
  EXPECT_EQ(w.Attr(2, 25), 0x0E);
  EXPECT_EQ(w.Attr(3, 28), 0x0E);  // the title
  // The column heads, the category names and the pool counts.
  EXPECT_EQ(w.Attr(9, 36), 0x0E);
  for (int k = 37; k <= 47; ++k) EXPECT_EQ(w.Attr(9, k), 0x0C) << k;
  for (int k = 48; k <= 50; ++k) EXPECT_EQ(w.Attr(9, k), 0x0E) << k;
  for (int k = 51; k <= 65; ++k) EXPECT_EQ(w.Attr(9, k), 0x0A) << k;
  EXPECT_EQ(w.Attr(9, 66), 0x0E);
  for (int k = 17; k <= 34; ++k) EXPECT_EQ(w.Attr(11, k), 0x0B) << k;
  EXPECT_EQ(w.Attr(11, 35), 0x0E);
  for (int k = 17; k <= 27; ++k) EXPECT_EQ(w.Attr(18, k), 0x0B) << k;  // FMGEMS TEST
  EXPECT_EQ(w.Attr(18, 28), 0x0E);
  EXPECT_EQ(w.Attr(11, 42), 0x0C);
  EXPECT_EQ(w.Attr(12, 42), 0x0C);  // empty, in its colour
  EXPECT_EQ(w.Attr(11, 57), 0x0A);  // Computer Picked, empty
  EXPECT_EQ(w.Attr(19, 41), 0x0E);  // the pool total
  // "Questions Picked" green but its colon; both counts in their colours.
  for (int k = 39; k <= 54; ++k) EXPECT_EQ(w.Attr(21, k), 0x0A) << k;
  EXPECT_EQ(w.Attr(21, 55), 0x0E);
  EXPECT_EQ(w.Attr(21, 57), 0x0A);
  EXPECT_EQ(w.Attr(22, 57), 0x0E);
  // Field 1 edited in the input-field colour, the cursor on its last column; the help
  // line in the message colour.
  for (int k = 55; k <= 57; ++k) EXPECT_EQ(w.Attr(6, k), images::ScreenSettings.inputFieldColour) << k;
  EXPECT_EQ(w.Attr(6, 58), 0x0E);
  EXPECT_EQ(w.Attr(7, 45), 0x0E);  // field 2 in its display colour
  EXPECT_EQ(w.Attr(25, 1), images::ScreenSettings.messageColour);

  EXPECT_TRUE(ExamState.ExamAborted);
}

TEST_F(SetupTest, MissedExamShowsItsTitleTotalAndPool) {
  ExamState.ExamTitle = exam::kMissedExamTitle;
  SetPool(pools::MissedPool, {3, kNone, kNone, 2, kNone, kNone, kNone, 15});
  pools::MissedPoolTotal = 20;
  ExamState.BankTotal = 999;  // left as it is by a missed exam
  Run({kAbort, kYes});
  const Wait& w = waits[0];
  EXPECT_EQ(w.Chars(3, 27, 25), "Missed Basic Science Exam");
  EXPECT_EQ(w.Chars(19, 39, 5), "   20");
  EXPECT_EQ(w.Chars(11, 41, 3), "  3");
  EXPECT_EQ(w.Chars(12, 41, 3), "   ");
  EXPECT_EQ(w.Chars(18, 41, 3), " 15");
  EXPECT_EQ(ExamState.BankTotal, 999);
}

TEST_F(SetupTest, QuestionCountUpTo160) {
  Run({{kEnter},
       Enter("161"), kAnyKey,  // refused: the field is empty again
       Enter("160"),           // accepted: on to the first category
       {kF9},
       Enter("161"), kAnyKey,  // refused: 160 is back
       kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", kTooMany, "field 2", "field 3",
                                               "field 2", kTooMany, "field 2", "abort?"}));
  EXPECT_EQ(waits[3].Field(2), "   ");
  EXPECT_EQ(waits[3].HelpLine(), kCountHelp);
  EXPECT_EQ(waits[4].Field(2), "160");
  EXPECT_EQ(waits[4].Picked(), "  0");
  EXPECT_EQ(waits[4].Remaining(), "160");
  EXPECT_EQ(waits[4].HelpLine(), kCategoryHelp);
  EXPECT_EQ(waits[7].Field(2), "160");
  // The pop-up stands over rows 23 to 25 of the form, framed.
  EXPECT_EQ(waits[6].screen.substr(waits[6].screen.find("Questions Remaining")),
            "Questions Remaining: 160\n"
            "┌──────────────────────────────────────────────────────────────────────────────┐\n"
            "│    Maximum of 160 questions allowed    *** Press any key to continue ***     │\n"
            "└──────────────────────────────────────────────────────────────────────────────┘");
  EXPECT_EQ(waits[6].Attr(23, 1), 0x1E);
  EXPECT_EQ(waits[6].Attr(24, 1), 0x1E);
  EXPECT_EQ(waits[6].Attr(24, 2), 0x4E);
  EXPECT_EQ(waits[6].Attr(24, 79), 0x4E);
  EXPECT_EQ(waits[6].Attr(24, 80), 0x1E);
  EXPECT_EQ(ExamState.QuestionCount, 160);
}

TEST_F(SetupTest, BlankZeroOrNegativeCountRefusedSilently) {
  // Previous field leaves for field 1 only while nothing has been picked.
  Run({{kEnter},
       Enter("0"),            // stays, no pop-up
       {Key{"-5"}, kF9},      // to field 1
       {kEnter}, Enter("20"),  // accepted
       {kF9},                  // from category 1 back to field 2
       {Key{"0"}, kF9},        // refused, and stays now
       kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "field 2", "field 1", "field 2",
                                               "field 3", "field 2", "field 2", "abort?"}));
  EXPECT_EQ(waits[2].Field(2), "   ");
  EXPECT_EQ(waits[3].Field(2), "   ");
  EXPECT_EQ(waits[7].Field(2), " 20");
  EXPECT_EQ(headless::Sleeps().size(), 0u) << "no message, no beep";
}

TEST_F(SetupTest, RefusedCountGoesToTheHelpMenuOnlyWhileNoCountStands) {
  // F1 leaves a number field with its value unchanged; Esc keeps what was typed, unchecked.
  Run({{kEnter},
       {Key{"0"}, kF1},  // no count yet: the help menu
       {Key{"e"}},
       Enter("20"),
       {kF9},
       {Key{"0"}, kEsc},  // 0 stands in the field, unchecked
       {kF1},             // refused: 20 is back, and the form stays on the field
       kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "menu", "field 2", "field 3",
                                               "field 2", "field 2", "field 2", "abort?"}));
  EXPECT_EQ(waits[3].Field(2), "   ");
  EXPECT_EQ(waits[6].Field(2), "  0");
  EXPECT_EQ(waits[7].Field(2), " 20");
  EXPECT_EQ(waits[7].Remaining(), " 20");
  EXPECT_EQ(headless::Sleeps().size(), 0u) << "no message, no beep";
}

TEST_F(SetupTest, LoweringCountBelowPickedIsRefusedRaisingItAddsToRemaining) {
  Run({{kEnter}, Enter("50"),
       Enter("30"),  // category 1; category 2 has no questions, on to category 3
       {kF9}, {kF9},
       Enter("20"), kAnyKey,  // below the 30 picked
       Enter("60"),
       kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "field 3", "field 5", "field 3",
                                               "field 2", kInvalidEntry, "field 2", "field 3",
                                               "abort?"}));
  EXPECT_EQ(waits[3].Picked(), " 30");
  EXPECT_EQ(waits[3].Remaining(), " 20");
  EXPECT_EQ(waits[7].Field(2), " 50");
  EXPECT_EQ(waits[7].Remaining(), " 20");
  EXPECT_EQ(waits[8].Picked(), " 30");
  EXPECT_EQ(waits[8].Remaining(), " 30");
}

TEST_F(SetupTest, MissedExamCountOverItsPool) {
  ExamState.ExamTitle = exam::kMissedExamTitle;
  SetPool(pools::MissedPool, {5, kNone, 15, kNone, kNone, kNone, kNone, kNone});
  pools::MissedPoolTotal = 20;
  Run({{kEnter},
       Enter("170"), kAnyKey, kAnyKey,  // both pop-ups, too many first
       Enter("21"), kAnyKey,            // over the pool only
       Enter("20"),
       kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", kTooMany, kInvalidEntry, "field 2",
                                               kInvalidEntry, "field 2", "field 3", "abort?"}));
  EXPECT_EQ(waits[4].Field(2), "   ");
  EXPECT_EQ(waits[7].Remaining(), " 20");
}

TEST_F(SetupTest, CategoryCounts) {
  // Question count 20, category 1 holds 10 of them; then this is typed into category 3,
  // whose pool holds 12.
  const struct {
    const char* typed;
    bool refused;
    const char* shown;  // in category 3 afterwards
    const char* picked;
  } kCases[] = {
      {"13", true, "   ", " 10"},   // over its pool
      {"11", true, "   ", " 10"},   // picked would pass the question count
      {"-1", true, "   ", " 10"},
      {"10", false, " 10", " 20"},
      {"0", false, "   ", " 10"},   // not requested
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    SetUp();
    std::vector<Step> steps = {{kEnter}, Enter("20"), Enter("10"), Enter(c.typed)};
    if (c.refused) steps.push_back(kAnyKey);
    steps.push_back(kAbort);
    steps.push_back(kYes);
    Run(steps);
    std::vector<std::string> expected = {"field 1", "field 2", "field 3", "field 5"};
    if (c.refused) expected.insert(expected.end(), {kInvalidEntry, "field 5"});
    else expected.push_back("field 6");
    expected.push_back("abort?");
    ASSERT_EQ(Whats(), expected);
    const Wait& after = waits[waits.size() - 2];
    EXPECT_EQ(after.Field(5), c.shown);
    EXPECT_EQ(after.Picked(), c.picked);
  }
}

TEST_F(SetupTest, ErasedCategoryLeavesPicked) {
  Run({{kEnter}, Enter("30"), Enter("10"), Enter("12"),
       {kF9}, {kF9},                 // back to category 1
       {kClearField, kEnter},        // erased
       kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "field 3", "field 5", "field 6",
                                               "field 5", "field 3", "field 5", "abort?"}));
  EXPECT_EQ(waits[6].Picked(), " 22");
  EXPECT_EQ(waits[7].Field(3), "   ");
  EXPECT_EQ(waits[7].Picked(), " 12");
  EXPECT_EQ(waits[7].Remaining(), " 18");
  EXPECT_EQ(ExamState.Requested[1], kNone);
}

TEST_F(SetupTest, NextFieldStaysOnTheLastCategoryWithQuestions) {
  // The last category with questions: FMGEMS Test (field 10), or Pathology (field 8).
  const struct {
    std::array<int16_t, 8> counts;
    int last;
  } kCases[] = {
      {{kNone, kNone, kNone, kNone, kNone, kNone, kNone, 11}, 10},
      {{40, kNone, 12, kNone, kNone, 50, kNone, kNone}, 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.last);
    SetUp();
    SetPool(pools::BankPool, c.counts);
    std::vector<Step> steps = {{kEnter}, Enter("20")};
    std::vector<std::string> expected = {"field 1", "field 2"};
    for (int k = 1; k <= pools::kCategories; ++k) {
      if (c.counts[k - 1] == kNone) continue;
      steps.push_back({kEnter});
      expected.push_back("field " + std::to_string(k + 2));
    }
    steps.push_back(Enter("5"));
    expected.push_back("field " + std::to_string(c.last));
    expected.push_back("field " + std::to_string(c.last));
    steps.push_back(kAbort);
    steps.push_back(kYes);
    expected.push_back("abort?");
    Run(steps);
    ASSERT_EQ(Whats(), expected);
    EXPECT_EQ(waits[waits.size() - 2].Field(c.last), "  5");
    EXPECT_EQ(waits[waits.size() - 2].Picked(), "  5");
  }
}

TEST_F(SetupTest, CannotStartUntilRemainingIsZero) {
  Run({{kF1}, {Key{"s"}}, kAnyKey,  // nothing entered yet
       {kEnter}, Enter("10"), Enter("5"),
       {kF1}, {Key{"S"}}, kAnyKey,  // 5 remaining
       {kF1}, {Key{"r"}}});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "menu", kCannotStart, "field 1", "field 2",
                                               "field 3", "field 5", "menu", kCannotStart, "field 5",
                                               "menu"}));
  // The form is back after the pop-up, with the help line of the field.
  EXPECT_EQ(waits[3].screen, kFirstScreen);
  EXPECT_EQ(waits[9].Picked(), "  5");
  EXPECT_EQ(waits[9].Remaining(), "  5");
  EXPECT_EQ(waits[9].HelpLine(), kCategoryHelp);
  EXPECT_TRUE(ExamState.ExamAborted);
}

TEST_F(SetupTest, NoCategoryWithQuestions) {
  SetPool(pools::BankPool, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone});
  Run({{kEnter}, Enter("10"),
       {kEnter},                      // no category to go to
       {kF1}, {Key{"S"}}, kAnyKey,
       {kF1}, {Key{"R"}}});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "field 2", "field 2", "menu",
                                               kCannotStart, "field 2", "menu"}));
  EXPECT_EQ(waits[2].Chars(19, 39, 5), "    0");
  EXPECT_EQ(ExamState.BankTotal, 0);
  EXPECT_TRUE(ExamState.ExamAborted);

  SetUp();
  SetPool(pools::BankPool, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone});
  Run({{kEnter}, Enter("10"), kAbort, kYes});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "field 2", "abort?"}));
  EXPECT_TRUE(ExamState.ExamAborted);
}

TEST_F(SetupTest, HelpMenu) {
  const Step kComplete[] = {{kSpace, kEnter}, Enter("20"), Enter("10"), Enter("10")};
  // E and Esc come back to the same field on the form as it was; R abandons; S starts.
  Run({kComplete[0], kComplete[1], kComplete[2], kComplete[3],
       {kF1}, {Key{"e"}}, {kF1}, {kEsc}, {kF1}, {Key{"s"}}});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "field 3", "field 5", "field 6",
                                               "menu", "field 6", "menu", "field 6", "menu"}));
  EXPECT_EQ(waits[4].HelpLine(), kReadyHelp);
  EXPECT_EQ(waits[6].screen, waits[4].screen);
  EXPECT_EQ(waits[8].screen, waits[4].screen);
  EXPECT_FALSE(ExamState.ExamAborted);
  EXPECT_TRUE(ExamState.Timed);
  EXPECT_EQ(ExamState.QuestionCount, 20);
  EXPECT_EQ(ExamState.Requested[1], 10);
  EXPECT_EQ(ExamState.Requested[3], 10);
  ExpectCompleteRequest();

  // The menu itself: yellow on blue with light red hot letters, on a cleared screen.
  const Wait& menu = waits[5];
  EXPECT_EQ(menu.screen.substr(0, menu.screen.find("Enter letter")),
            "\n\n\n\n\n\n\n\n\n"
            "                            ┌─────────────────────┐\n"
            "                            │ Start exam          │\n"
            "                            │ Return to main menu │\n"
            "                            │ Exit help           │\n"
            "                            └─────────────────────┘\n"
            "\n\n\n\n\n\n\n\n\n\n");
  EXPECT_EQ(menu.Attr(1, 1), 0x1E);
  EXPECT_EQ(menu.Attr(10, 29), 0x1E);
  EXPECT_EQ(menu.Attr(12, 31), 0x0C);  // R
  EXPECT_EQ(menu.Attr(13, 31), 0x0C);  // E
  EXPECT_EQ(menu.Attr(11, 31), images::ScreenSettings.menuHighlightColour);  // S, highlighted

  SetUp();
  Run({kComplete[0], kComplete[1], kComplete[2], kComplete[3], {kF1}, {Key{"r"}}});
  EXPECT_TRUE(ExamState.ExamAborted);
}

TEST_F(SetupTest, StartedRequestIsComplete) {
  // Refusals and an Esc on the way: Esc keeps the field without a check, and the value
  // is checked when the field is left.
  Run({{kEnter}, Enter("30"),
       {Key{"45"}, kEsc},           // category 1 holds 40: no pop-up yet
       {kEnter}, kAnyKey,           // refused now
       Enter("25"),
       Enter("13"), kAnyKey,        // category 3 holds 12
       Enter("5"),
       {kF1}, {Key{"s"}}});
  ASSERT_EQ(Whats(), (std::vector<std::string>{"field 1", "field 2", "field 3", "field 3", kInvalidEntry,
                                               "field 3", "field 5", kInvalidEntry, "field 5",
                                               "field 6", "menu"}));
  EXPECT_EQ(waits[3].Picked(), "  0");
  EXPECT_EQ(waits[5].Field(3), "   ");  // the count refused is not kept
  EXPECT_EQ(waits[9].Remaining(), "  0");
  EXPECT_FALSE(ExamState.ExamAborted);
  EXPECT_FALSE(ExamState.Timed);
  ExpectCompleteRequest();
  EXPECT_EQ(ExamState.Requested[1], 25);
  EXPECT_EQ(ExamState.Requested[3], 5);
  EXPECT_EQ(ExamState.BankTotal, 146);
}

TEST_F(SetupTest, SecondSetupStartsBlank) {
  Run({{kSpace, kEnter}, Enter("20"), Enter("20"), {kF1}, {Key{"s"}}});
  ASSERT_FALSE(ExamState.ExamAborted);
  Run({kAbort, kYes});
  EXPECT_EQ(waits[0].screen, kFirstScreen);
  EXPECT_FALSE(ExamState.Timed);
  EXPECT_EQ(ExamState.QuestionCount, kNone);
  EXPECT_EQ(ExamState.Requested[1], kNone);
}

}  // namespace
