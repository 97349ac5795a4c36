// Scoring: counts, percentages and blanks by category, the review list, the ratings.
#include "exam/scoring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exam/state.h"
#include "exam/testexam.h"
#include "platform/headless.h"
#include "screen/fields.h"
#include "storage/pools.h"

namespace {

using fields::kEmptyInteger;
using fields::kEmptyReal;

using testexam::Position;

// First numbers of categories 1 (Behavioral Science), 2 (Pharmacology), 7 (Anatomy).
constexpr int16_t kBehavioral = 1;
constexpr int16_t kPharmacology = 501;
// The tests add 1 or 2 to these first numbers to get further questions of the same category.
constexpr int16_t kAnatomy = 3006;

// Each test fills exam::ExamState through testexam::Fill, runs ComputeResults and reads the
// outcome back from that same shared record. In the braces a position is its question number, the
// right letter and the given answer, with a space for no answer. An optional second list names the
// positions confirmed as guessed, in order.
class ScoringTest : public ::testing::Test {
 protected:
  // ComputeResults writes to the console and looks up question categories, so the headless console
  // and the category ranges must be in place before a test body runs.
  void SetUp() override {
    headless::Install();
    pools::InitCategoryRanges();
  }

  // The review list as (number, position) pairs.
  static std::vector<std::pair<int, int>> ReviewList() {
    std::vector<std::pair<int, int>> list;
    // Entries count from 1, and the length comes from the counts that ComputeResults leaves
    // behind, so this is meaningful only after scoring.
    for (int i = 1; i <= scoring::ReviewListLength(); ++i) {
      list.emplace_back(exam::ExamState.ReviewNumbers[i], exam::ExamState.ReviewPositions[i]);
    }
    return list;
  }
};

// An unanswered position counts as wrong and enters the review list. A requested category with
// nothing right gets a real 0 and 0.0, which must stay distinct from the blank markers of a
// category that was not requested.
TEST_F(ScoringTest, NothingAnswered) {
  testexam::Fill({{kBehavioral, 'A', ' '}, {kAnatomy, 'C', ' '}, {kBehavioral + 1, 'E', ' '}});
  scoring::ComputeResults();
  const exam::ExamRecord& e = exam::ExamState;
  // The text starts at column 27, so 26 blanks, 25 characters and 29 blanks make up the full
  // 80-column row.
  EXPECT_EQ(headless::Row(12), std::string(26, ' ') + "Computing the results ..." + std::string(29, ' '));
  EXPECT_TRUE(headless::WasPresented(12, 27, "Computing the results ..."));  // shown while it works
  EXPECT_EQ(e.TotalCorrect, 0);
  EXPECT_EQ(e.WrongCount, 3);
  EXPECT_EQ(e.OverallPercent, 0.0);
  EXPECT_EQ(e.CorrectByCategory[1], 0);
  EXPECT_EQ(e.PercentByCategory[1], 0.0);
  EXPECT_EQ(e.CorrectByCategory[7], 0);
  EXPECT_EQ(e.PercentByCategory[7], 0.0);
  for (int k : {2, 3, 4, 5, 6, 8}) {
    EXPECT_EQ(e.CorrectByCategory[k], kEmptyInteger) << k;
    EXPECT_EQ(e.PercentByCategory[k], kEmptyReal) << k;
  }
  const std::vector<std::pair<int, int>> expected = {{kBehavioral, 1}, {kAnatomy, 2}, {kBehavioral + 1, 3}};
  EXPECT_EQ(ReviewList(), expected);
  EXPECT_EQ(scoring::RatingMessage(e.OverallPercent), "You didn't even make the scale !!!");
}

// With every answer right the review list is empty, and exactly 100 percent reaches the last band,
// which holds no other whole percentage up to 100.
TEST_F(ScoringTest, AllRightIsAGenius) {
  testexam::Fill({{kBehavioral, 'A', 'A'}, {kPharmacology, 'B', 'B'}, {kAnatomy, 'E', 'E'}});
  scoring::ComputeResults();
  const exam::ExamRecord& e = exam::ExamState;
  EXPECT_EQ(e.TotalCorrect, 3);
  EXPECT_EQ(e.WrongCount, 0);
  EXPECT_EQ(e.OverallPercent, 100.0);
  for (int k : {1, 2, 7}) EXPECT_EQ(e.PercentByCategory[k], 100.0) << k;
  EXPECT_TRUE(ReviewList().empty());
  EXPECT_EQ(scoring::RatingMessage(e.OverallPercent), "You are a genius, keep up the good work !!!");
}

TEST_F(ScoringTest, TwoOfThreeByCategoryAndOverall) {
  // Behavioral Science 2 of 3, Pharmacology 0 of 1 (a wrong letter), Anatomy 1 of 2.
  testexam::Fill({{kBehavioral, 'A', 'A'},
        {kPharmacology, 'B', 'C'},
        {kBehavioral + 1, 'C', 'C'},
        {kAnatomy, 'D', ' '},
        {kBehavioral + 2, 'E', 'D'},
        {kAnatomy + 1, 'B', 'B'}});
  scoring::ComputeResults();
  const exam::ExamRecord& e = exam::ExamState;
  EXPECT_EQ(e.TotalCorrect, 3);
  EXPECT_EQ(e.WrongCount, 3);
  EXPECT_EQ(e.CorrectByCategory[1], 2);
  // 200 / 3 has no exact binary form, so this comparison allows a small rounding difference; the
  // other percentages here are exact.
  EXPECT_DOUBLE_EQ(e.PercentByCategory[1], 200.0 / 3);
  EXPECT_EQ(e.CorrectByCategory[2], 0);
  EXPECT_EQ(e.PercentByCategory[2], 0.0);
  EXPECT_EQ(e.CorrectByCategory[7], 1);
  EXPECT_EQ(e.PercentByCategory[7], 50.0);
  EXPECT_EQ(e.OverallPercent, 50.0);
  // Width 6 with 2 decimals is also the format of the score table's percent field.
  EXPECT_EQ(fields::FormatNumber(e.PercentByCategory[1], 6, 2), " 66.67");
  // The fraction is cut off first: 66.67 becomes 66, and 66 / 10 picks band 6.
  EXPECT_EQ(scoring::RatingMessage(e.PercentByCategory[1]), "Hey, half way through the 2nd year, not bad !!!");
  // A wrong letter and a missing answer are listed alike, in exam order: positions 2 and 5 have
  // wrong letters, position 4 has none.
  const std::vector<std::pair<int, int>> expected = {{kPharmacology, 2}, {kAnatomy, 4}, {kBehavioral + 2, 5}};
  EXPECT_EQ(ReviewList(), expected);
}

// Confirmations are appended without removing repeats. With one wrong answer and three
// confirmations the list has 1 + 3 = 4 entries, and position 3 appears both as a wrong answer and
// as a guess.
TEST_F(ScoringTest, GuessedConfirmationsFollowTheWrongAnswersRightOnesIncluded) {
  // Position 1 right and guessed twice, position 3 wrong and guessed once.
  testexam::Fill({{kBehavioral, 'A', 'A'}, {kPharmacology, 'B', 'B'}, {kAnatomy, 'C', 'D'}}, {1, 3, 1});
  scoring::ComputeResults();
  EXPECT_EQ(exam::ExamState.TotalCorrect, 2);
  EXPECT_EQ(exam::ExamState.WrongCount, 1);
  const std::vector<std::pair<int, int>> expected = {
      {kAnatomy, 3}, {kBehavioral, 1}, {kAnatomy, 3}, {kBehavioral, 1}};
  EXPECT_EQ(ReviewList(), expected);
}

TEST_F(ScoringTest, TheReviewListStopsAtItsLastPlace) {
  // 160 unanswered positions and 180 guessed confirmations: 20 of them fit.
  std::vector<Position> positions;
  for (int16_t i = 0; i < exam::kMaxQuestions; ++i) {
    // Cycles through the eight categories and moves one number on after each round, so no question
    // repeats: i = 0 takes the first number of category 1, i = 9 the second number of category 2.
    positions.push_back({static_cast<int16_t>(pools::CategoryRanges[i % 8 + 1].first + i / 8), 'A', ' '});
  }
  std::vector<int16_t> guessed;
  // Confirmed positions run 2 to 8 and start over. Beginning at 2 makes the first confirmation
  // differ from position 1, the first entry of the list.
  for (int16_t g = 0; g < exam::kPositions; ++g) guessed.push_back(static_cast<int16_t>(g % 7 + 2));
  testexam::Fill(positions, guessed);
  // Kept from before scoring, to check afterwards that the first review entry still holds it.
  const int16_t firstNumber = exam::ExamState.QuestionNumbers[1];
  scoring::ComputeResults();
  const exam::ExamRecord& e = exam::ExamState;
  EXPECT_EQ(e.WrongCount, exam::kMaxQuestions);
  // 160 + 180 would be 340; the length is capped at the 180 places.
  EXPECT_EQ(scoring::ReviewListLength(), exam::kPositions);
  EXPECT_EQ(e.ReviewPositions[160], 160);
  EXPECT_EQ(e.ReviewPositions[161], 2);
  // Entry 180 is confirmation g = 19, counted from 0, so its position is 5 + 2 = 7.
  EXPECT_EQ(e.ReviewPositions[180], 19 % 7 + 2);  // the 20th confirmation
  // Nothing ran past the numbers into the positions that follow them.
  EXPECT_EQ(e.ReviewNumbers[1], firstNumber);
  EXPECT_EQ(e.ReviewPositions[1], 1);
}

TEST_F(ScoringTest, ACategoryRequestedWithNoQuestionsHasNoPercentage) {
  testexam::Fill({{kBehavioral, 'A', 'A'}});
  // Set after Fill, so that this 0 is what scoring sees. It is a request for no questions, not the
  // blank marker, so the count becomes 0 while the percentage stays blank instead of dividing by
  // zero.
  exam::ExamState.Requested[2] = 0;
  scoring::ComputeResults();
  EXPECT_EQ(exam::ExamState.CorrectByCategory[2], 0);
  EXPECT_EQ(exam::ExamState.PercentByCategory[2], kEmptyReal);
  EXPECT_EQ(exam::ExamState.PercentByCategory[1], 100.0);
}

// Checks the lower edge of every band, and for several bands a value just under the next edge.
// Those show that the percentage is truncated, not rounded: 89.99 becomes 89 and stays in band 8,
// and 99.99 does not reach the message for 100.
TEST_F(ScoringTest, RatingBands) {
  const struct {
    double percent;
    const char* message;
  } kCases[] = {
      {0.0, "You didn't even make the scale !!!"},
      {9.99, "You didn't even make the scale !!!"},
      {10.0, "Not Bad for a high school student !!!"},
      {19.99, "Not Bad for a high school student !!!"},
      {20.0, "This test is restricted only to high school graduates and above !!!"},
      {30.0, "Maybe You should consider becoming a lawyer !!!"},
      {40.0, "That's O.K for a 1st year medical student such as You !!!"},
      {50.0, "Your doing great for your 1st day in the 2nd year !!!"},
      {59.99, "Your doing great for your 1st day in the 2nd year !!!"},
      {60.0, "Hey, half way through the 2nd year, not bad !!!"},
      {70.0, "Now, we're talking FMGEMS !!!"},
      {80.0, "FMGEMS, NBME and FLEX, we are ready !!!"},
      {89.99, "FMGEMS, NBME and FLEX, we are ready !!!"},
      {90.0, "For DOCTORS ONLY !!!"},
      {99.99, "For DOCTORS ONLY !!!"},
      {100.0, "You are a genius, keep up the good work !!!"},
  };
  // The percentage is added to the failure text, since all cases share this one line.
  for (const auto& c : kCases) EXPECT_EQ(scoring::RatingMessage(c.percent), c.message) << c.percent;
}

}  // namespace
