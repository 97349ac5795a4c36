// Scoring a finished exam: right answers overall and per category, percentages, the
// review list; and the rating message for the overall percentage.
#include "exam/scoring.h"

#include <algorithm>
#include <cmath>

#include "common/shared.h"
#include "exam/state.h"
#include "platform/console.h"
#include "screen/fields.h"
#include "storage/pools.h"

namespace scoring {
namespace {

constexpr int kProgressRow = 12;
constexpr int kProgressColumn = 27;

// By the percentage's tens: 0-9, 10-19, ..., 90-99, and 100.
constexpr std::string_view kRatingMessages[] = {
    "You didn't even make the scale !!!",
    "Not Bad for a high school student !!!",
    "This test is restricted only to high school graduates and above !!!",
    "Maybe You should consider becoming a lawyer !!!",
    "That's O.K for a 1st year medical student such as You !!!",
    "Your doing great for your 1st day in the 2nd year !!!",
    "Hey, half way through the 2nd year, not bad !!!",
    "Now, we're talking FMGEMS !!!",
    "FMGEMS, NBME and FLEX, we are ready !!!",
    "For DOCTORS ONLY !!!",
    "You are a genius, keep up the good work !!!",
};
constexpr int kLastBand = static_cast<int>(std::size(kRatingMessages)) - 1;

void AddToReviewList(exam::ExamRecord& e, int entry, int16_t number, int16_t position) {
  e.ReviewNumbers[entry] = number;
  e.ReviewPositions[entry] = position;
}

}  // namespace

void ComputeResults() {
  shared::WriteOnClearedRow(kProgressRow, kProgressColumn, "Computing the results ...");
  console::Present();  // the work ahead waits for no key: the text is shown now

  exam::ExamRecord& e = exam::ExamState;
  e.TotalCorrect = 0;
  e.WrongCount = 0;
  for (int k = 1; k <= pools::kCategories; ++k) {
    if (e.Requested[k] == fields::kEmptyInteger) {
      e.CorrectByCategory[k] = fields::kEmptyInteger;
      e.PercentByCategory[k] = fields::kEmptyReal;
    } else {
      e.CorrectByCategory[k] = 0;
    }
  }

  for (int p = 1; p <= e.QuestionCount; ++p) {
    const char right = static_cast<char>('A' + e.AnswerOrders[p].CorrectPosition);
    if (e.Answers[p] == right) {
      ++e.TotalCorrect;
      const int k = pools::CategoryOf(e.QuestionNumbers[p]);
      // Picking draws only from requested categories; the test keeps a stray number
      // from counting on a blank.
      if (k != 0 && e.Requested[k] != fields::kEmptyInteger) ++e.CorrectByCategory[k];
    } else {
      ++e.WrongCount;
      AddToReviewList(e, e.WrongCount, e.QuestionNumbers[p], static_cast<int16_t>(p));
    }
  }

  for (int k = 1; k <= pools::kCategories; ++k) {
    if (e.Requested[k] == fields::kEmptyInteger) continue;
    // Setup accepts 0 for a category: it then has no percentage rather than 0 / 0.
    e.PercentByCategory[k] =
        e.Requested[k] == 0 ? fields::kEmptyReal
                            : 100.0 * e.CorrectByCategory[k] / static_cast<double>(e.Requested[k]);
  }
  e.OverallPercent = 100.0 * e.TotalCorrect / static_cast<double>(e.QuestionCount);

  const int guesses = std::min<int>(e.GuessCount, exam::kPositions - e.WrongCount);
  for (int g = 1; g <= guesses; ++g) {
    AddToReviewList(e, e.WrongCount + g, e.GuessedNumbers[g], e.GuessedPositions[g]);
  }
}

int ReviewListLength() {
  const exam::ExamRecord& e = exam::ExamState;
  return std::min<int>(e.WrongCount + std::max<int>(e.GuessCount, 0), exam::kPositions);
}

std::string_view RatingMessage(double percent) {
  const double whole = std::trunc(percent);
  if (!(whole > 0)) return kRatingMessages[0];
  const int band = whole >= 100 ? kLastBand : static_cast<int>(whole) / 10;
  return kRatingMessages[band];
}

}  // namespace scoring
