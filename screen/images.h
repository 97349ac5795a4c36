// Screen images and windows: the base of the screen and form runtime.
//
// Every screen of the program is a stored character/attribute picture, a screen image,
// laid out as video memory but with its own width: rows x width cells, two bytes a cell,
// row after row, and directly behind the last cell one byte, the prepared flag (0 in the
// stored data). The program copies images into windows on the 80x25 screen.
//
// This module owns the video set-up made at start-up (ScreenSettings), the one current
// form (CurrentForm), the drawing of a form's rows into its window, the whole-screen save
// and restore of ShowForm with its wait for a key, scrolling a window over a taller image,
// the bulk copies to and from video memory, cursor shapes and colours, and the place
// (OutputTarget) where field text goes.
//
// The program's convention for each image: a form definition procedure fills CurrentForm
// (clear colour, message colour, image, total rows, print rows, height, width, top, left);
// a show procedure calls PrepareImage and then ShowForm or keys::MenuChoice.
//
// Field setter convention: to put a value into field n of a form, or let the user edit
// it, the program copies the form's FieldDescriptor template into the current descriptor;
// sets the field's screen row FieldScreenRow(1, r), screen column left + the column
// table's entry, and FieldImageOffset = ImageRowOffset(r), r being the field's image row;
// adjusts the descriptor; calls the typed field operation; and after an edit copies the
// screen row back into the image (CopyScreenRowToImage). Display-only batches set the
// field mode Display and OutputTarget Image first, so the values land in the stored image
// that ShowForm then shows; edit batches set Edit and Screen. Each batch ends with
// ResetOutputTarget.
#ifndef EXAMPREP_SCREEN_IMAGES_H_
#define EXAMPREP_SCREEN_IMAGES_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace images {

// --- Stored settings: nothing in the program changes them ------------------------------

extern uint8_t MonoAttributes;  // 0: attributes are used as stored
extern uint8_t SnowCheck;       // 0: copies to video memory do not wait for retrace
extern uint8_t PreferredMode;   // 255: no preference between modes 2 and 3

// --- Video set-up -------------------------------------------------------------------------

constexpr int kBlockCursor = 0;
constexpr int kUnderlineCursor = 1;
constexpr int kHiddenCursor = 2;

struct VideoSettings {
  int textMode = 0;               // 2, 3 or 7
  uint16_t videoSegment = 0;      // B800h for modes 2 and 3, B000h for mode 7
  uint8_t inputFieldColour = 0;   // a field while it is edited
  uint8_t displayFieldColour = 0; // field values that must stand out
  uint8_t messageColour = 0;      // the row-25 message line
  uint8_t menuHighlightColour = 0;
  uint16_t cursorShapes[3] = {};  // block, underline, hidden: start line * 256 + end line
  int currentCursorShape = 0;
  uint8_t currentAttribute = 0;   // all text output uses it
  uint16_t startupCursor = 0;
  uint8_t startupAttribute = 0;
};
extern VideoSettings ScreenSettings;

// --- The current form -------------------------------------------------------------------

struct FormRecord {
  uint8_t* image = nullptr;  // the stored image's first cell
  int16_t width = 0;         // columns of the image and of the window
  int16_t height = 0;        // rows shown at once
  int16_t totalRows = 0;     // rows of the image
  int16_t top = 0;           // screen row of the window's first row
  int16_t left = 0;          // screen column of the window's first column
  uint8_t clearColour = 0;   // ClearScreen's attribute for this form
  uint8_t messageColour = 0; // the message line's attribute while this form is current
  int16_t firstPrintRow = 0; // image rows counted from 0 that printing prints
  int16_t lastPrintRow = 0;
};
extern FormRecord CurrentForm;

// Where field text goes.
constexpr uint8_t kToScreen = 0;
constexpr uint8_t kToPrinter = 1;
constexpr uint8_t kToPrintFile = 2;
constexpr uint8_t kToImage = 3;
extern uint8_t OutputTarget;

// The current field's row inside the stored image (ImageRowOffset of its image row),
// used when OutputTarget is not the screen. Set by the field setter convention.
extern int FieldImageOffset;

// --- Stored images ------------------------------------------------------------------------

// Storage for one stored image of Width x Rows cells and its prepared flag.
template <int Width, int Rows>
struct StoredImage {
  static constexpr int kWidth = Width;
  static constexpr int kRows = Rows;
  static constexpr int kCells = Width * Rows;
  uint8_t data[kCells * 2 + 1] = {};
  uint8_t* cells() { return data; }
  uint8_t& prepared() { return data[kCells * 2]; }
};

// Makes a stored image the current form: all its rows shown at once with the top-left
// corner at (top, left), its own clear colour, the runtime's message colour, and every
// row printable.
void DefineForm(uint8_t* image, int width, int rows, int top, int left, uint8_t clearColour);

template <int W, int R>
void DefineForm(StoredImage<W, R>& image, int top, int left, uint8_t clearColour) {
  DefineForm(image.cells(), W, R, top, left, clearColour);
}

// Fills an image from text rows written in UTF-8 (box drawing, arrows and triangles as
// their Unicode characters), each padded with blanks to the width, all in attribute.
void ComposeImage(uint8_t* cells, int width, int rows, std::initializer_list<std::string_view> lines,
                  uint8_t attribute);
// Sets the attribute of length cells of image row from column (both from 1).
void PaintImage(uint8_t* cells, int width, int row, int column, int length, uint8_t attribute);
// Writes UTF-8 text into image row from column in attribute.
void PutImageText(uint8_t* cells, int width, int row, int column, std::string_view utf8,
                  uint8_t attribute);
// count single horizontal box lines, in UTF-8 as ComposeImage takes its rows.
std::string HorizontalLine(int count);
// A single-line box of boxWidth x boxRows with its top-left corner at image (row, column),
// in colour; the cells inside it stay as they are.
void DrawBox(uint8_t* cells, int width, int row, int column, int boxWidth, int boxRows,
             uint8_t colour);

// --- Operations ----------------------------------------------------------------------------

void InitScreenRuntime();
void DetectVideo();
void SetCursorShape(int shape);
uint8_t AdaptAttribute(uint8_t attribute);
void SetColour(uint8_t attribute);
void ResetScreen();
void ClearScreen();
void PrepareImage(uint8_t* cells, int cellCount, uint8_t& preparedFlag);
void VideoCopy(const uint8_t* source, uint8_t* destination, int count);
// Offset of image row r from the start of the current form's image.
int ImageRowOffset(int row);
int FieldScreenRow(int firstShownRow, int row);
void CopyImageRowToScreen(int screenRow, int imageRow);
void CopyScreenRowToImage(int screenRow, int imageRow);
void DrawFormRows(int firstRow);
void ScrollForm(int& firstShownRow, int delta);

// Placement 1 puts the window near the current field when no row is given; any other
// value centres it in the parent. When it returns after waiting, the command that ended
// the wait (1, 16 or 30) stays in keys::LastCommand. With anyKeyEnds the wait ends at
// the first key of any kind, whose command stays there instead.
void ShowForm(uint8_t placement, bool framed, int parentHeight, int parentWidth, int parentTop,
              int parentLeft, int row, int column, int fieldRow, int fieldColumn, bool noWait,
              bool saveScreen, bool clearFirst, bool anyKeyEnds = false);

void WriteText(int column, std::string_view text);
void ShowText(int row, int column, std::string_view text);
void ResetOutputTarget();
int NextWrapped(int index, int count);
int PreviousWrapped(int index, int count);

}  // namespace images

#endif  // EXAMPREP_SCREEN_IMAGES_H_
