// The results flow against a real record manager: saving and its retry, the missed
// pool, the results form as a whole screen, printing it and the printer error loop.
#include "exam/results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/flags.h"
#include "exam/scoring.h"
#include "exam/state.h"
#include "exam/testexam.h"
#include "platform/headless.h"
#include "platform/lpt.h"
#include "platform/screentext_testing.h"
#include "platform/systime.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "storage/missed.h"
#include "storage/rmcall.h"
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

TEST_F(ResultsTest, TheSavedRecordHoldsTheExamsResults) {
  OpenFiles();
  testexam::Fill(kMixedExam);
  Run({Key("n"), Key("y"), Key("n"), Key(" ")});
  const std::string bytes = FileBytes(scores::kFileName);
  ASSERT_EQ(bytes.size(), sizeof(scores::ScoreRecord));
  scores::ScoreRecord r;
  std::memcpy(&r, bytes.data(), sizeof r);
  EXPECT_EQ(r.Date.text(), "031589");
  // Behavioral Science 2 of 3, Pharmacology 0 of 1, Anatomy 2 of 2, the rest blank.
  const int16_t kQuestions[8] = {3, 1, kEmptyInteger, kEmptyInteger, kEmptyInteger, kEmptyInteger, 2, kEmptyInteger};
  const int16_t kCorrect[8] = {2, 0, kEmptyInteger, kEmptyInteger, kEmptyInteger, kEmptyInteger, 2, kEmptyInteger};
  const double kPercent[8] = {200.0 / 3, 0, fields::kEmptyReal, fields::kEmptyReal,
                              fields::kEmptyReal, fields::kEmptyReal, 100, fields::kEmptyReal};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(r.QuestionsPerCategory[c], kQuestions[c]) << c;
    EXPECT_EQ(r.CorrectPerCategory[c], kCorrect[c]) << c;
    EXPECT_EQ(r.PercentPerCategory[c], scores::ToReal6(kPercent[c])) << c;
  }
  EXPECT_EQ(r.QuestionCount, 6);
  EXPECT_EQ(r.CorrectCount, 4);
  EXPECT_EQ(r.Percent, scores::ToReal6(400.0 / 6));
}

// The answer history's record of a finished exam, as a comparable line per position.
std::vector<std::string> Answers(const history::Exam& h) {
  std::vector<std::string> lines;
  for (const history::Answer& a : h.answers) {
    lines.push_back(std::to_string(a.number) + " c" + std::to_string(a.category) + " " +
                    (a.choice < 0 ? std::string("-") : std::to_string(a.choice)) +
                    (a.right ? " right" : " wrong") + (a.sure ? " sure" : " not-sure"));
  }
  return lines;
}

TEST_F(ResultsTest, TheHistoryRecordOfAnExam) {
  OpenFiles();
  // 1 right and sure; 501 wrong and guessed; 2 unanswered; 3006 right and guessed.
  testexam::Fill({{1, 'A', 'A'}, {501, 'B', 'C'}, {2, 'C', ' '}, {3006, 'D', 'D'}}, {2, 4});
  exam::ExamRecord& e = exam::ExamState;
  // The stored choices shown under A to E at each position.
  const int16_t kLayouts[4][5] = {{3, 1, 2, 4, 5}, {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {2, 3, 4, 1, 5}};
  for (int p = 1; p <= 4; ++p) std::copy_n(kLayouts[p - 1], 5, e.AnswerOrders[p].ChoiceAt + 1);
  e.Timed = true;
  e.TimeLeft = 100;  // of 4 x 45 seconds
  scores::CurrentScore.Date.assign("031589");

  history::Exam h = results::ExamHistory();
  EXPECT_EQ(h.examNumber, 0);
  EXPECT_EQ(std::string(h.date, 6), "031589");
  EXPECT_FALSE(h.missedExam);
  EXPECT_TRUE(h.timed);
  EXPECT_EQ(h.secondsAllowed, 180);
  EXPECT_EQ(h.secondsUsed, 80);
  EXPECT_EQ(Answers(h), (std::vector<std::string>{"1 c1 2 right sure", "501 c2 2 wrong not-sure",
                                                  "2 c1 - wrong not-sure", "3006 c7 0 right not-sure"}));

  // Untimed, and a missed-questions exam: no times, whatever the clock last said; the time
  // up of a timed one is all the time allowed.
  MissedExam();
  e.Timed = false;
  h = results::ExamHistory();
  EXPECT_TRUE(h.missedExam);
  EXPECT_FALSE(h.timed);
  EXPECT_EQ(h.secondsAllowed, 0);
  EXPECT_EQ(h.secondsUsed, 0);
  e.Timed = true;
  e.TimeLeft = -2;
  h = results::ExamHistory();
  EXPECT_EQ(h.secondsUsed, 180);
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

  // Each save put the exam's answers into the history too, under its exam number.
  std::vector<history::Exam> saved;
  ASSERT_TRUE(history::ReadAll(".", &saved).ok());
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].examNumber, 1);
  EXPECT_EQ(saved[1].examNumber, 2);
  EXPECT_EQ(Answers(saved[1]).size(), 3u);
  EXPECT_FALSE(saved[1].answers[1].sure);  // 501, the guess
  EXPECT_EQ(std::filesystem::status(history::kFileName).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The history cannot be written: said once on row 12, and the score record and the
// missed pool are saved as ever.
TEST_F(ResultsTest, AHistoryThatCannotBeWrittenIsShownOnceAndLosesNothingElse) {
  OpenFiles();
  testexam::Fill(kMixedExam);
  std::filesystem::create_directory(history::kFileName);
  Run({Key("n"), Key("y"), Asked(12, 17, "** History Error **  Press any key to continue", " "), Key("n"),
       Key(" ")});
  EXPECT_EQ(scores::SavedExamNumber, 1);
  EXPECT_EQ(std::filesystem::file_size(scores::kFileName), 97u);
  EXPECT_EQ(MissedEntries(), (std::vector<std::pair<int, int>>{{3, 1}, {501, 1}}));
  EXPECT_TRUE(std::filesystem::is_directory(history::kFileName));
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

// Two sessions recording their exams' misses into one pool at once, round after round:
// every increment lands, and no insert meets one of the other session (no pop-up, whose
// key wait would end the session that shows it).
TEST_F(ResultsTest, TwoProcessesUpdatingTheMissedPoolAtOnceLoseNothing) {
  constexpr int kSessions = 2;
  constexpr int kRounds = 12;
  OpenFiles({{5, 1}, {7, 3}});
  std::vector<Position> wrong;
  for (int16_t n = 1; n <= 16; ++n) wrong.push_back({n, 'A', 'B'});
  testexam::Fill(wrong);
  scoring::ComputeResults();
  ASSERT_EQ(exam::ExamState.WrongCount, 16);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  fflush(stdout);
  pid_t children[kSessions];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      char start;
      if (read(go[0], &start, 1) != 1) _exit(1);
      // A session of its own: its own connection and its own handle on the file.
      missed::MissedFileFailed = false;
      missed::OpenMissedFile();
      for (int round = 0; round < kRounds; ++round) results::UpdateMissedPool();
      missed::CloseMissedFile();
      _exit(missed::MissedFileFailed ? 2 : 0);
    }
  }
  close(go[0]);
  ASSERT_EQ(write(go[1], "gg", kSessions), kSessions);
  close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::vector<std::pair<int, int>> expected;
  for (int n = 1; n <= 16; ++n) {
    const int before = n == 5 ? 1 : n == 7 ? 3 : 0;
    expected.emplace_back(n, before + kSessions * kRounds);
  }
  EXPECT_EQ(MissedEntries(), expected);
}

// The disk fills up part way through recording an exam's misses: one pop-up for the exam,
// and the pool stays as it was before the exam, counts included.
TEST_F(ResultsTest, AFullDiskDuringTheMissedPoolUpdateShowsOnePopupAndWritesNothing) {
  testbank::Stop();
  ASSERT_TRUE(testbank::Start({"--test-page-limit", "6"}).ok());
  OpenFiles({{1, 1}, {2, 4}, {3, 1}});
  // Fill the file to the last page with entries of its own handle.
  rmcall::PositionBlock block{};
  std::vector<uint8_t> name(missed::kFileName, missed::kFileName + sizeof missed::kFileName);
  missed::MissedRecord record{};
  std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(&record), sizeof record);
  uint16_t length = sizeof record;
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kOpen, block, bytes, length, name, 0), 0);
  int16_t status = 0;
  for (int16_t n = 4000; n < 7000 && status == 0; ++n) {
    record = {n, 1};
    length = sizeof record;
    std::span<uint8_t> key(reinterpret_cast<uint8_t*>(&record.Number), 2);
    status = rmcall::CallRecordManager(rmcall::kInsert, block, bytes, length, key, 0);
  }
  ASSERT_EQ(status, 18);
  rmcall::CallRecordManager(rmcall::kClose, block, bytes, length, name, 0);
  const std::vector<std::pair<int, int>> before = MissedEntries();

  // Three entries to count up, then questions the full file has no room for.
  testexam::Fill({{1, 'A', 'B'}, {2, 'A', ' '}, {3, 'A', 'C'}, {10, 'A', 'B'}, {11, 'A', 'B'},
                  {12, 'A', 'B'}});
  scoring::ComputeResults();
  int popups = 0;
  headless::Stages({[&] {
    ++popups;
    EXPECT_EQ(headless::Text(11, 25, 32), "║  ERROR CODE     18           ║");
    headless::Type("\r");
  }});
  results::UpdateMissedPool();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(MissedEntries(), before);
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
