// The score reports: the menu and its loop, the one-exam report with its exam number,
// the sums of the all-exams report, the diagnostic form as a whole screen, the date
// question, printing on LPT1 and the printer error, and an unusable score file.
#include "review/reports.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "exam/state.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/lpt.h"
#include "platform/screentext_testing.h"
#include "platform/systime.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"
#include "storage/scores.h"

namespace {

using screentext::RowWith;

namespace fs = std::filesystem;
namespace scan = console::scan;

// Drives the score reports through a headless console and compares screens, colours, global state
// and printer bytes with expected values. A test writes records into a score file in its temporary
// directory, then passes a report and a list of stages to Run; a stage fires when the report waits
// for a key, checks what stands on the screen and types the answer. The reports keep their results
// in globals, so the fixture resets these before a test and, through StartOver, between the cases
// of a table. Expected screens and printouts are built from the same rows, which ties what is
// printed to what is shown.
constexpr int16_t kBlank = fields::kEmptyInteger;

// One category of a saved exam: questions, right answers, percentage.
struct Category {
  int16_t questions;
  int16_t correct;
  double percent;
};
// A category outside the exam is stored as blanks, not zeros: 32767 for both counts and the empty
// real for the percentage. Zero right of three questions is a real result and must stay
// distinguishable from this.
constexpr Category kNotInExam = {kBlank, kBlank, fields::kEmptyReal};

// Builds a record as the score file holds it, with categories counted from 0, where
// exam::ExamState counts them from 1. The totals are taken as given and not checked against the
// categories, so the caller must make them agree: exam A has 4+3+1 = 8 questions and 3+0+1 = 4
// right.
scores::ScoreRecord Record(const char* date, const std::array<Category, 8>& categories, int16_t questions,
                           int16_t correct, double percent) {
  scores::ScoreRecord r{};
  r.Date.assign(date);
  for (int k = 0; k < 8; ++k) {
    r.QuestionsPerCategory[k] = categories[k].questions;
    r.CorrectPerCategory[k] = categories[k].correct;
    r.PercentPerCategory[k] = scores::ToReal6(categories[k].percent);
  }
  r.QuestionCount = questions;
  r.CorrectCount = correct;
  r.Percent = scores::ToReal6(percent);
  return r;
}

// Two exams whose per-category ratios of the sums differ from the means of their
// percentages: Behavioral Science 3 of 4 and 2 of 6 is 50.00, not 54.17.
const scores::ScoreRecord kExamA = Record(
    "031589", {{{4, 3, 75}, {3, 0, 0}, kNotInExam, {1, 1, 100}, kNotInExam, kNotInExam, kNotInExam, kNotInExam}},
    8, 4, 50);
// Together with exam A this gives 8+9 = 17 questions and 4+5 = 9 right, hence the 52.94 on the
// cumulative row. Categories 3, 6, 7 and 8 are in neither exam, which exercises the blank rows of
// the diagnostic form.
const scores::ScoreRecord kExamB = Record(
    "041089",
    {{{6, 2, 100.0 / 3}, kNotInExam, kNotInExam, {1, 1, 100}, {2, 2, 100}, kNotInExam, kNotInExam, kNotInExam}},
    9, 5, 500.0 / 9);
// Serves as a third record, so that the prompt offers 1-3 and 4 is the first number too high.
const scores::ScoreRecord kExamC = Record(
    "050189", {{kNotInExam, kNotInExam, kNotInExam, kNotInExam, kNotInExam, kNotInExam, kNotInExam, {2, 1, 50}}},
    2, 1, 50);

// Writes the memory of the records as the file's bytes, replacing any earlier file in the current
// directory, which SetUp has made the test's own. An empty vector leaves a file of length zero,
// which is a different case from no file at all.
void WriteScores(const std::vector<scores::ScoreRecord>& records) {
  std::ofstream out(scores::kFileName, std::ios::binary | std::ios::trunc);
  for (const scores::ScoreRecord& r : records) {
    out.write(reinterpret_cast<const char*>(&r), sizeof r);
  }
}

// Reads in binary so that CR LF and the form feed are compared byte for byte. A file that cannot
// be opened gives an empty string, which then fails the comparison with a printout.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string screen;
  for (size_t i = 0; i < rows.size(); ++i) screen += (i ? "\n" : "") + rows[i];
  return screen;
}

const std::string kPrintQuestion = RowWith(22, "Do you want to print the results (Y/N)?");
const std::string kDateQuestion = RowWith(21, "Do you want to change the date (Y/N)?");
const std::string kPrinting = RowWith(34, "Printing ...");
const std::string kIncorrectDisk = RowWith(15, "** Incorrect Data Disk **  Press any key to continue");
const std::string kDiskError = RowWith(18, "** Disk Error **  Press any key to continue");

// The diagnostic form of exams A and B with the report's date, rows 1 to 21 of the screen.
std::vector<std::string> DiagnosticRows(const std::string& date) {
  // Entry i is screen row i+1, so the empty first entry is the row above the form. The rows carry
  // no trailing blanks; Printout pads them where the printer needs the full width. A category that
  // neither exam held shows 0 right but no question count and no percentage, while Pharmacology,
  // with 0 of 3, shows 0.00.
  return {
      "",
      "                        |=========================|",
      "                        | Diagnostic Exam Results |",
      "                        |=========================|",
      "",
      "           Overall view of all exams taken               Date " + date,
      "          |==========================================================|",
      "          |  Category            # Questions   # Correct  % Correct  |",
      "          |  ------------------  -----------   ---------  ---------  |",
      "          |                                                          |",
      "          |  Cumulative Score         17             9        52.94  |",
      "          |                                                          |",
      "          |  Behavioral Science       10             5        50.00  |",
      "          |  Pharmacology              3             0         0.00  |",
      "          |  Microbiology                            0               |",
      "          |  Physiology                2             2       100.00  |",
      "          |  Biochemistry              2             2       100.00  |",
      "          |  Pathology                               0               |",
      "          |  Anatomy                                 0               |",
      "          |  FMGEMS TEST                             0               |",
      "          |==========================================================|",
  };
}

// The whole screen: the form, and row 25 as given (rows 22 to 24 empty).
std::string DiagnosticScreen(const std::string& date, const std::string& row25) {
  std::vector<std::string> rows = DiagnosticRows(date);
  rows.insert(rows.end(), {"", "", ""});
  std::string last = row25;
  // The message row comes padded with blanks, but the expected screen has none at its row ends.
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  last.erase(last.find_last_not_of(' ') + 1);
  rows.push_back(last);
  return Joined(rows);
}

// What LPT1 gets for a form standing on screen rows 2 to 21, columns 11 to 70: one empty
// line for the row above it, each row indented by 10 blanks, CR LF, and the form feed.
std::string Printout(const std::vector<std::string>& screenRows) {
  std::string bytes = "\r\n";
  for (int row = 2; row <= 21; ++row) {
    std::string line = screenRows[row - 1];
    // Column 70 is the form's right edge, 10 blanks plus 60 cells. resize counts bytes, so this
    // works for rows in plain ASCII like the diagnostic form's; the line-drawing characters of the
    // menu box would take several bytes each and be cut short.
    line.resize(70, ' ');
    bytes += line + "\r\n";
  }
  return bytes + "\f";
}

// Takes the screen as it stands now, with row n at index n-1 as Printout expects. Call it from a
// stage, while the form to be compared is still up.
std::vector<std::string> ShownRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(headless::Row(row));
  return rows;
}

// Each test runs in a directory of its own with LPT1 a file in it, on 03/20/89.
class ReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console, line state, last command and result fields are globals that outlive a test, so
    // they are put back here rather than trusted to be at their initial values. A LastCommand left
    // from an earlier test, for example, could otherwise be taken for a key of this one.
    headless::Install();
    images::InitScreenRuntime();
    prompts::BottomLineState = prompts::kShowHelpLine;
    keys::LastCommand = keys::kNone;
    fields::KeepSavedValue = false;
    systime::SetClock({1989, 3, 20}, {10, 0, 0, 0});
    // Must be read before the change of directory below, since TearDown goes back to it. StartOver
    // runs TearDown first, so the second SetUp finds the same home again.
    home_ = fs::current_path();
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/reports_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    lpt1_ = dir_ / "lpt1.out";
    setenv(lpt::kEnvironmentVariable, lpt1_.c_str(), 1);
    exam::ExamState = exam::ExamRecord{};
    scores::CurrentScore = scores::ScoreRecord{};
    // The blank is no valid exam number, so a test can tell that a report given up at the prompt
    // has stored nothing here.
    scores::SavedExamNumber = kBlank;
    scores::ScoreFileFailed = false;
  }
  void TearDown() override {
    // An idle handler left behind may hold references to locals of a finished test, so it goes
    // first.
    headless::OnIdle(nullptr);
    unsetenv(lpt::kEnvironmentVariable);
    systime::UseSystemClock();
    // Leave the directory before removing it; otherwise the process would stand in a deleted
    // directory and the next SetUp could not read its current path.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  // The framework calls SetUp once per test, so a test that loops over cases calls this to give
  // the next case an empty directory and reset globals. Files written and the printer variable set
  // before the call are gone afterwards.
  void StartOver() {
    TearDown();
    SetUp();
  }

  // Runs op with one stage at each key wait; every stage must be used, and none more.
  static void Run(const std::function<void()>& op, std::vector<std::function<void()>> stages) {
    size_t used = 0;
    std::vector<std::function<void()>> counted;
    for (auto& stage : stages) {
      // The stage is copied, but the counter is held by reference, which is valid because op runs
      // and the handler is removed before this function returns.
      counted.push_back([&used, stage] {
        ++used;
        stage();
      });
    }
    // Taken before the move below, after which the vector's size can no longer be relied on.
    const size_t expected = counted.size();
    headless::Stages(std::move(counted));
    op();
    // A report that asks fewer questions than expected leaves stages unused and fails here. The
    // pending-key check catches the opposite slip: a stage typed more than the report consumed.
    EXPECT_EQ(used, expected);
    EXPECT_EQ(headless::PendingKeys(), 0u);
    headless::OnIdle(nullptr);
  }

  fs::path home_, dir_, lpt1_;
};

// --- The menu ------------------------------------------------------------------------------

TEST_F(ReportsTest, MenuScreenAndChoices) {
  Run(reports::ReportsMenu, {[] {
        EXPECT_EQ(headless::Screen(), Joined({"", "", "", "", "", "", "", "", "", "",
                                              "                                 ┌───────────┐",
                                              "                                 │ One Exam  │",
                                              "                                 │ All Exams │",
                                              "                                 │ Exit      │",
                                              "                                 └───────────┘",
                                              "", "", "", "", "", "", "", "", "",
                                              "Enter letter only, or use arrows then  ◄─┘ ► Select.  <Esc> ► Exit"}));
        // An attribute byte has the background in its high half and the foreground in its low
        // half: 0x1E is yellow (14) on blue (1), 0x0C light red on black.
        EXPECT_EQ(headless::Attr(1, 1), 0x1E);   // the screen cleared in yellow on blue
        EXPECT_EQ(headless::Attr(11, 34), 0x1E);  // the box
        EXPECT_EQ(headless::Attr(13, 36), 0x0C);  // hot letters
        EXPECT_EQ(headless::Attr(14, 36), 0x0C);
        EXPECT_EQ(headless::Attr(13, 37), 0x1E);
        // The box covers columns 34 to 46, so the highlight is checked on the 11 cells between its
        // borders. It also covers the hot letter in column 36, which is yellow here although the
        // other entries show theirs in red.
        for (int k = 35; k <= 45; ++k) EXPECT_EQ(headless::Attr(12, k), 0x0E) << k;  // highlight
        headless::Type("a");
      }});
  EXPECT_EQ(reports::ReportsChoice, "A");

  // Letters count in either case and the choice is kept in upper case. Esc and F10 both end as
  // "E". Down then Enter picks the second entry, which shows that the highlight starts on the
  // first.
  const struct {
    std::function<void()> keys;
    const char* choice;
  } kCases[] = {
      {[] { headless::Type("o"); }, "O"},
      {[] { headless::Type("E"); }, "E"},
      {[] { headless::Press(27); }, "E"},
      {[] { headless::PressExtended(scan::kF10); }, "E"},
      {[] {
         headless::PressExtended(scan::kDown);
         headless::Press(13);
       },
       "A"},
  };
  for (const auto& c : kCases) {
    Run(reports::ReportsMenu, {c.keys});
    EXPECT_EQ(reports::ReportsChoice, c.choice);
  }
}

TEST_F(ReportsTest, ScoreReportsRunsTheChosenReportUntilExit) {
  // Without a score file each report shows its message and comes back to the menu.
  std::vector<std::string> seen;
  // Notes that the menu was up, by the 13 cells of its first entry, before choosing. The noted
  // order then proves that control came back to the menu after each message.
  auto menu = [&seen](const char* keys) {
    return [&seen, keys] {
      seen.push_back("menu " + headless::Text(12, 34, 13));
      headless::Type(keys);
    };
  };
  auto message = [&seen] {
    seen.push_back(headless::Row(17));
    headless::Type(" ");
  };
  Run(reports::ScoreReports, {menu("o"), message, menu("a"), message, menu("e")});
  EXPECT_EQ(seen, (std::vector<std::string>{"menu │ One Exam  │", kIncorrectDisk, "menu │ One Exam  │",
                                            kIncorrectDisk, "menu │ One Exam  │"}));
  EXPECT_EQ(reports::ReportsChoice, "E");
  EXPECT_FALSE(scores::ScoreFileFailed);
  // No key is awaited while this text stands, so no stage can see it, and the disk message later
  // overwrites it on row 17. The record of presented text is the way to check it.
  EXPECT_TRUE(headless::WasPresented(17, 33, "Computing ..."));  // before the all-exams report
}

// --- The one-exam report -------------------------------------------------------------------

// Screen rows and columns of the results form's fields (image row + 1, image column + 10).
std::string ExamNumberShown() { return headless::Text(6, 18, 4); }
std::string DateShown() { return headless::Text(6, 62, 8); }
// Questions, correct and percentage of category k (1 to 8), or of the cumulative row (0).
std::string ResultsRow(int k) {
  // Row 12 is the empty line between the cumulative row and the categories, so k = 0 gives 11, k =
  // 1 gives 13 and k = 8 gives 20.
  const int row = k == 0 ? 11 : 12 + k;
  return headless::Text(row, 38, 3) + "|" + headless::Text(row, 52, 3) + "|" + headless::Text(row, 62, 6);
}

TEST_F(ReportsTest, OneSavedExamIsShownWithoutAskingItsNumber) {
  WriteScores({kExamA});
  // The single stage is itself a check: with one record the report takes number 1 without a
  // prompt, so the print question must be the first and last key wait.
  Run(reports::OneExamReport, {[] {
        EXPECT_EQ(headless::Row(25), kPrintQuestion);
        EXPECT_EQ(headless::Text(3, 27, 26), "Basic Science Exam Results");
        EXPECT_EQ(ExamNumberShown(), "   1");
        EXPECT_EQ(DateShown(), "03/15/89");
        EXPECT_EQ(ResultsRow(0), "  8|  4| 50.00");
        EXPECT_EQ(ResultsRow(1), "  4|  3| 75.00");
        EXPECT_EQ(ResultsRow(2), "  3|  0|  0.00");
        EXPECT_EQ(ResultsRow(3), "   |   |      ");  // not in this exam: all three empty
        EXPECT_EQ(ResultsRow(4), "  1|  1|100.00");
        headless::Type("n");
      }});
  EXPECT_EQ(scores::SavedExamNumber, 1);
  EXPECT_EQ(scores::CurrentScore.Date.text(), "031589");
  const exam::ExamRecord& e = exam::ExamState;
  EXPECT_EQ(e.QuestionCount, 8);
  EXPECT_EQ(e.TotalCorrect, 4);
  EXPECT_EQ(e.OverallPercent, 50);
  EXPECT_EQ(e.Requested[1], 4);
  EXPECT_EQ(e.CorrectByCategory[1], 3);
  EXPECT_EQ(e.PercentByCategory[1], 75);
  EXPECT_EQ(e.Requested[3], kBlank);
  EXPECT_EQ(e.CorrectByCategory[3], kBlank);
  // Exact equality is meant: the blank must survive the conversion to the file's 6-byte real and
  // back unchanged, or the form would show it as a number.
  EXPECT_EQ(e.PercentByCategory[3], fields::kEmptyReal);
  EXPECT_FALSE(fs::exists(lpt1_));
}

TEST_F(ReportsTest, ExamNumberOutsideOneToCountIsRefusedSilently) {
  WriteScores({kExamA, kExamB, kExamC});
  // Expects the field blank again after a refused number, without a bell, then types the next try.
  // Column 48 follows from the prompt: it starts in column 27 and is 21 characters long.
  auto emptyAgain = [](const char* next) {
    return [next] {
      EXPECT_EQ(headless::Text(17, 48, 4), "    ");
      EXPECT_EQ(headless::Row(25), RowWith(1, "Esc to exit"));
      EXPECT_EQ(headless::Bells(), 0);
      headless::Type(next);
    };
  };
  Run(reports::OneExamReport, {[] {
                                 EXPECT_EQ(headless::Row(17), RowWith(27, "Which exam (1-3) --> "));
                                 EXPECT_EQ(headless::Attr(17, 48), 0x70);  // the field being edited
                                 EXPECT_EQ(headless::Row(25), RowWith(1, "Esc to exit"));
                                 // The tries 4, 0 and -1 lie just above and below the range 1 to
                                 // 3. A refused number keeps AskExamNumber in its loop and so
                                 // costs one more key wait, which is why there is a stage for it.
                                 headless::Type("4\r");
                               },
                               emptyAgain("0\r"), emptyAgain("-1\r"), emptyAgain("2\r"),
                               [] {
                                 EXPECT_EQ(ExamNumberShown(), "   2");
                                 EXPECT_EQ(DateShown(), "04/10/89");
                                 EXPECT_EQ(ResultsRow(5), "  2|  2|100.00");
                                 headless::Type("n");
                               }});
  EXPECT_EQ(scores::SavedExamNumber, 2);
}

TEST_F(ReportsTest, EscOrAbortInTheExamNumberLoadsNothing) {
  const struct {
    const char* name;
    std::function<void()> keys;
  } kCases[] = {
      {"Esc", [] { headless::Press(27); }},
      {"Esc after a number", [] { headless::Type("2\x1b"); }},
      {"F10", [] {
         headless::PressExtended(scan::kF10);
         headless::Type("y");
       }},
      {"Ctrl-U", [] { headless::Type("\x15y"); }},
  };
  for (const auto& c : kCases) {
    StartOver();
    WriteScores({kExamA, kExamB});
    // Marker values: the stored exams have 8 and 9 questions and other dates, so 99 and "111111"
    // can survive only if no record was loaded.
    exam::ExamState.QuestionCount = 99;
    scores::CurrentScore.Date.assign("111111");
    Run(reports::OneExamReport, {c.keys});
    EXPECT_EQ(exam::ExamState.QuestionCount, 99) << c.name;
    EXPECT_EQ(scores::CurrentScore.Date.text(), "111111") << c.name;
    EXPECT_EQ(scores::SavedExamNumber, kBlank) << c.name;
    EXPECT_NE(headless::Text(3, 27, 26), "Basic Science Exam Results") << c.name;
  }
  // AskExamNumber itself answers the blank.
  console::GotoXY(40, 17);
  // The field is placed at the cursor, so the cursor is set first, as OneExamReport's prompt would
  // leave it. The blank comes back whatever count is given.
  Run([] { EXPECT_EQ(reports::AskExamNumber(5), kBlank); }, {[] { headless::Press(27); }});
}

// --- An unusable score file ------------------------------------------------------------------

TEST_F(ReportsTest, MissingEmptyOrUnreadableScoreFileGoesBackToTheMenu) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    const std::string* message;
  } kFiles[] = {
      {"missing", [] {}, &kIncorrectDisk},
      {"empty", [] { WriteScores({}); }, &kIncorrectDisk},
      {"a directory", [] { fs::create_directory(scores::kFileName); }, &kDiskError},
  };
  const struct {
    const char* name;
    void (*report)();
  } kReports[] = {{"one exam", reports::OneExamReport}, {"all exams", reports::AllExamsReport}};
  for (const auto& file : kFiles) {
    for (const auto& report : kReports) {
      StartOver();
      file.prepare();
      std::string row17;
      Run(report.report, {[&row17] {
            row17 = headless::Row(17);
            // An extended key arrives as two codes. If the message took just the first, the second
            // would stay queued and Run's pending-key check would fail.
            headless::PressExtended(scan::kF1);  // any key, taken whole
          }});
      EXPECT_EQ(row17, *file.message) << file.name << ", " << report.name;
      EXPECT_FALSE(scores::ScoreFileFailed) << file.name << ", " << report.name;
    }
  }
}

TEST_F(ReportsTest, ScoreFileGoneBeforeTheExamIsLoaded) {
  const struct {
    const char* name;
    std::function<void()> change;
  } kCases[] = {
      {"removed", [] { fs::remove(scores::kFileName); }},
      {"emptied", [] { WriteScores({}); }},
  };
  for (const auto& c : kCases) {
    StartOver();
    WriteScores({kExamA, kExamB});
    std::string row17;
    // The exams are counted before the prompt, and the file is opened again to load the chosen
    // one. Changing the file while the prompt waits makes the second opening fail, although the
    // number 1 was valid for the count shown.
    Run(reports::OneExamReport, {[&c] {
                                   c.change();
                                   headless::Type("1\r");
                                 },
                                 [&row17] {
                                   row17 = headless::Row(17);
                                   headless::Type(" ");
                                 }});
    EXPECT_EQ(row17, kIncorrectDisk) << c.name;
    EXPECT_FALSE(scores::ScoreFileFailed) << c.name;
    EXPECT_NE(headless::Text(3, 27, 26), "Basic Science Exam Results") << c.name;
  }
}

// --- The all-exams report --------------------------------------------------------------------

TEST_F(ReportsTest, SumsAreRatiosOfTheSummedCounts) {
  WriteScores({kExamA, kExamB});
  reports::SumAllExams();
  ASSERT_FALSE(scores::ScoreFileFailed);
  // Correct answers and questions are summed first and divided afterwards: (3+2) of (4+6) is 50.
  // Category 2 has 0 of 3 and so a percentage of 0, while category 3 has no questions and gets the
  // blank instead of a division by zero.
  const reports::ExamSums& s = reports::AllExamSums;
  const exam::ExamRecord& e = exam::ExamState;
  EXPECT_EQ(s.Questions[1], 10);
  EXPECT_EQ(s.Correct[1], 5);
  EXPECT_EQ(e.PercentByCategory[1], 50);  // the mean of 75 and 33.33 would be 54.17
  EXPECT_EQ(e.PercentByCategory[2], 0);
  EXPECT_EQ(e.PercentByCategory[4], 100);
  // No exam held Microbiology: no questions, no percentage, 0 right.
  EXPECT_EQ(s.Questions[3], 0);
  EXPECT_EQ(s.Correct[3], 0);
  EXPECT_EQ(e.PercentByCategory[3], fields::kEmptyReal);
  EXPECT_EQ(s.QuestionCount, 17);
  EXPECT_EQ(s.TotalCorrect, 9);
  // 900/17 has no exact binary value, so this comparison allows for rounding, where the 50, 0 and
  // 100 above are exact.
  EXPECT_DOUBLE_EQ(e.OverallPercent, 900.0 / 17);
}

TEST_F(ReportsTest, SumsBeyond16BitsAreShownWhole) {
  // Behavioral Science, every answer right, in exams of 160 questions and one of rest.
  const struct {
    int fullExams;
    int16_t rest;
    const char* shown;  // the Behavioral Science question count, from screen column 35
  } kCases[] = {
      {204, 127, " 32767"},   // the integer blank, as a sum
      {205, 0, " 32800"},     // past 16 bits
      {700, 0, "112000"},     // past the 5 digits: the field grows to the left
      {1, 0, "   160"},     // and a narrower sum after it leaves no digit before its field
  };
  for (const auto& c : kCases) {
    StartOver();
    std::vector<scores::ScoreRecord> records(
        c.fullExams, Record("031589", {{{160, 160, 100}, kNotInExam, kNotInExam, kNotInExam, kNotInExam,
                                        kNotInExam, kNotInExam, kNotInExam}},
                            160, 160, 100));
    if (c.rest > 0) {
      records.push_back(Record("031589", {{{c.rest, c.rest, 100}, kNotInExam, kNotInExam, kNotInExam,
                                           kNotInExam, kNotInExam, kNotInExam, kNotInExam}},
                               c.rest, c.rest, 100));
    }
    WriteScores(records);
    reports::SumAllExams();
    ASSERT_FALSE(scores::ScoreFileFailed);
    reports::ShowDiagnosticForm(results::FormMode::kShow, "032089");
    // The label cells up to column 34 are checked too, since a sum that grows to the left must
    // stay within the blanks and not reach the category name.
    EXPECT_EQ(headless::Text(13, 11, 24), "|  Behavioral Science   ") << c.shown;
    EXPECT_EQ(headless::Text(13, 35, 6), c.shown);
    EXPECT_EQ(headless::Text(13, 49, 6), c.shown);
    EXPECT_EQ(headless::Text(13, 62, 6), "100.00");
    // One category holds all the questions, so the cumulative row must show the same sum and widen
    // in the same way.
    EXPECT_EQ(headless::Text(11, 35, 6), c.shown);
    EXPECT_EQ(headless::Text(11, 62, 6), "100.00");
  }
}

// The diagnostic form of exams A and B as first shown, at the date question: every
// character, and the colours of its parts.
void ExpectFirstDiagnosticScreen() {
  EXPECT_EQ(headless::Screen(), DiagnosticScreen("03/20/89", kDateQuestion));
  // Runs of cells with one colour, checked next to the text because a field or painted run that is
  // one column off can leave the characters right. The overall line, for example, is 32 cells long
  // with its leading blank.
  const struct {
    int row, column, length;
    uint8_t attribute;
  } kColours[] = {
      {1, 1, 80, 0x0E},    // the screen cleared in yellow on black
      {2, 25, 27, 0x0E},   // the title box
      {3, 25, 2, 0x0E},
      {3, 27, 23, 0x0C},   // its title
      {6, 11, 32, 0x0B},   // " Overall view of all exams taken", its leading blank too
      {6, 58, 13, 0x0E},   // "Date" and the date
      {7, 11, 60, 0x0E},
      {8, 11, 13, 0x0E},
      {8, 34, 11, 0x0D},   // "# Questions"
      {8, 48, 9, 0x0A},    // "# Correct"
      {8, 59, 9, 0x0C},    // "% Correct"
      {11, 14, 16, 0x0C},  // "Cumulative Score"
      {11, 36, 5, 0x0D},   // the question sums
      {13, 36, 5, 0x0D},
      {11, 50, 5, 0x0A},   // the correct sums
      {20, 50, 5, 0x0A},
      {11, 62, 6, 0x0C},   // the percentages
      {16, 62, 6, 0x0C},
      {13, 14, 18, 0x0B},  // the category names
      {20, 14, 11, 0x0B},
      {13, 11, 1, 0x0E},   // the frame
      {13, 70, 1, 0x0E},
      {21, 11, 60, 0x0E},
  };
  for (const auto& k : kColours) {
    for (int i = 0; i < k.length; ++i) {
      EXPECT_EQ(headless::Attr(k.row, k.column + i), k.attribute) << k.row << "," << k.column + i;
    }
  }
}

TEST_F(ReportsTest, DiagnosticFormAndTheDateQuestion) {
  const struct {
    const char* name;
    std::function<void()> answer;                 // to the date question
    std::vector<std::function<void()>> dateForm;  // the stages of the date form, if any
    std::string shownDate;
  } kCases[] = {
      {"kept", [] { headless::Type("n"); }, {}, "03/20/89"},
      {"changed",
       [] { headless::Type("y"); },
       {[] {
         // The date form has its own key wait, so a case that answers y needs this extra stage.
         // The slashes belong to the form; the digits alone are typed, as month, day and year.
         EXPECT_EQ(headless::Row(24), RowWith(27, "Enter new date -->   /  /  "));
         headless::Type("122589\r");
       }},
       "12/25/89"},
      {"given up", [] { headless::Type("y"); }, {[] { headless::Press(27); }}, "03/20/89"},
  };
  for (const auto& c : kCases) {
    StartOver();
    WriteScores({kExamA, kExamB});
    // The stages follow the report's order: the date question, the date form if the case opens it,
    // then the print question. The form is drawn again even when the date is kept, so the last
    // stage sees it in all three cases.
    std::vector<std::function<void()>> stages = {[&c] {
      ExpectFirstDiagnosticScreen();
      c.answer();
    }};
    stages.insert(stages.end(), c.dateForm.begin(), c.dateForm.end());
    std::string redrawn;
    stages.push_back([&redrawn] {
      redrawn = headless::Screen();
      headless::Type("n");
    });
    Run(reports::AllExamsReport, stages);
    EXPECT_EQ(redrawn, DiagnosticScreen(c.shownDate, kPrintQuestion)) << c.name;
    EXPECT_FALSE(fs::exists(lpt1_)) << c.name;
  }
}

// --- Printing --------------------------------------------------------------------------------

TEST_F(ReportsTest, PrintingAReportSendsItsFormToLpt1) {
  WriteScores({kExamA, kExamB});
  // The first answer keeps the date and the second asks for the printout, so the printed form
  // carries the date of the fixed clock.
  Run(reports::AllExamsReport, {[] { headless::Type("n"); }, [] { headless::Type("y"); }});
  std::vector<std::string> expected = DiagnosticRows("03/20/89");
  EXPECT_EQ(ReadFile(lpt1_), Printout(expected));
  EXPECT_EQ(headless::Row(25), kPrinting);

  // The one-exam report prints its form as it stands on the screen.
  fs::remove(lpt1_);
  WriteScores({kExamA});
  std::vector<std::string> shown;
  // The screen is copied before the answer is typed, so the printout is compared with the form the
  // student saw when asked.
  Run(reports::OneExamReport, {[&shown] {
        shown = ShownRows();
        headless::Type("Y");
      }});
  const std::string printed = ReadFile(lpt1_);
  EXPECT_EQ(printed, Printout(shown));
  EXPECT_NE(printed.find("Exam#    1"), std::string::npos);
  EXPECT_EQ(headless::Row(25), kPrinting);
}

TEST_F(ReportsTest, PrinterErrorThenTheQuestionAgain) {
  WriteScores({kExamA, kExamB});
  // The parent directory does not exist, so the output cannot be opened; this stands in for a
  // printer that is not ready.
  const fs::path offline = dir_ / "no-such-directory" / "lpt1";
  setenv(lpt::kEnvironmentVariable, offline.c_str(), 1);
  std::vector<std::string> rows25;
  auto note = [&rows25](std::function<void()> keys) {
    return [&rows25, keys] {
      rows25.push_back(headless::Row(25));
      keys();
    };
  };
  Run(reports::AllExamsReport,
      {[] { headless::Type("n"); },
       note([] { headless::Type("y"); }),
       note([] { headless::PressExtended(scan::kF1); }),
       note([] { headless::Type("y"); }),
       note([] { headless::Type(" "); }),
       note([this] {
         // Takes effect without restarting the report, so the printer's path must be looked up
         // again at the next attempt. The final comparison also shows that the two failed attempts
         // added nothing to the output.
         setenv(lpt::kEnvironmentVariable, lpt1_.c_str(), 1);  // the printer comes on line
         headless::Type("y");
       })});
  const std::string error = RowWith(17, "** Printer Error **  Press any key to continue");
  EXPECT_EQ(rows25, (std::vector<std::string>{kPrintQuestion, error, kPrintQuestion, error, kPrintQuestion}));
  EXPECT_EQ(ReadFile(lpt1_), Printout(DiagnosticRows("03/20/89")));
  EXPECT_FALSE(fs::exists(offline));
}

}  // namespace
