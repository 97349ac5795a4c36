// examstats and the program's own score reports on one score history: every count and
// percentage of each exam's results form, and of the all-exams diagnostic form, is the
// figure examstats gives. The forms are drawn on the headless console and read back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "exam/results.h"
#include "platform/headless.h"
#include "platform/systime.h"
#include "review/reports.h"
#include "screen/images.h"
#include "storage/pools.h"
#include "storage/scores.h"
#include "tools/examstats/testscores.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kExamstats = std::string(EXAMPREP_BIN_DIR) + "/examstats";

constexpr int kCumulativeRow = 11;  // screen rows of the two score forms
constexpr int kFirstCategoryRow = 13;

using testscores::Saved;

// Percentages whose last digit depends on how they are rounded: 1 and 3 of 32 (3.125,
// 9.375) are exact halves; 2 of 3 and 1 of 7 never end.
const std::vector<scores::ScoreRecord> kExams = {
    Saved("031524", {{1, 32, 1}, {2, 3, 2}, {3, 8, 1}, {4, 7, 7}}),
    Saved("032224", {{5, 16, 5}, {6, 80, 1}, {8, 5, 0}}),
    Saved("040124", {{1, 7, 1}, {6, 32, 3}, {7, 16, 3}}),
};

// What a score form shows between a row's name and its right edge: questions, correct
// and percentage, the empty ones left out.
std::vector<std::string> Shown(int row, std::string_view name) {
  std::string text = headless::Row(row);
  text = text.substr(text.find(name) + name.size());
  text = text.substr(0, text.rfind('|'));
  std::istringstream words(text);
  return {std::istream_iterator<std::string>(words), {}};
}

// The same from examstats' figures: a count, a count, and a percentage or null.
std::vector<std::string> Given(const json& figures, bool showZeroQuestions) {
  std::vector<std::string> words;
  if (showZeroQuestions || figures["questions"] != 0) words.push_back(figures["questions"].dump());
  words.push_back(figures["correct"].dump());
  if (!figures["percent"].is_null()) {
    // Back to the text examstats wrote: the JSON number has exactly two decimals.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", figures["percent"].get<double>());
    words.push_back(text);
  }
  return words;
}

class AgreementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    systime::SetClock({2024, 4, 2}, {10, 0, 0, 0});
    home_ = fs::current_path();
    char pattern[] = "/tmp/agreement_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    std::ofstream out(scores::kFileName, std::ios::binary);
    for (const scores::ScoreRecord& r : kExams) out.write(reinterpret_cast<const char*>(&r), sizeof r);
  }
  void TearDown() override {
    systime::UseSystemClock();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  json Examstats() {
    const std::string out = dir_.string() + "/out.json";
    const std::string command = "RECMGR_SOCKET=" + dir_.string() + "/none.sock " + kExamstats +
                                " --json " + dir_.string() + " >" + out;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    return json::parse(in);
  }

  fs::path home_, dir_;
};

TEST_F(AgreementTest, EachExamAsItsOneExamReportShowsIt) {
  const json stats = Examstats();
  ASSERT_EQ(stats["exams"].size(), kExams.size());
  for (int n = 1; n <= static_cast<int>(kExams.size()); ++n) {
    SCOPED_TRACE("exam " + std::to_string(n));
    reports::LoadScoreRecord(static_cast<int16_t>(n));
    ASSERT_FALSE(scores::ScoreFileFailed);
    results::ShowResultsForm(results::FormMode::kShow);
    const json& exam = stats["exams"][n - 1];
    EXPECT_EQ(Shown(kCumulativeRow, "Cumulative Score"), Given(exam, true));
    for (int k = 1; k <= pools::kCategories; ++k) {
      std::vector<std::string> given;  // nothing at all for a category not in the exam
      for (const json& c : exam["categories"]) {
        if (c["category"] == k) given = Given(c, true);
      }
      EXPECT_EQ(Shown(kFirstCategoryRow + k - 1, pools::kCategoryNames[k]), given) << k;
    }
  }
}

TEST_F(AgreementTest, TheSumsAsTheAllExamsReportShowsThem) {
  const json stats = Examstats();
  reports::SumAllExams();
  ASSERT_FALSE(scores::ScoreFileFailed);
  reports::ShowDiagnosticForm(results::FormMode::kShow, "040224");
  const json& all = stats["all_exams"];
  EXPECT_EQ(Shown(kCumulativeRow, "Cumulative Score"), Given(all, true));
  for (int k = 1; k <= pools::kCategories; ++k) {
    // A category no exam held: its question count and percentage empty, its correct 0.
    EXPECT_EQ(Shown(kFirstCategoryRow + k - 1, pools::kCategoryNames[k]), Given(all["categories"][k - 1], false))
        << k;
  }
}

}  // namespace
