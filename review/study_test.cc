// The study review against a real record manager: the section menu, the review form as a
// whole, paging inside a section and across sections for R and V, the pop-ups, and a
// printed question as the printer receives it.
#include "review/study.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/flags.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/lpt.h"
#include "platform/screentext_testing.h"
#include "screen/images.h"
#include "storage/pools.h"
#include "storage/testbank.h"

namespace {

using screentext::PgDn;
using screentext::PgUp;
using screentext::Repeated;
using screentext::TrimmedRight;

namespace scan = console::scan;

void Esc() { headless::Press(27); }

// Columns 1 to 12 take in the label and the number field: image offset 7 is screen column 8, and
// the field is five wide.
std::string RefShown() { return TrimmedRight(headless::Text(1, 1, 12)); }
std::string SectionShown() { return TrimmedRight(headless::Text(1, 27, 35)); }
// Row 23 is the middle of the three-row box, and columns 2 to 79 are its inside. The row must hold
// some text: on a blank one find_first_not_of gives npos and substr throws std::out_of_range.
std::string PopupMessage() {
  std::string row = TrimmedRight(headless::Text(23, 2, 78));
  return row.substr(row.find_first_not_of(' '));
}

// The line character takes several bytes in UTF-8, so std::string's count-and-char constructor
// cannot build the bar.
const std::string kBar = Repeated("─", 76);
const std::string kTextSide = " │" + std::string(76, ' ') + "│";

// Pads by bytes, so the text must be ASCII and at most 76 long; a longer one would wrap the
// unsigned difference to a huge count and make std::string throw.
std::string BoxRow(const std::string& text) { return " │" + text + std::string(76 - text.size(), ' ') + "│"; }

// V, Microbiology, question 1002 (the right one is its third stored choice), missed twice.
const std::string kReviewForm =
    "  Ref#  1002  Section --> Microbiology" + std::string(23, ' ') + "   2 time(s) missed\n" +
    " ┌" + kBar + "┐\n" +
    BoxRow("Question 1002") + "\n" +
    BoxRow("second line of 1002") + "\n" +
    kTextSide + "\n" + kTextSide + "\n" + kTextSide + "\n" + kTextSide + "\n" +
    " └" + kBar + "┘\n" +
    " A) Choice 1 of 1002\n"
    " B) Choice 2 of 1002\n"
    " C) Choice 3 of 1002\n"
    " D) Choice 4 of 1002\n"
    " E) Choice 5 of 1002\n"
    " Correct Answer is --> C <--\n"
    "\n\n\n\n\n\n\n"
    "PgUp --> Previous question  PgDn --> Next question   Space Bar --> Explanation\n"
    "<Enter>  --> Print question Esc --> Exit Review\n";

// The message has 54 characters and the inside of the frame 78, so ShowPopup's centring leaves (78
// - 54) / 2 = 12 blanks on each side. The bar of 76 needs two more line characters to span the
// inside.
const std::string kFilePopup =
    "┌" + std::string(kBar) + "──┐\n" +
    "│" + std::string(12, ' ') + "No Questions in file now !!! Press any key to continue" +
    std::string(12, ' ') + "│\n" +
    "└" + std::string(kBar) + "──┘";

// The row of the choice drawn in yellow on black, 1 to 5 for A to E; 0 when not exactly one.
int YellowChoiceRow() {
  int found = 0;
  for (int row = 10; row <= 14; ++row) {
    // Column 5 is the first cell of a choice field (image offset 4). Choice A is on row 10, so a
    // yellow row 12 gives 3, the third choice.
    if (headless::Attr(row, 5) == 0x0E) {
      if (found != 0) return 0;
      found = row - 9;
    }
  }
  return found;
}

// One test bank serves the whole suite, while the console, the screen runtime and the printer
// variable are set up afresh for each test. Record files are opened by the test itself, through
// WriteFiles or OpenFiles, once their contents are written.
class StudyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testbank::Start().ok()); }
  static void TearDownTestSuite() { testbank::Stop(); }

  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    // Removes a value inherited from the environment or left by an earlier test; the printer tests
    // set their own.
    unsetenv(lpt::kEnvironmentVariable);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal assertion has left the test body early, so files
    // opened by a failed test are closed here.
    CloseFiles();
    unsetenv(lpt::kEnvironmentVariable);
  }

  void OpenFiles() {
    testbank::OpenFiles();
    open_ = true;
  }
  void CloseFiles() {
    // The flag lets this be called twice: AllSectionsAcrossSectionsBothWays closes its files after
    // each case, and TearDown calls it again.
    if (open_) testbank::CloseFiles();
    open_ = false;
  }

  // Microbiology holds 1002 to 1006, Biochemistry 2004 and 2005; the other sections are
  // empty. The missed pool is loaded from the counts given.
  void WriteFiles(const std::vector<std::pair<int16_t, int16_t>>& missedCounts) {
    std::vector<int16_t> bank = testbank::Numbers(1002, 1006);
    bank.push_back(2004);
    bank.push_back(2005);
    testbank::WriteBank(bank);
    testbank::WriteMissed(missedCounts);
    // The order matters: the files are written while closed, then opened, and only then is the
    // missed pool loaded from them, as the shell does before V.
    OpenFiles();
    pools::LoadMissedPools();
  }

  // The shell's loop for R and V: the section menu and the review, until Exit.
  static void RunLikeTheShell(const char* choice) {
    // Set before the menu runs, because both SubjectMenu and StudyReview choose the pool to walk
    // by it.
    shell::MainMenuChoice = choice;
    for (;;) {
      study::SubjectMenu();
      if (study::SelectedSection == study::kExit) return;
      // Esc in the review only leads back to the menu, so each script run through here has to end
      // by typing E there, or the loop goes on.
      study::StudyReview();
    }
  }

  // Expects question number on the review form in the section named.
  static void ExpectQuestion(int number, const char* section) {
    // The second blank before the number is padding: a four-digit number stands at the right of
    // its five-wide field.
    EXPECT_EQ(RefShown(), "  Ref#  " + std::to_string(number));
    EXPECT_EQ(SectionShown(), section);
  }

  bool open_ = false;
};

TEST_F(StudyTest, SectionMenuLettersAndSectionsWithoutQuestions) {
  // A single missed question, in Microbiology, so that V accepts M but finds Biochemistry empty.
  WriteFiles({{1003, 1}});
  // A letter's place in the menu's key string is the section: M is at place 3 and C at place 5,
  // counting A as 0. E lies past the last category and Esc gives no letter, so both become kExit.
  const struct {
    const char* choice;
    std::string keys;
    uint8_t section;
  } kCases[] = {
      {"R", "A", study::kAllSections}, {"R", "M", 3}, {"R", "c", 5},  {"R", "E", study::kExit},
      {"R", "\x1b", study::kExit},     {"V", "m", 3}, {"V", "A", study::kAllSections},
  };
  for (const auto& c : kCases) {
    shell::MainMenuChoice = c.choice;
    headless::Type("x");  // no hot key: the menu stays
    headless::Type(c.keys);
    study::SubjectMenu();
    EXPECT_EQ(study::SelectedSection, c.section) << c.choice << " " << c.keys;
    // The start-up screen, cleared.
    EXPECT_EQ(headless::Screen(), std::string(24, '\n'));
  }

  // A section without questions: the pop-up over the menu, then the menu again. For V,
  // Biochemistry has questions in the bank but none missed.
  for (const char* choice : {"R", "V"}) {
    shell::MainMenuChoice = choice;
    std::string popup;
    headless::Stages({
        [] {
          // The box starts at row 7, column 30, and its entries at row 8, so aNatomy, the eighth,
          // is on row 15.
          EXPECT_EQ(headless::Text(7, 30, 22), "┌────────────────────┐");
          EXPECT_EQ(headless::Text(8, 30, 22), "│ All sections       │");
          EXPECT_EQ(headless::Text(15, 30, 22), "│ aNatomy            │");
          // Entries begin with a blank at column 31. The hot letter is therefore at 32 for
          // Behavioral, but at 34 for phYsiology and 35 for bioChemistry.
          EXPECT_EQ(headless::Attr(9, 32), 0x0C);   // B
          EXPECT_EQ(headless::Attr(12, 34), 0x0C);  // Y
          EXPECT_EQ(headless::Attr(13, 35), 0x0C);  // C
          EXPECT_EQ(headless::Attr(9, 33), 0x1E);
          headless::Type(std::string(1, shell::MainMenuChoice == "R" ? 'T' : 'C'));
        },
        [&] {
          popup = PopupMessage();
          // The pop-up covers only rows 22 to 24, so the menu above it is still on the screen.
          EXPECT_EQ(headless::Text(8, 30, 22), "│ All sections       │");
          headless::Press(' ');
        },
        [] { headless::Type("M"); },
    });
    // One call covers all three stages: after the pop-up SubjectMenu loops by itself and returns
    // only with the M.
    study::SubjectMenu();
    EXPECT_EQ(popup, "No Questions in this section  !! Press any key to continue") << choice;
    EXPECT_EQ(study::SelectedSection, 3);
  }
}

TEST_F(StudyTest, ReviewFormAsAWhole) {
  WriteFiles({{1002, 2}, {1005, 1}});
  // Shows that the stage with the checks really ran; expectations in a stage that is never reached
  // could not fail.
  bool seen = false;
  headless::Stages({
      [] { headless::Type("M"); },
      [&] {
        seen = true;
        EXPECT_EQ(headless::Screen(), kReviewForm);
        EXPECT_EQ(YellowChoiceRow(), 3);
        // The cells are picked at the edges of fields and labels. On row 10, for example, column 4
        // is still form background and column 5 the first cell of the choice. 0x1E is yellow on
        // blue, 0x0E yellow on black, 0x74 red on light grey, 0x1B light cyan on blue and 0x1C
        // light red on blue.
        const struct {
          int row, column;
          uint8_t attr;
        } kColours[] = {
            {1, 1, 0x1E},   {1, 8, 0x1E},   {1, 12, 0x1E},  {1, 27, 0x1E},  {1, 63, 0x1E},
            {1, 80, 0x1E},  {2, 2, 0x1E},   {3, 2, 0x1E},   {3, 3, 0x0E},   {8, 78, 0x0E},
            {8, 79, 0x1E},  {10, 1, 0x1E},  {10, 4, 0x1E},  {10, 5, 0x74},  {10, 79, 0x74},
            {12, 5, 0x0E},  {12, 79, 0x0E}, {14, 5, 0x74},  {15, 2, 0x1E},  {15, 23, 0x74},
            {15, 25, 0x74}, {15, 26, 0x1E}, {20, 40, 0x1E}, {23, 1, 0x1B},  {23, 8, 0x1B},
            {23, 9, 0x1E},  {23, 10, 0x1C}, {23, 26, 0x1C}, {23, 29, 0x1B}, {23, 38, 0x1C},
            {23, 54, 0x1B}, {23, 66, 0x1B}, {23, 68, 0x1C}, {24, 1, 0x1B},  {24, 12, 0x1B},
            {24, 14, 0x1C}, {24, 29, 0x1B}, {24, 37, 0x1C}, {24, 47, 0x1C}, {24, 48, 0x1E},
        };
        for (const auto& c : kColours) {
          EXPECT_EQ(headless::Attr(c.row, c.column), c.attr) << "row " << c.row << " column " << c.column;
        }
        // The hide bit (20h) in the high byte of a BIOS cursor shape: the review hides the cursor
        // after drawing the form.
        EXPECT_EQ(headless::ShownCursorLines(), 0x2000);
        PgDn();
      },
      [] {
        ExpectQuestion(1005, "Microbiology");
        // Column 62 is blank, 63 to 65 hold the right-aligned count, 66 is blank and 67 to 80 hold
        // the label.
        EXPECT_EQ(headless::Text(1, 62, 19), "   1 time(s) missed");
        EXPECT_EQ(YellowChoiceRow(), 1);  // 1005 % 5 = 0: A
        Esc();
      },
      [] { headless::Type("E"); },
  });
  RunLikeTheShell("V");
  EXPECT_TRUE(seen);
}

TEST_F(StudyTest, BankReviewLeavesTheTimesMissedFieldBlank) {
  // 1002 has been missed twice, yet R must not show it: both the count and the label depend on the
  // main-menu choice, not on the missed file.
  WriteFiles({{1002, 2}});
  headless::Stages({
      [] { headless::Type("M"); },
      [] {
        ExpectQuestion(1002, "Microbiology");
        EXPECT_EQ(headless::Text(1, 62, 19), std::string(19, ' '));
        EXPECT_EQ(headless::Attr(1, 63), 0x1E);
        Esc();
      },
      [] { headless::Type("E"); },
  });
  RunLikeTheShell("R");
}

// All sections, both pools: forwards to the end, a pop-up, back to the start, a pop-up.
TEST_F(StudyTest, AllSectionsAcrossSectionsBothWays) {
  const struct {
    const char* choice;
    std::vector<int> numbers;
    std::vector<const char*> sections;
  } kCases[] = {
      {"R",
       {1002, 1003, 1004, 1005, 1006, 2004, 2005},
       {"Microbiology", "Microbiology", "Microbiology", "Microbiology", "Microbiology",
        "Biochemistry", "Biochemistry"}},
      {"V", {1003, 1006, 2005}, {"Microbiology", "Microbiology", "Biochemistry"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.choice);
    // Written again for each case, which is why the loop closes the files at its end.
    WriteFiles({{1003, 1}, {1006, 2}, {2005, 3}});
    const size_t n = c.numbers.size();
    // The script's length depends on the case: the menu, n questions forwards, a pop-up, n back, a
    // pop-up, the first question again and the menu, so 2n + 5 stages, 19 for R and 11 for V.
    std::vector<std::function<void()>> stages = {[] { headless::Type("A"); }};
    for (size_t i = 0; i < n; ++i) {
      // i is captured by value because it changes before the stages run; c may be a reference,
      // since they run within the same pass of the loop.
      stages.push_back([&c, i] {
        ExpectQuestion(c.numbers[i], c.sections[i]);
        // The right choice, and only it, in yellow on black: 1002 to 1006 cover all five.
        const int right = c.numbers[i] % 5 + 1;
        EXPECT_EQ(YellowChoiceRow(), right);
        PgDn();
      });
    }
    // After the last question of the last section with questions.
    stages.push_back([] {
      EXPECT_EQ(PopupMessage(), "No More Questions !!! Press any key to continue");
      EXPECT_EQ(headless::Attr(23, 40), 0x4E);
      headless::Press('x');
    });
    // Counts down from n - 1 to 0 without taking the unsigned i below zero inside the body. It
    // starts at the last question again, because the pop-up leaves section and place as they were.
    // PgUp from 2004 then skips Physiology, which was never entered, and lands on 1006, the place
    // NextSection recorded for Microbiology.
    for (size_t i = n; i-- > 0;) {
      stages.push_back([&c, i] {
        ExpectQuestion(c.numbers[i], c.sections[i]);
        PgUp();
      });
    }
    stages.push_back([] {
      EXPECT_EQ(PopupMessage(), "No More Questions !!! Press any key to continue");
      headless::Press('x');
    });
    stages.push_back([&c] {
      ExpectQuestion(c.numbers[0], "Microbiology");
      Esc();
    });
    stages.push_back([] { headless::Type("E"); });
    headless::Stages(stages);
    RunLikeTheShell(c.choice);
    CloseFiles();
  }
}

TEST_F(StudyTest, OneSectionEndsAtItsCount) {
  WriteFiles({});
  // With one section chosen, PgUp on its first question and PgDn on its last give the pop-up
  // directly. Microbiology has questions too, but is not entered.
  headless::Stages({
      [] { headless::Type("C"); },
      [] { ExpectQuestion(2004, "Biochemistry"); PgUp(); },
      [] {
        EXPECT_EQ(PopupMessage(), "No More Questions !!! Press any key to continue");
        headless::Press(' ');
      },
      [] { ExpectQuestion(2004, "Biochemistry"); PgDn(); },
      [] { ExpectQuestion(2005, "Biochemistry"); PgDn(); },
      [] {
        EXPECT_EQ(PopupMessage(), "No More Questions !!! Press any key to continue");
        headless::Press(' ');
      },
      [] { ExpectQuestion(2005, "Biochemistry"); Esc(); },
      [] { headless::Type("E"); },
  });
  RunLikeTheShell("R");
}

TEST_F(StudyTest, OneMissedQuestion) {
  WriteFiles({{2005, 4}});
  const auto noMore = [] {
    EXPECT_EQ(PopupMessage(), "No More Questions !!! Press any key to continue");
    headless::Press(' ');
  };
  // Makes a stage that expects the one missed question with its count and then presses the given
  // key.
  const auto at2005 = [](void (*key)()) {
    return [key] {
      ExpectQuestion(2005, "Biochemistry");
      EXPECT_EQ(headless::Text(1, 62, 19), "   4 time(s) missed");
      key();
    };
  };
  // C reaches the pop-up straight from the key handling, A through PreviousSection and
  // NextSection, which search the other sections in vain and put Biochemistry back. Both must look
  // the same.
  for (const char* letter : {"C", "A"}) {
    SCOPED_TRACE(letter);
    headless::Stages({
        [letter] { headless::Type(letter); },
        at2005(PgUp), noMore, at2005(PgDn), noMore,
        at2005(Esc),
        [] { headless::Type("E"); },
    });
    RunLikeTheShell("V");
  }
}

TEST_F(StudyTest, NoMissedQuestionInAnySection) {
  // The file holds an entry, but of no category: the pool is empty.
  WriteFiles({{4500, 1}});
  std::string popup;
  // SubjectMenu checks only the categories for questions, so A gets through. StudyReview then
  // finds no section to open, shows the pop-up and returns, and the loop brings the menu back.
  headless::Stages({
      [] { headless::Type("A"); },
      [&] {
        popup = PopupMessage();
        headless::Press(' ');
      },
      [] {
        EXPECT_EQ(headless::Text(8, 30, 22), "│ All sections       │");
        headless::Type("E");
      },
  });
  RunLikeTheShell("V");
  EXPECT_EQ(popup, "No More Questions !!! Press any key to continue");
}

TEST_F(StudyTest, OnlyTheReviewKeysAct) {
  WriteFiles({});
  std::string first;
  headless::Stages({
      [] { headless::Type("M"); },
      [&] {
        first = headless::Screen();
        // I and Q, Up and Down, F1, a control key: nothing moves.
        headless::Type("IQiq");
        // An extended key arrives as a zero and then a scan code; the review has to consume both,
        // or the code would be taken for an ordinary key.
        headless::PressExtended(scan::kDown);
        headless::PressExtended(scan::kUp);
        headless::PressExtended(scan::kF1);
        headless::Press(3);
      },
      [&] {
        EXPECT_EQ(headless::Screen(), first);
        headless::Press(' ');
      },
      [] {
        EXPECT_EQ(headless::Text(17, 2, 20), "Explanation of 1002 ");
        EXPECT_EQ(headless::Text(25, 27, 25), "Press any key to continue");
        headless::Press('q');
      },
      [&] {
        // The review draws the whole form again after each key it acts on, so nothing of the
        // explanation remains.
        EXPECT_EQ(headless::Screen(), first);
        Esc();
      },
      [] { headless::Type("E"); },
  });
  RunLikeTheShell("R");
}

TEST_F(StudyTest, PrintedQuestionAsThePrinterGetsIt) {
  // The right choice counts from 0, so 4 is printed as E.
  std::vector<questions::QuestionRecord> bank = {testbank::MakeQuestion(1002, 4)};
  // Fills the remaining four of the six text lines, so that the printout shows each of them in
  // order.
  for (int i = 2; i < 6; ++i) bank[0].TextLines[i].assign("line " + std::to_string(i + 1));
  bank[0].Choices[1].assign("B\x82 with \xe9");  // CP437 bytes go out as they are
  testbank::WriteRecords(bank);
  testbank::WriteMissed({});
  OpenFiles();

  const std::filesystem::path printer = std::filesystem::current_path() / "lpt1.out";
  // The whole file is compared below, so output of an earlier run must not be there.
  std::filesystem::remove(printer);
  setenv(lpt::kEnvironmentVariable, printer.c_str(), 1);
  // Opened before the review as the shell does at start-up, and after the variable is set, so that
  // it leads to the file.
  ASSERT_TRUE(lpt::PrinterOutput.Open(true));

  std::string afterPrint, form;
  headless::Stages({
      [] { headless::Type("M"); },
      [&] {
        form = headless::Screen();
        headless::Press(13);
      },
      [&] {
        afterPrint = headless::Screen();
        Esc();
      },
      [] { headless::Type("E"); },
  });
  RunLikeTheShell("R");
  // Closed first, so that the output is finished before the file is read back.
  ASSERT_TRUE(lpt::PrinterOutput.Close());
  EXPECT_EQ(afterPrint, form);

  const std::string kRuleEq(76, '='), kRuleDash(76, '-');
  // Empty lines are printed too: the explanation takes seven lines, five of them empty here. The
  // form feed goes out as a line of its own and so has a CR LF after it.
  const std::string expected =
      "Ref# 1002\r\n" + kRuleEq + "\r\n" +
      "Question 1002\r\nsecond line of 1002\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\n"
      "\r\n"
      "A)Choice 1 of 1002\r\nB)B\x82 with \xe9\r\nC)Choice 3 of 1002\r\nD)Choice 4 of 1002\r\n"
      "E)Choice 5 of 1002\r\n" +
      kRuleEq + "\r\n" +
      "Correct answer is E\r\n"
      "\r\n\r\n\r\n\r\n"
      "Explanation\r\n" +
      kRuleDash + "\r\n" +
      "Explanation of 1002\r\nmore about 1002\r\n\r\n\r\n\r\n\r\n\r\n"
      "\f\r\n";
  // Binary mode keeps the CR LF pairs and the form feed as they were written.
  std::ifstream in(printer, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), expected);
}

// A printer that cannot be opened is not ready; one that takes no bytes (a full device)
// fails the printout after the ready test. Either way the error line and a key.
TEST_F(StudyTest, PrinterErrors) {
  WriteFiles({});
  // /dev/full is a Linux device that can be opened but fails each write with "no space left".
  for (const char* device : {"/nonexistent-directory/lpt1", "/dev/full"}) {
    SCOPED_TRACE(device);
    setenv(lpt::kEnvironmentVariable, device, 1);
    std::string form;
    headless::Stages({
        [] { headless::Type("M"); },
        [&] {
          form = headless::Screen();
          headless::Press(13);
        },
        [] {
          // The message has 46 characters, which with 16 blanks before and 18 after fill the 80
          // columns.
          EXPECT_EQ(headless::Row(19), std::string(16, ' ') +
                                           "** Printer Error **  Press any key to continue" +
                                           std::string(18, ' '));
          EXPECT_EQ(headless::Attr(19, 1), 0x1E);
          headless::Press(' ');
        },
        [&] {
          EXPECT_EQ(headless::Screen(), form);
          Esc();
        },
        [] { headless::Type("E"); },
    });
    RunLikeTheShell("R");
    // PrintQuestion opens the channel only when it is closed, so one left open would carry the old
    // device into the next round.
    lpt::PrinterOutput.Close();
  }
}

TEST_F(StudyTest, PopUps) {
  const struct {
    void (*show)();
    const char* message;
  } kCases[] = {
      {study::NoQuestionsInSectionPopup, "No Questions in this section  !! Press any key to continue"},
      {study::NoMoreQuestionsPopup, "No More Questions !!! Press any key to continue"},
      {study::NoQuestionsInFilePopup, "No Questions in file now !!! Press any key to continue"},
  };
  for (const auto& c : kCases) {
    std::string message;
    headless::Stages({[&] {
      message = PopupMessage();
      EXPECT_EQ(headless::Attr(22, 1), 0x1E);
      EXPECT_EQ(headless::Attr(23, 1), 0x1E);
      EXPECT_EQ(headless::Attr(23, 2), 0x4E);
      EXPECT_EQ(headless::Attr(23, 79), 0x4E);
      EXPECT_EQ(headless::Attr(23, 80), 0x1E);
      EXPECT_EQ(headless::Attr(24, 40), 0x1E);
      EXPECT_EQ(headless::Row(25), std::string(80, ' '));
      // An extended key puts two bytes in the queue. The empty queue checked below shows that the
      // pop-up took both, leaving no stray scan code for the next reader.
      headless::PressExtended(scan::kF10);
    }});
    c.show();
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(headless::PendingKeys(), 0u);
  }
  // Pop-ups do not restore the screen, so the last case, the file pop-up, is still there to be
  // compared as a whole.
  std::string rows;
  for (int row = 22; row <= 24; ++row) rows += headless::Row(row) + (row < 24 ? "\n" : "");
  EXPECT_EQ(rows, kFilePopup);
}

}  // namespace
