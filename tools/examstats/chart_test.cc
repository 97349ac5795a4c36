// The bar chart at one, two and two hundred exams, in block characters and in ASCII, and
// the sparkline's steps.
#include "tools/examstats/chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(BarChartTest, OneExamIsOneWideBar) {
  // 75 per cent: seven rows and a half.
  EXPECT_EQ(chart::BarChart({75}, true), (Lines{
                                             "  100 │",
                                             "      │",
                                             "      │▄▄",
                                             "      │██",
                                             "      │██",
                                             "   50 │██",
                                             "      │██",
                                             "      │██",
                                             "      │██",
                                             "      │██",
                                             "    0 └───",
                                             "       1",
                                         }));
  EXPECT_EQ(chart::BarChart({75}, false)[2], "      |::");
  EXPECT_EQ(chart::BarChart({75}, false)[10], "    0 +---");
}

TEST(BarChartTest, TwoExamsStandSideBySideNumberedFirstAndLast) {
  // 40 fills four rows exactly; 0 shows no bar at all; 12.5 is one row and a quarter.
  EXPECT_EQ(chart::BarChart({40, 100}, false), (Lines{
                                                   "  100 |   ##",
                                                   "      |   ##",
                                                   "      |   ##",
                                                   "      |   ##",
                                                   "      |   ##",
                                                   "   50 |   ##",
                                                   "      |## ##",
                                                   "      |## ##",
                                                   "      |## ##",
                                                   "      |## ##",
                                                   "    0 +------",
                                                   "       1   2",
                                               }));
  const Lines low = chart::BarChart({0, 12.5}, true);
  EXPECT_EQ(low[8], "      │   ▂▂");
  EXPECT_EQ(low[9], "      │   ██");
}

TEST(BarChartTest, TwoHundredExamsAreMeansOfRunsAcross72Columns) {
  // The first hundred all right, the rest all wrong: a run never straddles the change
  // (column 36 begins at exam 101), so exactly half the columns are full.
  std::vector<double> percents(200, 0.0);
  for (int i = 0; i < 100; ++i) percents[i] = 100;
  const Lines lines = chart::BarChart(percents, true);
  ASSERT_EQ(lines.size(), 13u);
  std::string full;
  for (int i = 0; i < 36; ++i) full += "█";
  for (int row = 0; row < 10; ++row) EXPECT_EQ(lines[row].substr(lines[row].find("│") + 3), full) << row;
  std::string base = "    0 └";
  for (int i = 0; i < 72; ++i) base += "─";
  EXPECT_EQ(lines[10], base);
  EXPECT_EQ(lines[11], "       1" + std::string(68, ' ') + "200");  // 200 ends in column 79
  EXPECT_EQ(lines[12], "       each column is the mean of 2 or 3 exams in a row");

  // A run's mean: runs of exams alternating 0 and 100 per cent. The first six columns
  // stand for exams 1-2, 3-5, 6-8, 9-11, 12-13, 14-16: 50, 33.3, 66.7, 33.3, 50, 66.7.
  std::vector<double> alternating;
  for (int i = 0; i < 200; ++i) alternating.push_back(i % 2 ? 100 : 0);
  const Lines mixed = chart::BarChart(alternating, false);
  EXPECT_EQ(mixed[3].substr(7, 6), "  :  :");  // 60 to 70: 66.7 is five eighths of it
  EXPECT_EQ(mixed[4].substr(7, 6), "  #  #");
  EXPECT_EQ(mixed[5].substr(7, 6), "# # ##");  // 40 to 50
  EXPECT_EQ(mixed[6].substr(7, 6), "#.#.##");  // 30 to 40: 33.3 is three eighths of it
}

TEST(BarChartTest, NoExamsNoChart) { EXPECT_TRUE(chart::BarChart({}, true).empty()); }

TEST(SparklineTest, EightStepsOfTwelveAndAHalfTheLastValuesOnly) {
  const std::vector<double> values = {0, 12.4, 12.5, 50, 87.4, 87.5, 100, 150};
  EXPECT_EQ(chart::Sparkline(values, 16, true), "▁▁▂▅▇███");
  EXPECT_EQ(chart::Sparkline(values, 16, false), "__.=*###");
  EXPECT_EQ(chart::Sparkline(values, 3, false), "###");
  EXPECT_EQ(chart::Sparkline({}, 16, true), "");
}

}  // namespace
