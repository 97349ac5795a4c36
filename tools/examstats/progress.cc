// Gathering a student's progress: reading the files, and every figure computed from them
// the way the program computes its own.
#include "tools/examstats/progress.h"

#include <algorithm>

#include "exam/state.h"  // the program's exam titles: constants only, nothing of it is linked

namespace progress {

namespace {

using scorefile::kBlankCount;
using scorefile::kBlankReal;

// Expects the percentages in exam order, since first, last and the recent mean go by position. For
// 60, 70, 80, 90, 50, 100 it gives first 60, last 100, best 100, and lastFew 390 / 5 = 78.
Trend TrendOf(std::vector<double> percents) {
  Trend t;
  t.percents = std::move(percents);
  // Leaves all four figures nullopt; front(), back() and the dereferenced maximum below need at
  // least one element.
  if (t.percents.empty()) return t;
  t.first = t.percents.front();
  t.last = t.percents.back();
  t.best = *std::max_element(t.percents.begin(), t.percents.end());
  // With fewer than kLastFew exams the mean covers those there are. The minimum also keeps the
  // unsigned start index of the loop from wrapping below zero.
  const size_t few = std::min<size_t>(kLastFew, t.percents.size());
  double sum = 0;
  for (size_t i = t.percents.size() - few; i < t.percents.size(); ++i) sum += t.percents[i];
  t.lastFew = sum / static_cast<double>(few);
  return t;
}

ExamRow RowOf(const scorefile::ScoreRecord& r, int number) {
  ExamRow row;
  row.number = number;
  row.date = std::string(r.Date.text());
  row.title = exam::kBankExamTitle;  // only bank exams are saved; the history may say otherwise
  row.questions = r.QuestionCount;
  row.correct = r.CorrectCount;
  row.percent = scorefile::FromReal6(r.Percent);
  // Categories count from 1 and the record's arrays from 0. Absent categories are skipped, so a
  // result must be found by its category field, not by its position in the row.
  for (int k = 1; k <= kCategories; ++k) {
    if (r.QuestionsPerCategory[k - 1] == kBlankCount) continue;  // not in the exam
    row.categories.push_back({k, r.QuestionsPerCategory[k - 1], r.CorrectPerCategory[k - 1],
                              scorefile::FromReal6(r.PercentPerCategory[k - 1])});
  }
  return row;
}

void Count(const history::Answer& a, Confidence& c) {
  // Tested first, so that an unanswered question counts as neither sure nor guessed, whatever its
  // sure flag holds.
  if (a.choice < 0) {
    ++c.unanswered;
  } else if (a.sure) {
    ++(a.right ? c.sureRight : c.sureWrong);
  } else {
    ++(a.right ? c.guessedRight : c.guessedWrong);
  }
}

// Most often first, then by number.
void SortByTimes(std::vector<QuestionCount>* counts) {
  std::sort(counts->begin(), counts->end(), [](const QuestionCount& a, const QuestionCount& b) {
    // std::sort may reorder equal elements, so the tie on the number gives lists with equal counts
    // a fixed order.
    return a.times != b.times ? a.times > b.times : a.number < b.number;
  });
}

void ComputeConfidence(Progress* p) {
  std::map<int16_t, int> sureWrong;
  for (const history::Exam& exam : p->history) {
    for (const history::Answer& a : exam.answers) {
      Count(a, p->confidence[a.category]);
      // Slot 0 gathers every answer again as the total over all categories.
      Count(a, p->confidence[0]);
      if (a.choice >= 0 && a.sure && !a.right) ++sureWrong[a.number];
    }
  }
  for (Confidence& c : p->confidence) {
    // Only sure answers form the base: with 6 sure and right and 2 sure and wrong it is 2 out of
    // 8, and guesses do not move it.
    c.sureWrongPercent = scorefile::Percentage(c.sureWrong, c.sureRight + c.sureWrong);
  }
  for (const auto& [number, times] : sureWrong) {
    // One sure mistake is not listed; a question needs at least two, counted across all exams in
    // the history.
    if (times > 1) p->sureWrongRepeated.push_back({number, pools::CategoryOf(number), times});
  }
  SortByTimes(&p->sureWrongRepeated);
}

void ComputeTime(Progress* p) {
  for (const history::Exam& exam : p->history) {
    if (!exam.timed) continue;
    TimedExam t;
    t.number = exam.examNumber;
    // The length comes from the array itself, so the stored date needs no terminating zero.
    t.date = std::string(exam.date, sizeof exam.date);
    t.questions = static_cast<int>(exam.answers.size());
    t.secondsUsed = exam.secondsUsed;
    t.secondsAllowed = exam.secondsAllowed;
    t.percentUsed = scorefile::Percentage(exam.secondsUsed, exam.secondsAllowed);
    p->timed.push_back(t);
  }
}

// Runs after Compute, because sureWrongRepeated must be complete before the question texts are
// fetched for it.
void ReadRecordFiles(Progress* p) {
  std::vector<missed::MissedRecord> entries;
  p->missedReading = recordfiles::ReadMissed(p->dir, &entries);
  // Taken before the list is cut, so that the reports can give the size of the whole pool.
  p->missedEntries = entries.size();
  for (const missed::MissedRecord& e : entries) {
    p->mostMissed.push_back({e.Number, pools::CategoryOf(e.Number), e.TimesMissed});
  }
  SortByTimes(&p->mostMissed);
  // The cut has to follow the sort, or it would keep the lowest numbers instead of the most missed
  // questions.
  if (p->mostMissed.size() > kMostMissed) p->mostMissed.resize(kMostMissed);
  if (p->missedReading.outcome == recordfiles::Outcome::kFailed) {
    p->problems.push_back(p->missedReading.message);
  }

  // Without a record manager there is no text to ask for.
  if (p->missedReading.outcome == recordfiles::Outcome::kNoRecordManager) return;
  std::vector<int16_t> numbers;
  // A number in both lists is read twice but ends as one entry in firstLines.
  for (const auto* list : {&p->mostMissed, &p->sureWrongRepeated}) {
    for (const QuestionCount& q : *list) numbers.push_back(q.number);
  }
  const recordfiles::Reading text = recordfiles::FirstLines(p->dir, numbers, &p->firstLines);
  if (text.outcome == recordfiles::Outcome::kFailed) p->problems.push_back(text.message);
}

// Every figure but the record manager's, from the score records and p->history.
void Compute(const std::vector<scorefile::ScoreRecord>& records, Progress* p) {
  pools::InitCategoryRanges();
  std::vector<double> overall;
  std::vector<double> byCategory[kCategories + 1];
  for (size_t i = 0; i < records.size(); ++i) {
    ExamRow row = RowOf(records[i], static_cast<int>(i) + 1);
    scorefile::AddToSums(p->sums, records[i]);
    overall.push_back(row.percent);
    for (const CategoryResult& c : row.categories) {
      // A category without a percentage adds no point to its trend, so trends of different
      // categories may differ in length.
      if (c.percent != kBlankReal) byCategory[c.category].push_back(c.percent);
    }
    p->exams.push_back(std::move(row));
  }
  for (int k = 1; k <= kCategories; ++k) {
    p->sumPercent[k] = scorefile::Percentage(p->sums.Correct[k], p->sums.Questions[k]);
    p->byCategory[k] = TrendOf(std::move(byCategory[k]));
  }
  p->overallSumPercent = scorefile::Percentage(p->sums.TotalCorrect, p->sums.QuestionCount);
  p->overall = TrendOf(std::move(overall));

  // An exam's history record carries its number in "Scores.Dat"; a number given twice
  // (which no save writes) goes with the later record.
  for (size_t h = 0; h < p->history.size(); ++h) {
    const int number = p->history[h].examNumber;
    // Such a record is tied to no row, yet its answers and time still count in the two calls
    // below.
    if (number < 1 || number > static_cast<int>(p->exams.size())) continue;
    ExamRow& row = p->exams[number - 1];
    row.historyIndex = static_cast<int>(h);
    // Replaces the title that RowOf assumed; rows without a history record keep the bank title.
    row.title = p->history[h].missedExam ? exam::kMissedExamTitle : exam::kBankExamTitle;
  }
  ComputeConfidence(p);
  ComputeTime(p);
}

}  // namespace

// A failed reading adds its problem and the work goes on, so one unreadable file does not hide the
// figures from the others. Compute must come before ReadRecordFiles, which uses its list of
// repeated mistakes.
bool Gather(const std::string& dir, Progress* p) {
  p->dir = dir;
  std::vector<scorefile::ScoreRecord> records;
  const recmgr::Status scores = scorefile::ReadAll(dir, &records);
  if (!scores.ok()) p->problems.push_back(scores.message());
  const recmgr::Status history = history::ReadAll(dir, &p->history, &p->historyTail);
  if (!history.ok()) p->problems.push_back(history.message());
  Compute(records, p);
  ReadRecordFiles(p);
  return p->problems.empty();
}

}  // namespace progress
