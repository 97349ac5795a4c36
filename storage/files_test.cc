// The question bank, the missed-questions file and the pools against a real record
// manager: missing files created empty, reads by number and in key order, the missed
// counts, and the loaders' category boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "screen/fields.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/questions.h"
#include "storage/testbank.h"

namespace {

using fields::kEmptyInteger;

// Each test gets its own headless screen and record manager. The tests write their data files
// before testbank::OpenFiles, which must also set the category ranges and load the bank pools,
// since BankPool and CategoryOf are checked straight after it.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(testbank::Start().ok());
  }
  void TearDown() override { testbank::Stop(); }
};

TEST_F(FilesTest, MissingFilesAreCreatedEmpty) {
  testbank::OpenFiles();
  EXPECT_FALSE(questions::QuestionFileFailed);
  EXPECT_FALSE(missed::MissedFileFailed);
  EXPECT_TRUE(std::filesystem::exists(questions::kFileName));
  EXPECT_TRUE(std::filesystem::exists(missed::kFileName));
  // A category without questions holds kEmptyInteger, not 0, so code that reads a count must test
  // for that value before using it as a number.
  for (int c = 1; c <= pools::kCategories; ++c) EXPECT_EQ(pools::BankPool.Counts[c], kEmptyInteger);
  EXPECT_FALSE(questions::GetQuestion(1));
  EXPECT_FALSE(missed::FindMissedNear(1));
  // Nothing was shown: the screen is still blank.
  EXPECT_EQ(headless::Row(9), std::string(80, ' '));
}

// Only a missing file is created: a bank that is not a record manager file is shown in
// the pop-up and left as it is, and the other file opens all the same.
TEST_F(FilesTest, ADamagedBankIsShownAndLeftAlone) {
  const std::string garbage = "not a question bank\n";
  std::ofstream(questions::kFileName, std::ios::binary) << garbage;
  std::vector<std::string> popups;
  // Runs at each wait for a key: it keeps the two text lines of the pop-up, then presses Enter,
  // without which the wait would not end.
  headless::OnIdle([&] {
    popups.push_back(headless::Text(11, 28, 26) + "|" + headless::Text(12, 28, 26));
    headless::Press('\r');
  });
  testbank::OpenFiles();
  // Exactly one entry: the missed file was opened without a pop-up of its own.
  EXPECT_EQ(popups, (std::vector<std::string>{"ERROR CODE     30         |Not A Record Manager File "}));
  EXPECT_TRUE(questions::QuestionFileFailed);
  EXPECT_FALSE(missed::MissedFileFailed);
  EXPECT_EQ(pools::BankPool.Counts[1], kEmptyInteger);
  EXPECT_FALSE(questions::GetQuestion(1));
  EXPECT_FALSE(missed::FindMissedNear(1));
  // Closing the bank that never opened is shown too.
  testbank::CloseFiles();
  // The callback holds a reference to popups, a local, so it is removed before the test returns.
  headless::OnIdle(nullptr);
  // One pop-up from the open and one from the close, so the two failed reads in between showed
  // nothing.
  EXPECT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups.back(), "ERROR CODE      3         |No Open                   ");
  std::ifstream in(questions::kFileName, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST_F(FilesTest, QuestionReads) {
  testbank::WriteBank({3, 5, 9});
  testbank::OpenFiles();
  ASSERT_TRUE(questions::GetQuestionAtOrAfter(1));
  EXPECT_EQ(questions::CurrentQuestion.Number, 3);
  EXPECT_EQ(questions::CurrentQuestion.TextLines[0].text(), "Question 3");
  // The search starts strictly after the given number: from 3 it passes the gap at 4 and lands on
  // 5.
  ASSERT_TRUE(questions::GetNextQuestion(3));
  EXPECT_EQ(questions::CurrentQuestion.Number, 5);

  ASSERT_TRUE(questions::GetQuestion(9));
  EXPECT_FALSE(questions::GetNextQuestion(9));  // after the last

  ASSERT_TRUE(questions::GetQuestion(5));
  questions::QuestionRecord before;
  // Copied as raw bytes, padding included, so that memcmp can compare the whole record.
  std::memcpy(&before, &questions::CurrentQuestion, sizeof(before));
  EXPECT_FALSE(questions::GetQuestion(4));
  // A failed read leaves CurrentQuestion as it was, still holding question 5.
  EXPECT_EQ(std::memcmp(&before, &questions::CurrentQuestion, sizeof(before)), 0);
}

TEST_F(FilesTest, MissedCountsAndFindNear) {
  testbank::OpenFiles();
  // The first round finds no record and inserts 1503 with a count of 1; the next two read it back
  // and raise it to 2, then 3.
  for (int exam = 0; exam < 3; ++exam) {
    if (missed::GetMissed(1503)) {
      missed::CurrentMissed.TimesMissed += 1;
      missed::UpdateMissed(missed::CurrentMissed);
    } else {
      missed::InsertMissed({1503, 1});
    }
  }
  ASSERT_TRUE(missed::GetMissed(1503));
  EXPECT_EQ(missed::CurrentMissed.TimesMissed, 3);
  EXPECT_FALSE(missed::GetNextMissed(1503));
  testbank::CloseFiles();

  // Replaces the earlier contents: had 1503 survived, the search from 1 would not end at 3006.
  testbank::WriteMissed({{3006, 1}});
  testbank::OpenFiles();
  EXPECT_TRUE(missed::FindMissedNear(1));  // found by the second look
  EXPECT_EQ(missed::CurrentMissed.Number, 3006);
}

TEST_F(FilesTest, BankPoolsByCategory) {
  std::vector<int16_t> numbers = testbank::Numbers(1, 40);
  for (int16_t n : testbank::Numbers(7000, 7010)) numbers.push_back(n);
  numbers.push_back(3507);  // in no category
  testbank::WriteBank(numbers);
  testbank::OpenFiles();
  // Place 0 is a filler, since categories count from 1. Numbers 7000 to 7010 make the 11 of
  // category 8, and 3507 falls just past category 7, which ends at 3506.
  const int16_t expected[] = {0, 40, kEmptyInteger, kEmptyInteger, kEmptyInteger,
                              kEmptyInteger, kEmptyInteger, kEmptyInteger, 11};
  for (int c = 1; c <= pools::kCategories; ++c) {
    EXPECT_EQ(pools::BankPool.Counts[c], expected[c]) << "category " << c;
  }
  EXPECT_EQ(pools::BankPool.Numbers[1][1], 1);
  EXPECT_EQ(pools::BankPool.Numbers[1][40], 40);
  // The test bank gives question n the correct choice n % 5, so question 7 has choice 2.
  EXPECT_EQ(pools::BankPool.CorrectChoices[1][7], 7 % 5);
  EXPECT_EQ(pools::BankPool.Numbers[8][11], 7010);
}

TEST_F(FilesTest, RangeBoundaries) {
  // Numbers on both sides of the range edges, with category 0 for those that no range holds.
  struct Case {
    int16_t number;
    int category;
  } cases[] = {{500, 1}, {501, 2}, {1001, 2}, {1002, 3}, {3506, 7}, {3507, 0}, {6999, 0},
               {7000, 8}, {7500, 8}, {7501, 0}, {0, 0}};
  testbank::WriteBank({500, 501, 1001, 1002});
  testbank::OpenFiles();
  for (const Case& c : cases) EXPECT_EQ(pools::CategoryOf(c.number), c.category) << c.number;
  EXPECT_EQ(pools::BankPool.Counts[1], 1);
  EXPECT_EQ(pools::BankPool.Counts[2], 2);
  EXPECT_EQ(pools::BankPool.Numbers[2][2], 1001);
  EXPECT_EQ(pools::BankPool.Counts[3], 1);
}

TEST_F(FilesTest, CategoryStopsAtFiftyPlaces) {
  testbank::WriteBank(testbank::Numbers(1, 60));
  testbank::OpenFiles();
  // Questions 51 to 60 belong to category 1 too but are dropped; the first 50 in number order
  // stay.
  EXPECT_EQ(pools::BankPool.Counts[1], 50);
  EXPECT_EQ(pools::BankPool.Numbers[1][50], 50);
}

TEST_F(FilesTest, MissedPools) {
  testbank::WriteBank({1, 2, 3, 600});
  testbank::WriteMissed({{1, 2}, {2, 1}, {3, 1}, {600, 1}, {4500, 1}});
  testbank::OpenFiles();
  pools::LoadMissedPools();
  EXPECT_EQ(headless::Text(24, 23, 33), "Loading your missed questions ...");
  // Questions 1, 2, 3 and 600 count once each, however often they were missed; 4500 lies in no
  // category.
  EXPECT_EQ(pools::MissedPoolTotal, 4);
  EXPECT_EQ(pools::MissedPool.Counts[1], 3);
  EXPECT_EQ(pools::MissedPool.Counts[2], 1);
  EXPECT_EQ(pools::MissedPool.CorrectChoices[2][1], 600 % 5);
  testbank::CloseFiles();

  // Reloaded with fewer entries, and a number the bank lacks: the places past the new
  // count hold 0, and the unknown question is not offered.
  testbank::WriteMissed({{2, 1}, {7, 1}, {4500, 1}});
  testbank::OpenFiles();
  pools::LoadMissedPools();
  // Only question 2 remains: 7 is in category 1 but not in the bank, and 4500 has no category.
  EXPECT_EQ(pools::MissedPoolTotal, 1);
  EXPECT_EQ(pools::MissedPool.Counts[1], 1);
  EXPECT_EQ(pools::MissedPool.Numbers[1][1], 2);
  // The first load left question 2 here and 3 in the next place, so the zeros show that old
  // entries are cleared.
  EXPECT_EQ(pools::MissedPool.Numbers[1][2], 0);
  EXPECT_EQ(pools::MissedPool.Numbers[1][3], 0);
  EXPECT_EQ(pools::MissedPool.Counts[2], kEmptyInteger);
  EXPECT_EQ(pools::MissedPool.Numbers[2][1], 0);
}

TEST_F(FilesTest, MissedFileWithOnlyUncategorisedEntry) {
  testbank::WriteBank({1});
  testbank::WriteMissed({{4500, 1}});
  testbank::OpenFiles();
  pools::LoadMissedPools();
  // The total is a true 0 even though every count holds kEmptyInteger, so it is no plain sum of
  // the counts.
  EXPECT_EQ(pools::MissedPoolTotal, 0);
  for (int c = 1; c <= pools::kCategories; ++c) EXPECT_EQ(pools::MissedPool.Counts[c], kEmptyInteger);
}

}  // namespace
