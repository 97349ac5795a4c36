// Test helper: fills exam::ExamState as the runner leaves a finished exam, for the
// tests of scoring, the results and whatever reads a scored exam.
//
//   testexam::Fill({{1, 'A', 'A'}, {3006, 'C', ' '}}, {1});   // position 1 guessed
//   scoring::ComputeResults();
#ifndef EXAMPREP_EXAM_TESTEXAM_H_
#define EXAMPREP_EXAM_TESTEXAM_H_

#include <cstdint>
#include <vector>

#include "exam/state.h"
#include "screen/fields.h"
#include "storage/pools.h"

namespace testexam {

// One exam position: its question, the letter the right choice is shown under, the
// answer given ('A' to 'E', or ' ' for none).
struct Position {
  int16_t number;
  char right;
  char answer;
};

// A bank exam of these positions: Requested counts the positions of each category (the
// others blank), guessed lists the positions confirmed with the Space bar in order (each
// of them then stands as guessed, the others as sure).
// Every result field holds a stale value, as a finished earlier exam leaves them.
// pools::InitCategoryRanges must have run.
inline void Fill(const std::vector<Position>& positions, const std::vector<int16_t>& guessed = {}) {
  exam::ExamRecord& e = exam::ExamState;
  e.ExamTitle = exam::kBankExamTitle;
  e.ExamAborted = false;
  e.EndRequested = true;
  for (int k = 1; k <= pools::kCategories; ++k) {
    e.Requested[k] = fields::kEmptyInteger;
    e.CorrectByCategory[k] = 77;
    e.PercentByCategory[k] = 77.0;
  }
  for (int i = 1; i <= exam::kPositions; ++i) {
    e.Answers[i] = ' ';
    e.Guessed[i] = false;
    e.ReviewNumbers[i] = -1;
    e.ReviewPositions[i] = -1;
  }
  e.QuestionCount = static_cast<int16_t>(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const int p = static_cast<int>(i) + 1;
    e.QuestionNumbers[p] = positions[i].number;
    e.AnswerOrders[p].CorrectPosition = static_cast<int16_t>(positions[i].right - 'A');
    e.Answers[p] = positions[i].answer;
    int16_t& requested = e.Requested[pools::CategoryOf(positions[i].number)];
    requested = requested == fields::kEmptyInteger ? 1 : static_cast<int16_t>(requested + 1);
  }
  e.GuessCount = static_cast<int16_t>(guessed.size());
  for (size_t g = 0; g < guessed.size(); ++g) {
    e.GuessedPositions[g + 1] = guessed[g];
    e.GuessedNumbers[g + 1] = positions[guessed[g] - 1].number;
    e.Guessed[guessed[g]] = true;
  }
  e.TotalCorrect = 99;
  e.WrongCount = 99;
  e.OverallPercent = 77.0;
}

}  // namespace testexam

#endif  // EXAMPREP_EXAM_TESTEXAM_H_
