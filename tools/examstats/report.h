// examstats' three outputs of a gathered progress (progress.h): the text report for an
// 80-column terminal, one JSON document (its fields are documented in examstats(1)), and
// CSV with one row per exam. Percentages are written as the program's forms show them:
// two decimals, rounded as the forms round.
#ifndef EXAMPREP_TOOLS_EXAMSTATS_REPORT_H_
#define EXAMPREP_TOOLS_EXAMSTATS_REPORT_H_

#include <string>

#include "tools/examstats/progress.h"

namespace report {

constexpr size_t kSparkWidth = 16;  // the recent percentages a category's sparkline shows
constexpr size_t kListed = 10;    // questions the text report lists per list

// The text report; unicode: block and line characters and the bank's texts in UTF-8,
// otherwise ASCII only.
std::string Text(const progress::Progress& p, bool unicode);

std::string Json(const progress::Progress& p);

// A header row, then one row per exam: number, date, title, questions, correct, percent
// and the percentage of each of the eight categories (empty when not in the exam).
std::string Csv(const progress::Progress& p);

}  // namespace report

#endif  // EXAMPREP_TOOLS_EXAMSTATS_REPORT_H_
