// The results flow after an exam, the results form and the missed-questions update.
#include "exam/results.h"

#include <string>

#include "exam/scoretable.h"
#include "exam/scoring.h"
#include "exam/state.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "shell/date.h"
#include "shell/shared.h"
#include "shell/shell.h"
#include "storage/missed.h"
#include "storage/pools.h"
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
constexpr int kRatingRow = 22;
constexpr int kRatingColumn = 12;
constexpr int kMessageRow = 25;
constexpr int kToMenuColumn = 19;
constexpr int kToReviewColumn = 23;

constexpr char kBankExamChoice[] = "B";

using shared::ClearRow;
using shared::WriteOnClearedRow;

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
    scores::SaveExamResults();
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
  const std::string changed = date::ConfirmDate();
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

void UpdateMissedPool() {
  WriteOnClearedRow(kPromptRow, kUpdatingColumn, "Updating pool of Missed Questions ...");
  console::Present();  // the work ahead waits for no key: the text is shown now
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
  }
}

}  // namespace results
