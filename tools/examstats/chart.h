// The pictures of examstats' text report: a bar chart of percentages over the exams and a
// one-line sparkline, in Unicode block characters or, for a terminal that is not UTF-8,
// in plain ASCII. Percentages are clamped to 0 to 100; the caller gives them in exam
// order.
#ifndef EXAMPREP_TOOLS_EXAMSTATS_CHART_H_
#define EXAMPREP_TOOLS_EXAMSTATS_CHART_H_

#include <string>
#include <vector>

namespace chart {

constexpr int kRows = 10;        // 10 points of percentage a row, in eighths of a row
constexpr int kPlotWidth = 72;   // columns for the bars: with the axis, 79 in all
constexpr int kMaxBarWidth = 3;  // columns an exam may take when there are few

// The chart, one string a line, no line longer than 79 columns: the axis labelled 100,
// 50 and 0 on the left, a bar per value below 100, and under the axis the numbers of the
// first and the last value (counting from 1). A few values get up to three columns
// each (a bar and a gap); up to kPlotWidth get one each; more are shown kPlotWidth
// columns wide, each column the mean of a run of consecutive values (runs differ in
// length by one at most), and a last line says how many values a column stands for.
std::vector<std::string> BarChart(const std::vector<double>& percents, bool unicode);

// The last width values (all of them when fewer), one character each, in eight steps of
// 12.5 points: U+2581 to U+2588, or "_.-:=+*#".
std::string Sparkline(const std::vector<double>& percents, size_t width, bool unicode);

}  // namespace chart

#endif  // EXAMPREP_TOOLS_EXAMSTATS_CHART_H_
