// The score table shared by the exam results form and the all-exams diagnostic form.
#include "exam/scoretable.h"

#include <string>

#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/print.h"
#include "storage/pools.h"

namespace scoretable {
namespace {

// Builds a form as text in a cell image, then lets a caller's callback write the values over it
// before the image goes to the screen or the printer. ComposeTable has to run before ShowOrPrint,
// which prepares the cells and makes them the current form; PlaceField and ShowPercent belong
// inside the callback, while output is directed to the image. Both work through the shared
// fields::FieldDescriptor, so a field's settings last only until the next field is placed.
constexpr int16_t kPercentWidth = 6;
// Two decimals in six places leave three digits before the point: 100.00 just fits, and 66.67 gets
// one leading space.
constexpr int16_t kPercentDecimals = 2;

// A table row: the frame, the label and the places of the three fields.
std::string TableRow(std::string_view label, const CountColumns& counts) {
  // Columns count from 1 and string offsets from 0, hence each - 1 below. Every replace swaps
  // equal lengths, so the row stays 60 wide.
  std::string row = "|" + std::string(kFormWidth - 2, ' ') + "|";
  row.replace(kLabelColumn - 1, label.size(), label);
  row.replace(counts.questions - 1, counts.width, counts.width, 'I');
  row.replace(counts.correct - 1, counts.width, counts.width, 'I');
  row.replace(kPercentColumn - 1, kPercentWidth, "RRR.RR");
  return row;
}

}  // namespace

void ComposeTable(Image& image, std::string_view title, std::string_view infoRow,
                  const CountColumns& counts) {
  uint8_t* cells = image.cells();
  const std::string titleBox = "| " + std::string(title) + " |";
  // As wide as the box: a 10-character title gives a box of 14 and 12 equals signs between the
  // bars.
  const std::string titleRule = "|" + std::string(titleBox.size() - 2, '=') + "|";
  const std::string indent(kTitleBoxColumn - 1, ' ');
  const std::string rule = "|" + std::string(kFormWidth - 2, '=') + "|";
  const std::string frame = "|" + std::string(kFormWidth - 2, ' ') + "|";
  // These eleven strings are rows 1 to 11, so their order must agree with the row constants:
  // infoRow is the fifth, the cumulative row the tenth.
  images::ComposeImage(cells, kFormWidth, kFormRows,
                       {indent + titleRule,
                        indent + titleBox,
                        indent + titleRule,
                        "",
                        infoRow,
                        rule,
                        "|  Category            # Questions   # Correct  % Correct  |",
                        "|  ------------------  -----------   ---------  ---------  |",
                        frame,
                        TableRow("Cumulative Score", counts),
                        frame},
                       colours::kYellowOnBlack);
  for (int k = 1; k <= pools::kCategories; ++k) {
    const int row = kFirstCategoryRow + k - 1;
    images::PutImageText(cells, kFormWidth, row, 1, TableRow(pools::kCategoryNames[k], counts),
                         colours::kYellowOnBlack);
    // Painted after the text, which is put in yellow across the whole row.
    images::PaintImage(cells, kFormWidth, row, kLabelColumn,
                       static_cast<int>(pools::kCategoryNames[k].size()), colours::kLightCyan);
  }
  images::PutImageText(cells, kFormWidth, kFormRows, 1, rule, colours::kYellowOnBlack);
  // The three headings over the fields, and the cumulative row's label.
  images::PaintImage(cells, kFormWidth, kHeaderRow, 24, 11, colours::kLightMagenta);
  // Start and length follow the header text above: "# Correct" fills columns 38 to 46.
  images::PaintImage(cells, kFormWidth, kHeaderRow, 38, 9, colours::kLightGreen);
  images::PaintImage(cells, kFormWidth, kHeaderRow, 49, 9, colours::kLightRed);
  images::PaintImage(cells, kFormWidth, kCumulativeRow, kLabelColumn, 16, colours::kLightRed);
}

void PlaceField(int row, int column, int16_t length, uint8_t colour) {
  fields::FieldDescriptor = fields::FieldTemplate("", "", length);
  fields::FieldDescriptor.displayColour = colour;
  fields::PlaceField(row, column - 1);
}

void ShowPercent(int row, double value) {
  PlaceField(row, kPercentColumn, kPercentWidth, colours::kLightRed);
  // Set after PlaceField, which replaces the whole descriptor with a fresh template.
  fields::FieldDescriptor.decimals = kPercentDecimals;
  fields::EditRealField(value);
}

void ShowOrPrint(Image& image, FormMode mode, const std::function<void()>& fill) {
  images::PrepareImage(image.cells(), kFormWidth * kFormRows, image.prepared());
  images::DefineForm(image, kFormTop, kFormLeft, colours::kYellowOnBlack);
  fields::FieldMode = fields::kDisplay;
  images::OutputTarget = images::kToImage;
  // Runs once, before this function returns, so fill may capture the caller's locals by reference;
  // it must not be empty.
  fill();
  images::ResetOutputTarget();
  if (mode == FormMode::kShow) {
    images::ShowForm(0, false, 0, 0, 0, 0, kFormTop, kFormLeft, 0, 0, true, false, true);
  } else {
    print::SelectPrinter();
    print::PrintForm();
    images::ResetOutputTarget();
  }
}

}  // namespace scoretable
