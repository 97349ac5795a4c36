// The results flow after an exam, the results form and the missed-questions update.
#include "exam/results.h"

#include <string>
#include <string_view>

#include "exam/scoring.h"
#include "exam/state.h"
#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/print.h"
#include "shell/date.h"
#include "shell/shared.h"
#include "shell/shell.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/scores.h"

namespace results {
namespace {

// --- The results form ------------------------------------------------------------------------

constexpr int kFormWidth = 60;
constexpr int kFormRows = 20;
constexpr int kFormTop = 2;
constexpr int kFormLeft = 11;

const std::string kRule = "|" + std::string(58, '=') + "|";
const std::string kFrame = "|" + std::string(58, ' ') + "|";

// Image rows.
constexpr int kTitleRow = 2;
constexpr int kExamNumberRow = 5;
constexpr int kHeaderRow = 7;
constexpr int kCumulativeRow = 10;
constexpr int kFirstCategoryRow = 12;  // category k on row 11 + k

// Image columns (from 1) and widths of the fields.
constexpr int kQuestionsColumn = 28;
constexpr int kCorrectColumn = 42;
constexpr int kPercentColumn = 52;
constexpr int kExamNumberColumn = 8;
constexpr int kDateColumn = 52;
constexpr int16_t kCountWidth = 3;
constexpr int16_t kPercentWidth = 6;
constexpr int16_t kPercentDecimals = 2;
constexpr int16_t kExamNumberWidth = 4;
constexpr int16_t kDateWidth = 8;

images::StoredImage<kFormWidth, kFormRows> formImage;

std::string TableRow(std::string_view label) {
  std::string row = "|  " + std::string(label);
  row.resize(kQuestionsColumn - 1, ' ');
  row += "III           III       RRR.RR  |";
  return row;
}

void ComposeForm() {
  static bool composed = false;
  if (composed) return;
  uint8_t* cells = formImage.cells();
  const std::string titleRule = std::string(14, ' ') + "|" + std::string(28, '=') + "|";
  images::ComposeImage(cells, kFormWidth, kFormRows,
                       {titleRule,
                        std::string(14, ' ') + "| Basic Science Exam Results |",
                        titleRule,
                        "",
                        " Exam# IIII                                   Date MM/DD/YY",
                        kRule,
                        "|  Category            # Questions   # Correct  % Correct  |",
                        "|  ------------------  -----------   ---------  ---------  |",
                        kFrame,
                        TableRow("Cumulative Score"),
                        kFrame},
                       colours::kYellowOnBlack);
  for (int k = 1; k <= pools::kCategories; ++k) {
    images::PutImageText(cells, kFormWidth, kFirstCategoryRow + k - 1, 1,
                         TableRow(pools::kCategoryNames[k]), colours::kYellowOnBlack);
    images::PaintImage(cells, kFormWidth, kFirstCategoryRow + k - 1, 4,
                       static_cast<int>(pools::kCategoryNames[k].size()), colours::kLightCyan);
  }
  images::PutImageText(cells, kFormWidth, kFormRows, 1, kRule, colours::kYellowOnBlack);
  images::PaintImage(cells, kFormWidth, kTitleRow, 17, 27, colours::kLightRed);
  images::PaintImage(cells, kFormWidth, kHeaderRow, 24, 11, colours::kLightMagenta);
  images::PaintImage(cells, kFormWidth, kHeaderRow, 38, 9, colours::kLightGreen);
  images::PaintImage(cells, kFormWidth, kHeaderRow, 49, 9, colours::kLightRed);
  images::PaintImage(cells, kFormWidth, kCumulativeRow, 4, 16, colours::kLightRed);
  composed = true;
}

void DefineForm() { images::DefineForm(formImage, kFormTop, kFormLeft, colours::kYellowOnBlack); }

// The field setter convention for one display field at (image row, image column).
void PlaceField(int row, int column, int16_t length, uint8_t colour) {
  fields::FieldDescriptor = fields::FieldTemplate("", "", length);
  fields::FieldDescriptor.displayColour = colour;
  fields::PlaceField(row, column - 1);
}

void ShowCount(int row, int column, int16_t length, uint8_t colour, int16_t value) {
  PlaceField(row, column, length, colour);
  fields::EditIntegerField(value);
}

void ShowPercent(int row, double value) {
  PlaceField(row, kPercentColumn, kPercentWidth, colours::kLightRed);
  fields::FieldDescriptor.decimals = kPercentDecimals;
  fields::EditRealField(value);
}

void FillFields() {
  const exam::ExamRecord& e = exam::ExamState;
  fields::FieldMode = fields::kDisplay;
  images::OutputTarget = images::kToImage;
  for (int k = 1; k <= pools::kCategories; ++k) {
    ShowCount(kFirstCategoryRow + k - 1, kQuestionsColumn, kCountWidth, colours::kLightMagenta,
              e.Requested[k]);
  }
  for (int k = 1; k <= pools::kCategories; ++k) {
    ShowCount(kFirstCategoryRow + k - 1, kCorrectColumn, kCountWidth, colours::kLightGreen,
              e.CorrectByCategory[k]);
  }
  for (int k = 1; k <= pools::kCategories; ++k) {
    ShowPercent(kFirstCategoryRow + k - 1, e.PercentByCategory[k]);
  }
  ShowCount(kCumulativeRow, kQuestionsColumn, kCountWidth, colours::kLightMagenta, e.QuestionCount);
  ShowCount(kCumulativeRow, kCorrectColumn, kCountWidth, colours::kLightGreen, e.TotalCorrect);
  ShowPercent(kCumulativeRow, e.OverallPercent);
  ShowCount(kExamNumberRow, kExamNumberColumn, kExamNumberWidth, colours::kYellowOnBlack,
            scores::SavedExamNumber);
  PlaceField(kExamNumberRow, kDateColumn, kDateWidth, colours::kYellowOnBlack);
  std::string date(scores::CurrentScore.Date.text());
  fields::EditDateField(date);
  images::ResetOutputTarget();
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
  images::PrepareImage(formImage.cells(), kFormWidth * kFormRows, formImage.prepared());
  DefineForm();
  FillFields();
  if (mode == FormMode::kShow) {
    images::ShowForm(0, false, 0, 0, 0, 0, kFormTop, kFormLeft, 0, 0, true, false, true);
  } else {
    print::SelectPrinter();
    print::PrintForm();
    images::ResetOutputTarget();
  }
}

void UpdateMissedPool() {
  WriteOnClearedRow(kPromptRow, kUpdatingColumn, "Updating pool of Missed Questions ...");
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
