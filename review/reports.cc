// The score reports: the reports menu, the one-exam and the all-exams report, the exam
// number question, reading and summing the score history, and the diagnostic form.
#include "review/reports.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/date.h"
#include "common/shared.h"
#include "exam/results.h"
#include "exam/scoretable.h"
#include "exam/state.h"
#include "platform/console.h"
#include "review/forms.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "storage/pools.h"
#include "storage/scores.h"

namespace reports {

std::string ReportsChoice;
ExamSums AllExamSums;

namespace {

constexpr int kLoadRow = 17;

// --- The reports menu --------------------------------------------------------------------

constexpr int kMenuWidth = 13;
constexpr int kMenuRows = 5;
constexpr int kMenuRow = 11;
constexpr int kMenuColumn = 34;
constexpr int kMenuItems = 3;
constexpr int kMenuTextColumn = 3;
// Each entry begins with its hot letter.
constexpr std::string_view kMenuTexts[kMenuItems] = {"One Exam", "All Exams", "Exit"};
images::StoredImage<kMenuWidth, kMenuRows> menuImage;

void ComposeMenu() {
  static bool composed = false;
  if (composed) return;
  keys::ComposeMenuBox(menuImage, kMenuTextColumn, kMenuTexts, kReportsMenuKeys, colours::kLightRed);
  composed = true;
}

// --- The exam number field ---------------------------------------------------------------

constexpr int16_t kExamNumberWidth = 4;
constexpr char kExamNumberHelp[] = "Esc to exit";
constexpr int kPromptColumn = 27;
images::StoredImage<kExamNumberWidth, 1> numberImage;

// --- The diagnostic form -----------------------------------------------------------------

using scoretable::kCumulativeRow;
using scoretable::kFirstCategoryRow;
using scoretable::kInfoRow;

// Image columns (from 1) and widths of the form's own fields. The 5-digit sums end in
// the column where the results form's 3-digit counts end.
constexpr int16_t kSumWidth = 5;
constexpr scoretable::CountColumns kSumColumns = {26, 40, kSumWidth};
constexpr int kDateColumn = 53;
constexpr int16_t kDateWidth = 8;

constexpr std::string_view kTitle = "Diagnostic Exam Results";
constexpr std::string_view kOverallView = " Overall view of all exams taken";

scoretable::Image diagnosticImage;

// Composed afresh for every showing: a sum too wide for its field has written into the
// blanks before it, which a narrower sum must not leave standing. The image then has to
// be prepared again as well.
void ComposeDiagnosticForm() {
  std::string dateRow(kOverallView);
  dateRow.resize(kDateColumn - 6, ' ');
  dateRow += "Date MM/DD/YY";
  scoretable::ComposeTable(diagnosticImage, kTitle, dateRow, kSumColumns);
  uint8_t* cells = diagnosticImage.cells();
  images::PaintImage(cells, scoretable::kFormWidth, scoretable::kTitleRow,
                     scoretable::kTitleBoxColumn + 2, static_cast<int>(kTitle.size()),
                     colours::kLightRed);
  images::PaintImage(cells, scoretable::kFormWidth, kInfoRow, 1,
                     static_cast<int>(kOverallView.size()), colours::kLightCyan);
  diagnosticImage.prepared() = 0;
}

// A sum in its 5-digit field, empty when blank. It goes through a real field without
// decimals, whose blank is 1.0E37, so that a sum of 32767 shows as a number. A sum too
// wide for the field widens it to the left, into the blanks before it, rather than lose
// its leading digits.
void ShowSum(int row, int column, uint8_t colour, int32_t sum, bool blank) {
  double value = blank ? fields::kEmptyReal : static_cast<double>(sum);
  const auto digits = static_cast<int16_t>(blank ? 0 : std::to_string(sum).size());
  const int16_t width = std::max(kSumWidth, digits);
  scoretable::PlaceField(row, column + kSumWidth - width, width, colour);
  fields::FieldDescriptor.decimals = 0;
  fields::EditRealField(value);
}

void FillDiagnosticFields(std::string_view date) {
  const ExamSums& sums = AllExamSums;
  const exam::ExamRecord& e = exam::ExamState;
  for (int k = 1; k <= pools::kCategories; ++k) {
    ShowSum(kFirstCategoryRow + k - 1, kSumColumns.questions, colours::kLightMagenta,
            sums.Questions[k], sums.Questions[k] == 0);
  }
  for (int k = 1; k <= pools::kCategories; ++k) {
    ShowSum(kFirstCategoryRow + k - 1, kSumColumns.correct, colours::kLightGreen, sums.Correct[k],
            false);
  }
  for (int k = 1; k <= pools::kCategories; ++k) {
    scoretable::ShowPercent(kFirstCategoryRow + k - 1, e.PercentByCategory[k]);
  }
  ShowSum(kCumulativeRow, kSumColumns.questions, colours::kLightMagenta, sums.QuestionCount,
          sums.QuestionCount == 0);
  ShowSum(kCumulativeRow, kSumColumns.correct, colours::kLightGreen, sums.TotalCorrect, false);
  scoretable::ShowPercent(kCumulativeRow, e.OverallPercent);
  scoretable::PlaceField(kInfoRow, kDateColumn, kDateWidth, colours::kYellowOnBlack);
  std::string text(date);
  fields::EditDateField(text);
}

// --- Shared steps ------------------------------------------------------------------------

constexpr int kComputingColumn = 33;

using shared::WriteOnClearedRow;

}  // namespace

void ScoreReports() {
  do {
    ReportsMenu();
    if (ReportsChoice == "O") {
      OneExamReport();
    } else if (ReportsChoice == "A") {
      console::GotoXY(kComputingColumn, kLoadRow);
      console::Write("Computing ...");
      console::Present();  // the work ahead waits for no key: the text is shown now
      AllExamsReport();
    }
  } while (ReportsChoice != "E");
}

void ReportsMenu() {
  ReportsChoice.clear();
  ComposeMenu();
  if (keys::RunMenu(ReportsChoice, menuImage, kMenuRow, kMenuColumn, kReportsMenuKeys, kMenuItems) ==
      '\0') {
    ReportsChoice = "E";
  }
}

void OneExamReport() {
  const int count = scores::CountStoredExams() - 1;
  if (scores::ScoreFileFailed) {
    scores::ScoreFileFailed = false;
    return;
  }
  int16_t number = 1;
  if (count != 1) {
    console::GotoXY(kPromptColumn, kLoadRow);
    console::Write("Which exam (1-" + std::to_string(count) + ") --> ");
    // The field holds 16-bit numbers; 32767 is its blank.
    number = AskExamNumber(static_cast<int16_t>(std::min<int>(count, fields::kEmptyInteger - 1)));
  }
  if (number == fields::kEmptyInteger) return;

  scores::SavedExamNumber = number;
  LoadScoreRecord(number);
  if (scores::ScoreFileFailed) {
    scores::ScoreFileFailed = false;
    return;
  }
  results::ShowResultsForm(results::FormMode::kShow);
  shared::OfferToPrint([] { results::ShowResultsForm(results::FormMode::kPrint); });
}

void AllExamsReport() {
  std::string reportDate;
  shared::TodayAsText(reportDate);
  SumAllExams();
  if (scores::ScoreFileFailed) {
    scores::ScoreFileFailed = false;
    return;
  }
  ShowDiagnosticForm(results::FormMode::kShow, reportDate);
  const std::string changed = date::AskChangeDate();
  if (!changed.empty() && changed != reportDate) reportDate = changed;
  ShowDiagnosticForm(results::FormMode::kShow, reportDate);
  shared::OfferToPrint([&reportDate] { ShowDiagnosticForm(results::FormMode::kPrint, reportDate); });
}

int16_t AskExamNumber(int16_t count) {
  // A one-row form of four cells where the cursor stands, right after the prompt.
  images::ComposeImage(numberImage.cells(), kExamNumberWidth, 1, {}, colours::kYellowOnBlue);
  numberImage.prepared() = 0;
  images::PrepareImage(numberImage.cells(), kExamNumberWidth, numberImage.prepared());
  images::DefineForm(numberImage, console::WhereY(), console::WhereX(), colours::kYellowOnBlue);
  images::ResetOutputTarget();
  images::DrawFormRows(1);

  fields::FieldMode = fields::kEdit;
  images::OutputTarget = images::kToScreen;
  int16_t value = fields::kEmptyInteger;
  int16_t result = fields::kEmptyInteger;
  for (bool done = false; !done;) {
    reviewforms::PlaceField(1, 0, "", kExamNumberWidth);
    fields::FieldDescriptor.helpText = kExamNumberHelp;
    fields::EditIntegerField(value);
    images::CopyScreenRowToImage(fields::FieldDescriptor.screenRow, 1);
    switch (keys::LastCommand) {
      case keys::kEscape:
      case keys::kAbort:
        done = true;
        break;
      case keys::kNextField:
        if (value >= 1 && value <= count) {
          result = value;
          done = true;
        } else {
          value = fields::kEmptyInteger;
        }
        break;
      default:
        break;
    }
  }
  images::ResetOutputTarget();
  return result;
}

void LoadScoreRecord(int16_t number) {
  console::SetTextColour(colours::kYellowOnBlack);
  int records = 0;
  if (!scores::OpenForReading(records)) return;
  scores::ReadRecord(number - 1);
  const scores::ScoreRecord& r = scores::CurrentScore;
  exam::ExamRecord& e = exam::ExamState;
  for (int k = 1; k <= pools::kCategories; ++k) {
    e.CorrectByCategory[k] = r.CorrectPerCategory[k - 1];
    e.Requested[k] = r.QuestionsPerCategory[k - 1];
    e.PercentByCategory[k] = scores::FromReal6(r.PercentPerCategory[k - 1]);
  }
  e.QuestionCount = r.QuestionCount;
  e.TotalCorrect = r.CorrectCount;
  e.OverallPercent = scores::FromReal6(r.Percent);
  scores::CloseAfterReading();
}

void SumAllExams() {
  scores::CountStoredExams();
  if (scores::ScoreFileFailed) return;
  // The records are those of the file as it is open now.
  int records = 0;
  if (!scores::OpenForReading(records)) return;

  ExamSums& sums = AllExamSums;
  sums = ExamSums{};
  for (int i = 0; i < records; ++i) {
    scores::ReadRecord(i);
    scorefile::AddToSums(sums, scores::CurrentScore);
  }
  exam::ExamRecord& e = exam::ExamState;
  for (int k = 1; k <= pools::kCategories; ++k) {
    e.PercentByCategory[k] = scorefile::Percentage(sums.Correct[k], sums.Questions[k]);
  }
  e.OverallPercent = scorefile::Percentage(sums.TotalCorrect, sums.QuestionCount);
  scores::CloseAfterReading();
}

void ShowDiagnosticForm(results::FormMode mode, std::string_view date) {
  ComposeDiagnosticForm();
  scoretable::ShowOrPrint(diagnosticImage, mode, [date] { FillDiagnosticFields(date); });
}

}  // namespace reports
