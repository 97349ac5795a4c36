// The results flow against a real record manager: saving and its retry, the missed
// pool, the results form as a whole screen, printing it and the printer error loop.
#include "exam/results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "exam/scoring.h"
#include "exam/state.h"
#include "exam/testexam.h"
#include "platform/headless.h"
#include "platform/lpt.h"
#include "platform/screentext_testing.h"
#include "platform/systime.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "shell/shell.h"
#include "storage/missed.h"
#include "storage/scores.h"
#include "storage/testbank.h"

namespace {

using screentext::Padded;

using fields::kEmptyInteger;
using testexam::Position;

// Behavioral Science 2 of 3, Pharmacology 0 of 1, Anatomy 2 of 2: 4 of 6.
const std::vector<Position> kMixedExam = {
    {1, 'A', 'A'}, {501, 'B', 'C'}, {2, 'C', 'C'}, {3006, 'D', 'D'}, {3, 'E', ' '}, {3007, 'B', 'B'},
};
const std::vector<Position> kAllRight = {{1, 'A', 'A'}, {501, 'B', 'B'}, {3006, 'E', 'E'}};

// The results form of kMixedExam saved as exam 1 on 03/15/89, as its 60 columns.
const std::vector<std::string> kMixedForm = {
    "              |============================|",
    "              | Basic Science Exam Results |",
    "              |============================|",
    "",
    " Exam#    1                                   Date 03/15/89",
    "|==========================================================|",
    "|  Category            # Questions   # Correct  % Correct  |",
    "|  ------------------  -----------   ---------  ---------  |",
    "|                                                          |",
    "|  Cumulative Score          6             4        66.67  |",
    "|                                                          |",
    "|  Behavioral Science        3             2        66.67  |",
    "|  Pharmacology              1             0         0.00  |",
    "|  Microbiology                                            |",
    "|  Physiology                                              |",
    "|  Biochemistry                                            |",
    "|  Pathology                                               |",
    "|  Anatomy                   2             2       100.00  |",
    "|  FMGEMS TEST                                             |",
    "|==========================================================|",
};

// The same on the screen while the print question stands on row 25.
const std::string kMixedScreen = R"(
                        |============================|
                        | Basic Science Exam Results |
                        |============================|

           Exam#    1                                   Date 03/15/89
          |==========================================================|
          |  Category            # Questions   # Correct  % Correct  |
          |  ------------------  -----------   ---------  ---------  |
          |                                                          |
          |  Cumulative Score          6             4        66.67  |
          |                                                          |
          |  Behavioral Science        3             2        66.67  |
          |  Pharmacology              1             0         0.00  |
          |  Microbiology                                            |
          |  Physiology                                              |
          |  Biochemistry                                            |
          |  Pathology                                               |
          |  Anatomy                   2             2       100.00  |
          |  FMGEMS TEST                                             |
          |==========================================================|
           Hey, half way through the 2nd year, not bad !!!


                     Do you want to print the results (Y/N)?)";

std::string At(int column, const std::string& text) { return Padded(std::string(column - 1, ' ') + text); }

constexpr char kSaveQuestion[] = "Do you want to save the results of the exam on disk (Y/N)?";
constexpr char kToMenu[] = "Press any key to return to the main menu. ";
constexpr char kToReview[] = "Press any key to review your exam.";
constexpr char kPrinterError[] = "** Printer Error **  Press any key to continue";

class ResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    ASSERT_TRUE(testbank::Start().ok());
    images::InitScreenRuntime();
    systime::SetClock({1989, 3, 15}, {10, 0, 0, 0});
    lptPath = std::filesystem::absolute("lpt1.prn");
    setenv(lpt::kEnvironmentVariable, lptPath.c_str(), 1);
    shell::MainMenuChoice = "B";
    shell::MissedPoolsStale = false;
    scores::SavedExamNumber = 0;
  }
  void TearDown() override {
    testbank::Stop();
    systime::UseSystemClock();
    unsetenv(lpt::kEnvironmentVariable);
  }

  // Opens the files as start-up does, with these entries in Missed.000.
  static void OpenFiles(const std::vector<std::pair<int16_t, int16_t>>& missedEntries = {}) {
    testbank::WriteMissed(missedEntries);
    testbank::OpenFiles();
  }

  static void MissedExam() {
    shell::MainMenuChoice = "M";
    exam::ExamState.ExamTitle = exam::kMissedExamTitle;
  }

  // A stage that records the screen the student sees at a key wait, then types keys.
  std::function<void()> Key(std::string keys) {
    return [this, keys] {
      seen.push_back(headless::Screen());
      headless::Type(keys);
    };
  }
  // The same, after checking that the row reads text at column.
  std::function<void()> Asked(int row, int column, std::string text, std::string keys,
                              std::function<void()> before = nullptr) {
    return [this, row, column, text, keys, before] {
      seen.push_back(headless::Screen());
      EXPECT_EQ(headless::Row(row), At(column, text));
      if (before) before();
      headless::Type(keys);
    };
  }
  // Runs the results flow with one stage per key wait; every stage must be used.
  void Run(std::vector<std::function<void()>> stages) {
    const size_t before = seen.size();
    const size_t count = stages.size();
    headless::Stages(std::move(stages));
    results::RunResults();
    EXPECT_EQ(seen.size() - before, count) << "the flow waited for fewer keys than expected";
    EXPECT_EQ(images::OutputTarget, images::kToScreen);
  }

  static std::vector<std::pair<int, int>> MissedEntries() {
    std::vector<std::pair<int, int>> entries;
    for (bool found = missed::GetMissedAtOrAfter(1); found; found = missed::GetNextMissed(missed::CurrentMissed.Number)) {
      const int number = missed::CurrentMissed.Number, times = missed::CurrentMissed.TimesMissed;
      entries.emplace_back(number, times);
    }
    return entries;
  }

  static std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Screen rows 2 to 21, columns 11 to 70: the form.
  static std::vector<std::string> FormOnScreen() {
    std::vector<std::string> rows;
    for (int row = 2; row <= 21; ++row) rows.push_back(headless::Text(row, 11, 60));
    return rows;
  }

  std::filesystem::path lptPath;
  std::vector<std::string> seen;
};

TEST_F(ResultsTest, TheFormAsAWholeScreen) {
  OpenFiles();
  testexam::Fill(kMixedExam);
  bool checked = false;
  Run({Key("n"), Key("y"),
       [&] {
         seen.push_back(headless::Screen());
         EXPECT_EQ(seen.back(), kMixedScreen);
         struct {
           int row, column, length;
           uint8_t attribute;
         } kColours[] = {
             {2, 25, 30, 0x0E},   // the rule above the title
             {3, 25, 2, 0x0E},    // "| "
             {3, 27, 27, 0x0C},   // the title
             {3, 54, 1, 0x0E},
             {6, 12, 6, 0x0E},    // "Exam# "
             {6, 18, 4, 0x0E},    // the exam number
             {6, 62, 8, 0x0E},    // the date
             {7, 11, 60, 0x0E},
             {8, 11, 13, 0x0E},   // "|  Category   "
             {8, 34, 11, 0x0D},   // "# Questions"
             {8, 45, 3, 0x0E},
             {8, 48, 9, 0x0A},    // "# Correct"
             {8, 57, 2, 0x0E},
             {8, 59, 9, 0x0C},    // "% Correct"
             {8, 68, 3, 0x0E},
             {11, 14, 16, 0x0C},  // "Cumulative Score"
             {11, 38, 3, 0x0D},   // the question count
             {11, 52, 3, 0x0A},   // right answers
             {11, 62, 6, 0x0C},   // the percentage
             {13, 14, 18, 0x0B},  // "Behavioral Science"
             {13, 38, 3, 0x0D},
             {13, 52, 3, 0x0A},
             {13, 62, 6, 0x0C},
             {19, 14, 7, 0x0B},   // "Anatomy"
             {20, 14, 11, 0x0B},  // "FMGEMS TEST"
             {21, 11, 60, 0x0E},
             {22, 12, 47, 0x0E},  // the rating
         };
         for (const auto& c : kColours) {
           for (int k = c.column; k < c.column + c.length; ++k) {
             EXPECT_EQ(headless::Attr(c.row, k), c.attribute) << "row " << c.row << " column " << k;
           }
         }
         checked = true;
         headless::Type("n");
       },
       Key(" ")});
  EXPECT_TRUE(checked);
  EXPECT_EQ(scores::SavedExamNumber, 1);
}

TEST_F(ResultsTest, ThePrintedFormInTheLpt1File) {
  OpenFiles();
  testexam::Fill(kMixedExam);
  Run({Key("n"), Key("y"), Key("y"), Key(" ")});
  std::string expected = "\r\n";
  for (const std::string& row : kMixedForm) expected += std::string(10, ' ') + Padded(row, 60) + "\r\n";
  expected += '\f';
  EXPECT_EQ(FileBytes(lptPath), expected);
  // Printing left the form on the screen as it was, and the last line below it.
  EXPECT_EQ(FormOnScreen(), [] {
    std::vector<std::string> rows;
    for (const std::string& row : kMixedForm) rows.push_back(Padded(row, 60));
    return rows;
  }());
  EXPECT_EQ(headless::Row(25), At(23, kToReview));
}

TEST_F(ResultsTest, ASavedExamWithEveryAnswerRightLeavesTheMissedPoolAlone) {
  OpenFiles({{1, 3}});
  testexam::Fill(kAllRight, {2, 2});  // right answers confirmed as guesses
  Run({Key("n"), Asked(12, 12, kSaveQuestion, "y"), Key("n"), Key(" ")});
  EXPECT_EQ(exam::ExamState.WrongCount, 0);
  EXPECT_EQ(scoring::ReviewListLength(), 2);
  EXPECT_EQ(scores::SavedExamNumber, 1);
  EXPECT_EQ(std::filesystem::file_size(scores::kFileName), 97u);
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{1, 3}}));
  EXPECT_FALSE(shell::MissedPoolsStale);
  EXPECT_EQ(headless::Row(25), At(19, kToMenu));
}

TEST_F(ResultsTest, AMissedExamIsNeitherSavedNorRecorded) {
  OpenFiles({{1, 1}, {3006, 2}});
  testexam::Fill({{1, 'A', 'B'}, {3006, 'C', ' '}});
  MissedExam();
  Run({Key("n"), Key("n"), Key(" ")});
  for (const std::string& screen : seen) EXPECT_EQ(screen.find(kSaveQuestion), std::string::npos);
  EXPECT_EQ(scores::SavedExamNumber, kEmptyInteger);
  EXPECT_EQ(headless::Text(6, 12, 10), "Exam#     ");
  EXPECT_FALSE(std::filesystem::exists(scores::kFileName));
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{1, 1}, {3006, 2}}));
  EXPECT_FALSE(shell::MissedPoolsStale);
  EXPECT_EQ(headless::Row(25), At(23, kToReview));
}

TEST_F(ResultsTest, AnUnsavedBankExamLeavesTheMissedPoolAlone) {
  OpenFiles({{501, 1}});
  testexam::Fill(kMixedExam);
  Run({Key("n"), Key("n"), Key("n"), Key(" ")});
  EXPECT_EQ(scores::SavedExamNumber, kEmptyInteger);
  EXPECT_EQ(headless::Text(6, 12, 10), "Exam#     ");
  EXPECT_FALSE(std::filesystem::exists(scores::kFileName));
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{501, 1}}));
  EXPECT_FALSE(shell::MissedPoolsStale);
}

TEST_F(ResultsTest, TwoSavedExamsCountTheirWrongAnswers) {
  OpenFiles();
  // Wrong: 1 and 501.
  testexam::Fill({{1, 'A', 'B'}, {501, 'B', 'C'}, {3006, 'C', 'C'}});
  Run({Key("n"), Key("y"), Key("n"), Key(" ")});
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{1, 1}, {501, 1}}));
  EXPECT_TRUE(shell::MissedPoolsStale);
  EXPECT_TRUE(headless::WasPresented(12, 21, "Updating pool of Missed Questions ..."));

  // Wrong: 1 and 3006 (unanswered); 501 right but guessed, which the pool does not see.
  shell::MissedPoolsStale = false;
  testexam::Fill({{1, 'A', 'D'}, {501, 'B', 'B'}, {3006, 'C', ' '}}, {2});
  Run({Key("n"), Key("y"), Key("n"), Key(" ")});
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{1, 2}, {501, 1}, {3006, 1}}));
  EXPECT_TRUE(shell::MissedPoolsStale);
  EXPECT_EQ(scores::SavedExamNumber, 2);
  EXPECT_EQ(std::filesystem::file_size(scores::kFileName), 2 * 97u);
  EXPECT_EQ(headless::Text(6, 12, 10), "Exam#    2");
}

TEST_F(ResultsTest, AFailedSaveIsTriedAgainUntilItSucceeds) {
  OpenFiles();
  testexam::Fill(kMixedExam);
  // A directory where the score file belongs: it cannot be opened as a file.
  std::filesystem::create_directory(scores::kFileName);
  const char kRetry[] = "Do you want to try again (Y/N)?";
  Run({Key("n"), Key("y"), Key(" "), Asked(12, 24, kRetry, "y"), Key(" "),
       Asked(12, 24, kRetry, "y", [] { std::filesystem::remove(scores::kFileName); }), Key("n"),
       Key(" ")});
  EXPECT_EQ(scores::SavedExamNumber, 1);
  EXPECT_FALSE(scores::ScoreFileFailed);
  EXPECT_EQ(std::filesystem::file_size(scores::kFileName), 97u);
  EXPECT_EQ(headless::Text(6, 12, 10), "Exam#    1");
  // The missed pool is updated once, not once per attempt.
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{3, 1}, {501, 1}}));
}

TEST_F(ResultsTest, AFailedSaveGivenUpLeavesTheExamUnsavedButRecordsTheMisses) {
  OpenFiles();
  testexam::Fill(kMixedExam);
  std::filesystem::create_directory(scores::kFileName);
  Run({Key("n"), Key("y"), Key(" "), Asked(12, 24, "Do you want to try again (Y/N)?", "n"), Key("n"),
       Key(" ")});
  EXPECT_EQ(scores::SavedExamNumber, kEmptyInteger);
  EXPECT_FALSE(scores::ScoreFileFailed);
  EXPECT_EQ(headless::Text(6, 12, 10), "Exam#     ");
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{3, 1}, {501, 1}}));
  EXPECT_TRUE(shell::MissedPoolsStale);
}

TEST_F(ResultsTest, APrinterNotReadyIsReportedUntilTheStudentSaysNo) {
  OpenFiles();
  testexam::Fill(kAllRight);
  const std::filesystem::path offLine = std::filesystem::absolute("no-such-dir") / "lpt1";
  setenv(lpt::kEnvironmentVariable, offLine.c_str(), 1);
  Run({Key("n"), Key("n"), Key("y"), Asked(25, 17, kPrinterError, " "), Key("y"),
       Asked(25, 17, kPrinterError, " "), Key("n"), Key(" ")});
  EXPECT_EQ(headless::Row(25), At(19, kToMenu));
  EXPECT_FALSE(std::filesystem::exists(offLine.parent_path()));
}

TEST_F(ResultsTest, AChangedDateGoesOnTheFormAndIntoTheScoreFile) {
  OpenFiles();
  testexam::Fill(kAllRight);
  Run({Key("y"), Key("041589\r"), Key("y"), Key("n"), Key(" ")});
  EXPECT_EQ(headless::Text(6, 62, 8), "04/15/89");
  EXPECT_EQ(FileBytes(scores::kFileName).substr(0, 7), std::string("\x06" "041589"));
}

}  // namespace
