// For the tests of examstats: score records as the program saves them.
#ifndef EXAMPREP_TOOLS_EXAMSTATS_TESTSCORES_H_
#define EXAMPREP_TOOLS_EXAMSTATS_TESTSCORES_H_

#include <array>
#include <cstdint>
#include <initializer_list>

#include "storage/pools.h"
#include "storage/scorefile.h"

namespace testscores {

// A saved exam of these categories, each {category, questions, right answers}; the
// others blank. Percentages as the program computes them: (100 x right) / questions, in
// reals.
inline scorefile::ScoreRecord Saved(const char* date,
                                    std::initializer_list<std::array<int16_t, 3>> categories) {
  scorefile::ScoreRecord r{};
  r.Date.assign(date);
  for (int k = 0; k < pools::kCategories; ++k) {
    r.QuestionsPerCategory[k] = r.CorrectPerCategory[k] = scorefile::kBlankCount;
    r.PercentPerCategory[k] = scorefile::ToReal6(scorefile::kBlankReal);
  }
  int questions = 0, correct = 0;
  for (const auto& [k, q, c] : categories) {
    r.QuestionsPerCategory[k - 1] = q;
    r.CorrectPerCategory[k - 1] = c;
    r.PercentPerCategory[k - 1] = scorefile::ToReal6(100.0 * c / q);
    questions += q;
    correct += c;
  }
  r.QuestionCount = static_cast<int16_t>(questions);
  r.CorrectCount = static_cast<int16_t>(correct);
  r.Percent = scorefile::ToReal6(100.0 * correct / questions);
  return r;
}

}  // namespace testscores

#endif  // EXAMPREP_TOOLS_EXAMSTATS_TESTSCORES_H_
