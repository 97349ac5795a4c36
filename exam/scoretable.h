// The score table that the exam results form and the all-exams diagnostic form share: a
// 60 x 20 image shown at screen row 2, column 11, with a title box, a free row 5, the
// "Category / # Questions / # Correct / % Correct" header, the "Cumulative Score" row and
// one row per category. Each form keeps its own title, row 5 and count fields; this
// module builds the rest, writes the percent fields and shows or prints the form.
#ifndef EXAMPREP_EXAM_SCORETABLE_H_
#define EXAMPREP_EXAM_SCORETABLE_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "screen/images.h"

namespace scoretable {

constexpr int kFormWidth = 60;
constexpr int kFormRows = 20;
constexpr int kFormTop = 2;
constexpr int kFormLeft = 11;

// Image rows (from 1).
constexpr int kTitleRow = 2;
constexpr int kInfoRow = 5;  // the form's own row above the table
constexpr int kHeaderRow = 7;
constexpr int kCumulativeRow = 10;
constexpr int kFirstCategoryRow = 12;  // category k on row 11 + k

// Image columns (from 1).
constexpr int kTitleBoxColumn = 15;
constexpr int kLabelColumn = 4;
constexpr int kPercentColumn = 52;

using Image = images::StoredImage<kFormWidth, kFormRows>;

// Where a form puts its two count fields on a table row, and how wide they are.
struct CountColumns {
  int questions;
  int correct;
  int16_t width;
};

// What a form's show step does with the filled form.
enum class FormMode {
  kShow,   // clears the screen and draws the form; returns at once, waits for no key
  kPrint,  // prints all 20 rows on LPT1; the caller has tested shared::PrinterReady
};

// Composes the whole image in yellow on black: the title box around title (its text
// left uncoloured: each form paints its own), row 5 as infoRow, the table with its
// header colours and the category labels in light cyan, the fields' places as counts
// shows, and the closing rule on row 20.
void ComposeTable(Image& image, std::string_view title, std::string_view infoRow,
                  const CountColumns& counts);

// One display field at (image row, image column from 1) of the current form in colour.
void PlaceField(int row, int column, int16_t length, uint8_t colour);

// A percentage in the percent field of image row, in light red; empty when blank.
void ShowPercent(int row, double value);

// Prepares the composed image and makes it the current form, writes its fields into it
// with fill (display mode, output to the image), then shows or prints it.
void ShowOrPrint(Image& image, FormMode mode, const std::function<void()>& fill);

}  // namespace scoretable

#endif  // EXAMPREP_EXAM_SCORETABLE_H_
