// Bar charts and sparklines in block characters or ASCII.
#include "tools/examstats/chart.h"

#include <algorithm>
#include <cmath>

#include "platform/cp437.h"

namespace chart {

namespace {

// Both pictures reduce a percentage to a whole number of steps and look up a character for it. The
// bar chart first settles one height per column, by copying or averaging, then turns heights into
// eighths of a row and prints rows from the top down, followed by the axis and numbers. The
// sparkline maps each value straight to one of eight characters.
constexpr int kEighths = 8;
// One below the first block, so that adding a count of 1 to 8 gives its character.
constexpr char32_t kLowerBlocks = 0x2580;  // U+2581 to U+2588: one to eight eighths
constexpr char kAsciiSteps[] = "_.-:=+*#";
constexpr int kIndent = 2;
constexpr int kLabelWidth = 3;

double Clamped(double percent) { return std::clamp(percent, 0.0, 100.0); }

std::string Utf8(char32_t ch) {
  std::string s;
  cp437::AppendUtf8(s, ch);
  return s;
}

// A cell of a bar filled eighths of the way up (1 to 8).
std::string Cell(int eighths, bool unicode) {
  if (unicode) return Utf8(kLowerBlocks + static_cast<char32_t>(eighths));
  return eighths == kEighths ? "#" : eighths >= 4 ? ":" : ".";
}

std::string Label(int percent) {
  std::string text = percent < 0 ? "" : std::to_string(percent);
  // Always six columns, so the axis lines up on every row; a negative percent leaves them blank.
  return std::string(kIndent + kLabelWidth - text.size(), ' ') + text + " ";
}

void TrimRight(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

}  // namespace

std::vector<std::string> BarChart(const std::vector<double>& percents, bool unicode) {
  const int n = static_cast<int>(percents.size());
  if (n == 0) return {};
  // The heights, one per column, and how wide a value's column and its bar are.
  std::vector<double> heights;
  int step = 1, bar = 1, shortestRun = 1, longestRun = 1;
  if (n <= kPlotWidth) {
    heights = percents;
    // One exam gives step 3 and bar 2; 30 exams give step 2 and bar 1; from 37 on, step is 1 and
    // the gap disappears.
    step = std::clamp(kPlotWidth / n, 1, kMaxBarWidth);
    bar = step > 1 ? step - 1 : 1;
  } else {
    shortestRun = n;
    longestRun = 0;
    for (int c = 0; c < kPlotWidth; ++c) {
      // Each run ends where the next begins, so no value is skipped or counted twice. With 200
      // values the first runs are 0 to 2 and 2 to 5, end excluded. As n exceeds kPlotWidth, no run
      // is empty and the division below is sound.
      const int from = c * n / kPlotWidth, to = (c + 1) * n / kPlotWidth;
      double sum = 0;
      for (int i = from; i < to; ++i) sum += Clamped(percents[i]);
      heights.push_back(sum / (to - from));
      shortestRun = std::min(shortestRun, to - from);
      longestRun = std::max(longestRun, to - from);
    }
  }
  const int columns = static_cast<int>(heights.size());
  std::vector<int> eighths;
  for (double h : heights) {
    // 75 per cent becomes 60 eighths; anything under 0.625 rounds to 0 and shows no bar.
    eighths.push_back(static_cast<int>(std::lround(Clamped(h) * kRows * kEighths / 100)));
  }

  const std::string axis = unicode ? Utf8(0x2502) : "|";
  std::vector<std::string> lines;
  for (int row = kRows - 1; row >= 0; --row) {
    const int top = (row + 1) * 100 / kRows;  // the percentage at the row's top edge
    std::string line = Label(top == 100 || top == 50 ? top : -1) + axis;
    for (int c = 0; c < columns; ++c) {
      // For 60 eighths, row 6 is full, row 7 gets 60 - 56 = 4, and row 8 clamps to 0.
      const int fill = std::clamp(eighths[c] - row * kEighths, 0, kEighths);
      for (int x = 0; x < step; ++x) line += fill > 0 && x < bar ? Cell(fill, unicode) : " ";
    }
    TrimRight(line);
    lines.push_back(line);
  }
  std::string base = Label(0) + (unicode ? Utf8(0x2514) : "+");
  for (int x = 0; x < columns * step; ++x) base += unicode ? Utf8(0x2500) : "-";
  lines.push_back(base);

  // The first value's number under the first column, the last's ending under the last bar.
  const int plotStart = kIndent + kLabelWidth + 2;
  std::string numbers(plotStart, ' ');
  numbers += "1";
  if (n > 1) {
    const std::string last = std::to_string(n);
    // One past the last bar's final column: 7 + 71 + 1 = 79 for 200 values, so "200" starts after
    // 76 characters.
    const int end = plotStart + (columns - 1) * step + bar;
    numbers.resize(std::max<int>(end - static_cast<int>(last.size()), numbers.size() + 1), ' ');
    numbers += last;
  }
  lines.push_back(numbers);
  if (n > kPlotWidth) {
    std::string runs = std::to_string(shortestRun);
    if (longestRun != shortestRun) runs += " or " + std::to_string(longestRun);
    lines.push_back(std::string(plotStart, ' ') + "each column is the mean of " + runs +
                    " exams in a row");
  }
  return lines;
}

std::string Sparkline(const std::vector<double>& percents, size_t width, bool unicode) {
  std::string line;
  const size_t from = percents.size() > width ? percents.size() - width : 0;
  for (size_t i = from; i < percents.size(); ++i) {
    // 100 / 12.5 is 8, one past the last step, hence the cap at 7.
    const int step = std::min(kEighths - 1, static_cast<int>(Clamped(percents[i]) / 12.5));
    line += unicode ? Utf8(kLowerBlocks + 1 + static_cast<char32_t>(step)) : std::string(1, kAsciiSteps[step]);
  }
  return line;
}

}  // namespace chart
