// Question picking, answer shuffling and the random generator behind them.
#include "exam/pick.h"

#include <algorithm>
#include <utility>

#include "exam/state.h"
#include "platform/systime.h"
#include "screen/fields.h"
#include "storage/questions.h"

namespace pick {
namespace {

// Exchanges of display letters made on the layout of the first drawn position of each
// pass of the shuffle.
constexpr int kLayoutExchanges = 5;

// splitmix64: small, fast and well mixed even for seeds that differ in one digit, as
// clock readings a hundredth apart do.
uint64_t state = 0;

uint64_t Next() {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The filled places of a category: 0 when its count is blank.
int FilledPlaces(const pools::CategoryPools& pool, int category) {
  const int16_t count = pool.Counts[category];
  if (count == fields::kEmptyInteger || count < 0) return 0;
  return std::min<int>(count, pools::kPlaces);
}

}  // namespace

void Seed(uint64_t seed) { state = seed; }

void SeedFromClock() {
  const systime::TimeOfDay now = systime::Now();
  Seed(((static_cast<uint64_t>(now.hour) * 60 + now.minute) * 60 + now.second) * 100 +
       now.hundredths);
}

int Random(int n) {
  if (n <= 1) return 0;
  // Rejecting the top part of the range that does not divide evenly keeps every result
  // equally likely.
  const uint64_t range = static_cast<uint64_t>(n);
  const uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  uint64_t r;
  do {
    r = Next();
  } while (r >= limit);
  return static_cast<int>(r % range);
}

void PickExamQuestions() {
  int position = 1;
  for (int k = 1; k <= pools::kCategories; ++k) {
    const int16_t requested = exam::ExamState.Requested[k];
    if (requested == fields::kEmptyInteger || requested <= 0) continue;
    PickFromCategory(k, requested, position);
    position += requested;
  }
}

void PickFromCategory(int category, int count, int firstPosition) {
  pools::CategoryPools& pool = exam::SelectedPool();
  int d = FilledPlaces(pool, category);
  SeedFromClock();
  const int last = std::min(firstPosition + std::min(count, d) - 1, exam::kPositions);
  for (int p = firstPosition; p <= last; ++p) {
    const int e = Random(d) + 1;
    exam::ExamState.QuestionNumbers[p] = pool.Numbers[category][e];
    exam::AnswerOrder& order = exam::ExamState.AnswerOrders[p];
    order.CorrectPosition = pool.CorrectChoices[category][e];
    for (int letter = 1; letter <= questions::kChoices; ++letter) {
      order.ChoiceAt[letter] = static_cast<int16_t>(letter);
    }
    std::swap(pool.Numbers[category][e], pool.Numbers[category][d]);
    std::swap(pool.CorrectChoices[category][e], pool.CorrectChoices[category][d]);
    --d;
  }
}

void ShuffleExam() {
  SeedFromClock();
  const int n = std::min<int>(exam::ExamState.QuestionCount, exam::kPositions);
  for (int pass = 0; pass < n; ++pass) {
    const int a = Random(n) + 1;
    const int b = Random(n) + 1;
    exam::AnswerOrder& order = exam::ExamState.AnswerOrders[a];
    for (int i = 0; i < kLayoutExchanges; ++i) {
      const int e = Random(questions::kChoices) + 1;
      const int f = Random(questions::kChoices) + 1;
      // The right choice's display letter follows the exchange.
      if (e - 1 == order.CorrectPosition) {
        order.CorrectPosition = static_cast<int16_t>(f - 1);
      } else if (f - 1 == order.CorrectPosition) {
        order.CorrectPosition = static_cast<int16_t>(e - 1);
      }
      std::swap(order.ChoiceAt[e], order.ChoiceAt[f]);
    }
    std::swap(exam::ExamState.QuestionNumbers[a], exam::ExamState.QuestionNumbers[b]);
    std::swap(exam::ExamState.AnswerOrders[a], exam::ExamState.AnswerOrders[b]);
  }
}

}  // namespace pick
