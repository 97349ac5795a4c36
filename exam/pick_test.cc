// Picking and shuffling on hand-filled pools: draws without repetition in category order,
// the shuffle's invariants over many clock seeds, the missed pool, and the generator.
#include "exam/pick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "exam/state.h"
#include "platform/systime.h"
#include "screen/fields.h"
#include "storage/pools.h"

namespace {

using exam::ExamState;
using fields::kEmptyInteger;

// Question numbers and their right choices, as the pools were filled.
std::map<int16_t, int16_t> rightChoice;

void ClearPool(pools::CategoryPools& pool) {
  // Blank, not zero, marks a category without questions, so the counts are set again after the
  // memory is cleared. Categories and places count from 1, and entry 0 stays unused.
  std::memset(&pool, 0, sizeof pool);
  for (int c = 1; c <= pools::kCategories; ++c) pool.Counts[c] = kEmptyInteger;
}

// count questions from first on, the right choice varying with the number.
void FillCategory(pools::CategoryPools& pool, int category, int16_t first, int count) {
  for (int place = 1; place <= count; ++place) {
    const int16_t number = static_cast<int16_t>(first + place - 1);
    pool.Numbers[category][place] = number;
    // Multiplying by 3 before taking the remainder makes five consecutive numbers cover all five
    // choices: 1 to 5 give 3, 1, 4, 2, 0.
    pool.CorrectChoices[category][place] = static_cast<int16_t>(number * 3 % 5);
    // Kept apart from the pool, because drawing reorders the pool's places and the checks need to
    // look an answer up by question number.
    rightChoice[number] = static_cast<int16_t>(number * 3 % 5);
  }
  pool.Counts[category] = static_cast<int16_t>(count);
}

// A set ignores the order of the places, which a draw may change, but shows a lost or doubled
// question.
std::set<int16_t> PoolSet(const pools::CategoryPools& pool, int category) {
  std::set<int16_t> s;
  for (int place = 1; place <= pool.Counts[category]; ++place) s.insert(pool.Numbers[category][place]);
  return s;
}

// The day is fixed because the generator is seeded from the time of day alone.
void SetClock(int hour, int minute, int second, int hundredths) {
  systime::SetClock({2024, 3, 5}, {hour, minute, second, hundredths});
}

// Stands in for setup: it blanks every category before entering the wanted counts, and stores
// their sum as QuestionCount. Picking does not set that total itself, yet the shuffle and the
// checks here depend on it. Name each category once, or the sum will not match the requests.
void Request(std::initializer_list<std::pair<int, int16_t>> counts) {
  for (int c = 1; c <= pools::kCategories; ++c) ExamState.Requested[c] = kEmptyInteger;
  int16_t n = 0;
  for (auto [category, count] : counts) {
    ExamState.Requested[category] = count;
    n = static_cast<int16_t>(n + count);
  }
  ExamState.QuestionCount = n;
}

// Positions count from 1, so the copy skips entry 0, and position p ends up at index p - 1 of the
// result.
std::vector<int16_t> ExamNumbers() {
  return std::vector<int16_t>(ExamState.QuestionNumbers + 1,
                              ExamState.QuestionNumbers + 1 + ExamState.QuestionCount);
}

// Invariant 3 at every position: a permutation of the stored choices whose entry at the
// right display letter is the question's right choice.
void ExpectLayoutsPointAtRightChoice() {
  for (int p = 1; p <= ExamState.QuestionCount; ++p) {
    const exam::AnswerOrder& order = ExamState.AnswerOrders[p];
    std::vector<int16_t> choices(order.ChoiceAt + 1, order.ChoiceAt + 6);
    std::sort(choices.begin(), choices.end());
    ASSERT_EQ(choices, (std::vector<int16_t>{1, 2, 3, 4, 5})) << "position " << p;
    // CorrectPosition is used as an index below, so its range is asserted first.
    ASSERT_GE(order.CorrectPosition, 0);
    ASSERT_LE(order.CorrectPosition, 4);
    // CorrectPosition and the stored right choice count from 0, ChoiceAt and its entries from 1.
    // For question 7 the right choice is 21 % 5 = 1; if it is displayed at D (3), ChoiceAt[4] must
    // be 2.
    EXPECT_EQ(order.ChoiceAt[order.CorrectPosition + 1],
              rightChoice.at(ExamState.QuestionNumbers[p]) + 1)
        << "position " << p;
  }
}

class PickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pools::InitCategoryRanges();
    rightChoice.clear();
    ExamState = exam::ExamRecord{};
    ExamState.ExamTitle = exam::kBankExamTitle;
    FillPools();
    SetClock(10, 15, 30, 0);
  }
  void TearDown() override { systime::UseSystemClock(); }

  // Tests that draw repeatedly call this before each draw: a draw reorders the pool, so the same
  // seed would otherwise give a different exam. The number ranges of the categories must not
  // overlap, since rightChoice is keyed by number alone.
  static void FillPools() {
    ClearPool(pools::BankPool);
    FillCategory(pools::BankPool, 1, 1, 12);
    FillCategory(pools::BankPool, 3, 1002, 10);
    FillCategory(pools::BankPool, 8, 7000, 5);
  }
};

TEST_F(PickTest, DrawsWithoutRepetitionInCategoryOrder) {
  // Category 1 gets positions 1 to 7, category 3 gets 8 to 17 and category 8 gets 18.
  Request({{1, 7}, {3, 10}, {8, 1}});
  const std::set<int16_t> before1 = PoolSet(pools::BankPool, 1);
  const std::set<int16_t> before3 = PoolSet(pools::BankPool, 3);
  pick::PickExamQuestions();

  const std::vector<int16_t> numbers = ExamNumbers();
  EXPECT_EQ(std::set<int16_t>(numbers.begin(), numbers.end()).size(), numbers.size());
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(pools::CategoryOf(ExamState.QuestionNumbers[p]), 1);
  // The whole of category 3 was asked for: every question of it, in some order.
  EXPECT_EQ(std::set<int16_t>(numbers.begin() + 7, numbers.begin() + 17), before3);
  EXPECT_EQ(pools::CategoryOf(ExamState.QuestionNumbers[18]), 8);

  // Before the shuffle the choices stand in stored order.
  for (int p = 1; p <= 18; ++p) {
    const exam::AnswerOrder& order = ExamState.AnswerOrders[p];
    for (int letter = 1; letter <= 5; ++letter) EXPECT_EQ(order.ChoiceAt[letter], letter);
  }
  ExpectLayoutsPointAtRightChoice();

  // The pools keep their questions and counts; only the order of the places changed.
  EXPECT_EQ(PoolSet(pools::BankPool, 1), before1);
  EXPECT_EQ(PoolSet(pools::BankPool, 3), before3);
  // Seven draws bring the number of eligible places down from 12 to 5, but the stored count must
  // not follow.
  EXPECT_EQ(pools::BankPool.Counts[1], 12);
  EXPECT_EQ(pools::BankPool.Counts[2], kEmptyInteger);
  // The drawn questions of category 1 stand behind the places still eligible.
  EXPECT_EQ(std::set<int16_t>(pools::BankPool.Numbers[1] + 6, pools::BankPool.Numbers[1] + 13),
            std::set<int16_t>(numbers.begin(), numbers.begin() + 7));
}

TEST_F(PickTest, ShuffleKeepsTheQuestionsAndTheirRightAnswersOverManySeeds) {
  Request({{1, 9}, {3, 6}, {8, 5}});
  int orderChanged = 0;
  int layoutChanged = 0;
  int rightLetter[5] = {};
  for (int seed = 0; seed < 400; ++seed) {
    FillPools();
    // Spreads the loop number over all parts of the clock: 75 becomes 11:15:45.75.
    SetClock(8 + seed % 12, seed % 60, (seed * 7) % 60, seed % 100);
    pick::PickExamQuestions();
    const std::vector<int16_t> picked = ExamNumbers();
    pick::ShuffleExam();
    const std::vector<int16_t> shuffled = ExamNumbers();

    std::vector<int16_t> a = picked, b = shuffled;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a, b) << "seed " << seed;
    ExpectLayoutsPointAtRightChoice();
    // A failed assertion in the helper returns from the helper alone, so the loop has to stop here
    // itself.
    if (HasFailure()) return;

    if (picked != shuffled) ++orderChanged;
    for (int p = 1; p <= ExamState.QuestionCount; ++p) {
      const exam::AnswerOrder& order = ExamState.AnswerOrders[p];
      ++rightLetter[order.CorrectPosition];
      for (int letter = 1; letter <= 5; ++letter) {
        if (order.ChoiceAt[letter] != letter) {
          ++layoutChanged;
          break;
        }
      }
    }
  }
  EXPECT_GT(orderChanged, 390);
  // Asks for more than five changed layouts per exam of 20 on average. Not every layout changes,
  // as the shuffle picks its positions at random and may miss some.
  EXPECT_GT(layoutChanged, 400 * 5);
  // The 400 exams hold 8000 positions, 1600 per letter if spread evenly, so 400 is a loose lower
  // bound that still catches a neglected letter.
  for (int letter = 0; letter < 5; ++letter) EXPECT_GT(rightLetter[letter], 400) << letter;
}

// With one question both drawn positions are 1 and the exchange of positions does nothing, but the
// answer layout is still mixed.
TEST_F(PickTest, OneQuestionExam) {
  Request({{8, 1}});
  pick::PickExamQuestions();
  const int16_t number = ExamState.QuestionNumbers[1];
  pick::ShuffleExam();
  EXPECT_EQ(ExamState.QuestionNumbers[1], number);
  ExpectLayoutsPointAtRightChoice();
}

TEST_F(PickTest, TheClockSeedsTheDraw) {
  // Asks for every question of both categories, so two draws can differ in order but not in
  // content.
  Request({{1, 12}, {3, 10}});
  auto draw = [](int hundredths) {
    FillPools();
    SetClock(14, 0, 0, hundredths);
    pick::PickExamQuestions();
    pick::ShuffleExam();
    // The layouts are compared as raw bytes, starting at position 1.
    return std::make_pair(ExamNumbers(), std::vector<uint8_t>(
        reinterpret_cast<const uint8_t*>(ExamState.AnswerOrders + 1),
        reinterpret_cast<const uint8_t*>(ExamState.AnswerOrders + 1 + ExamState.QuestionCount)));
  };
  EXPECT_EQ(draw(37), draw(37));
  EXPECT_NE(draw(37).first, draw(38).first);
}

TEST_F(PickTest, MissedExamDrawsFromTheMissedPool) {
  ExamState.ExamTitle = exam::kMissedExamTitle;
  ClearPool(pools::MissedPool);
  // Category 2 is blank in the bank pool, so a draw from the wrong pool would find no questions.
  FillCategory(pools::MissedPool, 2, 700, 4);
  Request({{2, 4}});
  pick::PickExamQuestions();
  pick::ShuffleExam();
  const std::vector<int16_t> numbers = ExamNumbers();
  EXPECT_EQ(std::set<int16_t>(numbers.begin(), numbers.end()), (std::set<int16_t>{700, 701, 702, 703}));
  ExpectLayoutsPointAtRightChoice();
  EXPECT_EQ(pools::BankPool.Counts[2], kEmptyInteger);
}

TEST(RandomTest, UniformOverItsRange) {
  // A fixed seed makes the counts the same on every run, so the tolerance below cannot fail by
  // chance.
  pick::Seed(42);
  constexpr int kDraws = 60000;
  int counts[6] = {};
  for (int i = 0; i < kDraws; ++i) {
    const int r = pick::Random(6);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    ++counts[r];
  }
  // Each value is expected 10000 times, give or take 500.
  for (int c : counts) EXPECT_NEAR(c, kDraws / 6, kDraws / 6 / 20);
  EXPECT_EQ(pick::Random(1), 0);
}

}  // namespace
