// A student's progress, gathered from the data directory: every saved exam of
// "Scores.Dat" with its figures as the one-exam report shows them, the sums of the
// all-exams report, the trend per category, confidence from the answer history
// "History.Dat", the most missed questions of "Missed.000" and the time of timed exams.
// Nothing here writes anything; report.h turns it into text, JSON or CSV.
#ifndef EXAMPREP_TOOLS_EXAMSTATS_PROGRESS_H_
#define EXAMPREP_TOOLS_EXAMSTATS_PROGRESS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/history.h"
#include "storage/pools.h"
#include "storage/scorefile.h"
#include "tools/examstats/recordfiles.h"

namespace progress {

constexpr int kCategories = pools::kCategories;
constexpr int kLastFew = 5;          // the trend's "last five"
constexpr size_t kMostMissed = 10;   // questions listed from the missed pool

// A category's figures in one exam; only the categories the exam held.
struct CategoryResult {
  int category = 0;
  int questions = 0;
  int correct = 0;
  double percent = 0;  // as stored
};

struct ExamRow {
  int number = 0;      // from 1, the record's place in "Scores.Dat"
  std::string date;    // MMDDYY, as stored
  std::string title;
  int questions = 0;
  int correct = 0;
  double percent = 0;  // as stored
  std::vector<CategoryResult> categories;
  int historyIndex = -1;  // its record in Progress::history, or -1: none
};

// Percentages in exam order; first, last, best and the mean of the last five, all
// nullopt when there is none.
struct Trend {
  std::vector<double> percents;
  std::optional<double> first, last, best, lastFew;
};

struct Confidence {
  int sureRight = 0, sureWrong = 0;
  int guessedRight = 0, guessedWrong = 0;
  int unanswered = 0;
  double sureWrongPercent = scorefile::kBlankReal;  // of the sure answers; blank: none
};

// A question of the bank and how often it counts against the student.
struct QuestionCount {
  int16_t number = 0;
  int category = 0;
  int times = 0;
};

struct TimedExam {
  int number = 0;
  std::string date;  // MMDDYY
  int questions = 0;
  int32_t secondsUsed = 0;
  int32_t secondsAllowed = 0;
  double percentUsed = scorefile::kBlankReal;  // of the time allowed
};

struct Progress {
  std::string dir;
  std::vector<ExamRow> exams;

  // The all-exams report: sums and the percentages computed from them.
  scorefile::ExamSums sums{};
  double sumPercent[kCategories + 1] = {};
  double overallSumPercent = scorefile::kBlankReal;

  Trend overall;
  Trend byCategory[kCategories + 1];

  std::vector<history::Exam> history;
  size_t historyTail = 0;  // bytes of a damaged tail, ignored
  Confidence confidence[kCategories + 1];  // index 0: all categories
  std::vector<QuestionCount> sureWrongRepeated;  // more than once, most often first

  recordfiles::Reading missedReading;
  size_t missedEntries = 0;
  std::vector<QuestionCount> mostMissed;  // at most kMostMissed, most often first
  std::map<int16_t, std::string> firstLines;  // CP437, of the questions listed above

  std::vector<TimedExam> timed;

  std::vector<std::string> problems;  // files that could not be read, one line each
};

// Gathers everything from dir into a progress made for it. Returns false when a file
// that exists could not be read (its problem is in problems); what could be read is
// filled all the same. The record manager absent, or a missing file, is no problem.
bool Gather(const std::string& dir, Progress* progress);

}  // namespace progress

#endif  // EXAMPREP_TOOLS_EXAMSTATS_PROGRESS_H_
