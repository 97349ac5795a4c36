// The results flow after an exam, the results form and the missed-questions update.
#include "exam/results.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/flags.h"
#include "common/shared.h"
#include "exam/scoretable.h"
#include "exam/scoring.h"
#include "exam/state.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "storage/keyedfile.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/questions.h"
#include "storage/rmcall.h"
#include "storage/scores.h"

namespace results {
namespace {

// --- The results form ------------------------------------------------------------------------

using scoretable::kCumulativeRow;
using scoretable::kFirstCategoryRow;
using scoretable::kInfoRow;

// Image columns (from 1) and widths of the form's own fields.
constexpr scoretable::CountColumns kCountColumns = {28, 42, 3};
constexpr int kTitleColumn = 17;
constexpr int kTitleWidth = 27;
constexpr int kExamNumberColumn = 8;
constexpr int kDateColumn = 52;
constexpr int16_t kExamNumberWidth = 4;
constexpr int16_t kDateWidth = 8;

scoretable::Image formImage;

void ComposeForm() {
  static bool composed = false;
  if (composed) return;
  scoretable::ComposeTable(formImage, "Basic Science Exam Results",
                           " Exam# IIII                                   Date MM/DD/YY",
                           kCountColumns);
  images::PaintImage(formImage.cells(), scoretable::kFormWidth, scoretable::kTitleRow, kTitleColumn,
                     kTitleWidth, colours::kLightRed);
  composed = true;
}

void ShowCount(int row, int column, int16_t length, uint8_t colour, int16_t value) {
  scoretable::PlaceField(row, column, length, colour);
  fields::EditIntegerField(value);
}

void FillFields() {
  const exam::ExamRecord& e = exam::ExamState;
  const int16_t width = kCountColumns.width;
  for (int k = 1; k <= pools::kCategories; ++k) {
    ShowCount(kFirstCategoryRow + k - 1, kCountColumns.questions, width, colours::kLightMagenta,
              e.Requested[k]);
  }
  for (int k = 1; k <= pools::kCategories; ++k) {
    ShowCount(kFirstCategoryRow + k - 1, kCountColumns.correct, width, colours::kLightGreen,
              e.CorrectByCategory[k]);
  }
  for (int k = 1; k <= pools::kCategories; ++k) {
    scoretable::ShowPercent(kFirstCategoryRow + k - 1, e.PercentByCategory[k]);
  }
  ShowCount(kCumulativeRow, kCountColumns.questions, width, colours::kLightMagenta, e.QuestionCount);
  ShowCount(kCumulativeRow, kCountColumns.correct, width, colours::kLightGreen, e.TotalCorrect);
  scoretable::ShowPercent(kCumulativeRow, e.OverallPercent);
  ShowCount(kInfoRow, kExamNumberColumn, kExamNumberWidth, colours::kYellowOnBlack,
            scores::SavedExamNumber);
  scoretable::PlaceField(kInfoRow, kDateColumn, kDateWidth, colours::kYellowOnBlack);
  std::string date(scores::CurrentScore.Date.text());
  fields::EditDateField(date);
}

// --- The flow --------------------------------------------------------------------------------

constexpr int kPromptRow = 12;
constexpr int kSaveQuestionColumn = 12;
constexpr int kRetryQuestionColumn = 24;
constexpr int kUpdatingColumn = 21;
constexpr int kHistoryErrorColumn = 17;
constexpr char kHistoryErrorText[] = "** History Error **  Press any key to continue";
constexpr int kRatingRow = 22;
constexpr int kRatingColumn = 12;
constexpr int kMessageRow = 25;
constexpr int kToMenuColumn = 19;
constexpr int kToReviewColumn = 23;

constexpr char kBankExamChoice[] = "B";

using shared::ClearRow;
using shared::WriteOnClearedRow;

// CurrentScore, all but its Date, from the exam's results.
void FillScoreFromResults() {
  scores::ScoreRecord& record = scores::CurrentScore;
  const exam::ExamRecord& results = exam::ExamState;
  for (int c = 1; c <= pools::kCategories; ++c) {
    record.QuestionsPerCategory[c - 1] = results.Requested[c];
    record.CorrectPerCategory[c - 1] = results.CorrectByCategory[c];
    record.PercentPerCategory[c - 1] = scores::ToReal6(results.PercentByCategory[c]);
  }
  record.QuestionCount = results.QuestionCount;
  record.CorrectCount = results.TotalCorrect;
  record.Percent = scores::ToReal6(results.OverallPercent);
}

// The save question and, on Y, saving until it succeeds or the student gives up.
// Returns true when the student answered Y.
bool OfferToSave() {
  WriteOnClearedRow(kPromptRow, kSaveQuestionColumn,
                    "Do you want to save the results of the exam on disk (Y/N)?");
  if (!shared::ReadYesNoKey()) {
    scores::SavedExamNumber = fields::kEmptyInteger;
    return false;
  }
  for (bool again = true; again;) {
    FillScoreFromResults();
    // The answer history's record goes in beside the score record, under its lock, with
    // the exam number the save gave it. Its failure is shown once the lock is given back.
    history::Exam answers = ExamHistory();
    recmgr::Status historySaved;
    scores::SaveExamResults([&] {
      answers.examNumber = scores::SavedExamNumber;
      historySaved = history::Append(".", answers);
    });
    if (!scores::ScoreFileFailed && !historySaved.ok()) {
      WriteOnClearedRow(kPromptRow, kHistoryErrorColumn, kHistoryErrorText);
      shared::WaitAnyKey();
    }
    again = false;
    if (scores::ScoreFileFailed) {
      scores::ScoreFileFailed = false;
      WriteOnClearedRow(kPromptRow, kRetryQuestionColumn, "Do you want to try again (Y/N)?");
      again = shared::ReadYesNoKey();
      scores::SavedExamNumber = fields::kEmptyInteger;
    }
  }
  return true;
}

}  // namespace

void RunResults() {
  shared::HideCursor();
  std::string today;
  shared::TodayAsText(today);
  scores::CurrentScore.Date.assign(today);
  const std::string changed = date::ConfirmDate(scores::CurrentScore.Date.text());
  if (!changed.empty() && changed != scores::CurrentScore.Date.text()) {
    scores::CurrentScore.Date.assign(changed);
  }

  scoring::ComputeResults();

  // Only a bank exam is saved; a missed-questions exam leaves both files as they are.
  if (shell::MainMenuChoice == kBankExamChoice) {
    if (OfferToSave() && exam::ExamState.WrongCount > 0) {
      UpdateMissedPool();
      shell::MissedPoolsStale = true;
    }
  } else {
    scores::SavedExamNumber = fields::kEmptyInteger;
  }

  ShowResultsForm(FormMode::kShow);
  console::SetTextAttribute(colours::kYellowOnBlack);
  console::GotoXY(kRatingColumn, kRatingRow);
  console::Write(scoring::RatingMessage(exam::ExamState.OverallPercent));

  shared::OfferToPrint([] { ShowResultsForm(FormMode::kPrint); });

  ClearRow(kMessageRow);
  if (exam::ExamState.WrongCount == 0) {
    console::GotoXY(kToMenuColumn, kMessageRow);
    console::Write("Press any key to return to the main menu. ");
  } else {
    console::GotoXY(kToReviewColumn, kMessageRow);
    console::Write("Press any key to review your exam.");
  }
  shared::WaitAnyKey();
  shared::ShowCursor();
}

void ShowResultsForm(FormMode mode) {
  ComposeForm();
  scoretable::ShowOrPrint(formImage, mode, FillFields);
}

history::Exam ExamHistory() {
  const exam::ExamRecord& e = exam::ExamState;
  history::Exam h;
  const std::string_view date = scores::CurrentScore.Date.text();
  std::copy_n(date.begin(), std::min(date.size(), sizeof h.date), h.date);
  h.missedExam = exam::IsMissedExam();
  h.timed = e.Timed;
  const int count = std::clamp<int>(e.QuestionCount, 0, exam::kPositions);
  if (e.Timed) {
    h.secondsAllowed = exam::kSecondsPerQuestion * count;
    h.secondsUsed = h.secondsAllowed - std::clamp<int32_t>(e.TimeLeft, 0, h.secondsAllowed);
  }
  for (int p = 1; p <= count; ++p) {
    history::Answer a;
    a.number = e.QuestionNumbers[p];
    a.category = static_cast<uint8_t>(pools::CategoryOf(a.number));
    const char given = e.Answers[p];
    if (given >= 'A' && given <= 'E') {
      const int letter = given - 'A';
      a.choice = static_cast<int8_t>(e.AnswerOrders[p].ChoiceAt[letter + 1] - 1);
      a.right = letter == e.AnswerOrders[p].CorrectPosition;
      a.sure = !e.Guessed[p];
    }
    h.answers.push_back(a);
  }
  return h;
}

void UpdateMissedPool() {
  WriteOnClearedRow(kPromptRow, kUpdatingColumn, "Updating pool of Missed Questions ...");
  console::Present();  // the work ahead waits for no key: the text is shown now
  // One transaction for the exam: another session's update waits for this one, so that
  // no read-then-write of the two comes between the other's, and the pool takes either
  // all of the exam's misses or none. The first failure is shown once (by the write, or
  // by the end) and ends the update.
  if (!keyedfile::BeginTransaction()) return;
  const exam::ExamRecord& e = exam::ExamState;
  for (int i = 1; i <= e.WrongCount; ++i) {
    const int16_t number = e.ReviewNumbers[i];
    if (missed::GetMissed(number)) {
      missed::MissedRecord record = missed::CurrentMissed;
      ++record.TimesMissed;
      missed::UpdateMissed(record);
    } else {
      missed::InsertMissed({number, 1});
    }
    if (questions::LastStatus != rmcall::kStatusOk) {
      keyedfile::AbortTransaction();
      return;
    }
  }
  // An end that failed has thrown the writes away; the abort makes sure no transaction
  // stays open for the next request (outside one it answers 39, which means nothing here).
  if (!keyedfile::EndTransaction()) keyedfile::AbortTransaction();
}

}  // namespace results
