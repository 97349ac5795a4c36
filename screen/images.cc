// Screen images, windows, colours and cursor shapes.
#include "screen/images.h"

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/fields.h"
#include "screen/keys.h"
#include "screen/print.h"

namespace images {

// Builds pictures of character and attribute pairs in memory, sets up the video mode and copies
// picture rows into a window on the screen. An image is composed or drawn into, made current by
// DefineForm, then placed by ShowForm, which sends its rows through VideoCopy. Field text takes a
// shorter path: ShowText and WriteText put it straight on the screen or into the current image, as
// OutputTarget says. CurrentForm and ScreenSettings are shared by nearly all of this, so
// InitScreenRuntime has to run before forms are defined or cursor shapes chosen.
uint8_t MonoAttributes = 0;
uint8_t SnowCheck = 0;
uint8_t PreferredMode = 255;

VideoSettings ScreenSettings;
FormRecord CurrentForm;
uint8_t OutputTarget = kToScreen;
int FieldImageOffset = 0;

namespace {

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kHiddenCursorLines = 0x2000;
constexpr int kSnowChunk = 320;         // bytes copied in one vertical retrace
constexpr uint8_t kRetraceBit = 0x08;   // of the status port

uint8_t* ScreenCell(int row, int column) {
  return &console::VideoMemory[console::CellOffset(row, column)];
}

}  // namespace

// --- Stored images ------------------------------------------------------------------------

void ComposeImage(uint8_t* cells, int width, int rows, std::initializer_list<std::string_view> lines,
                  uint8_t attribute) {
  // Blanking the whole image first pads short lines and leaves rows without a line blank in the
  // same attribute.
  for (int i = 0; i < width * rows; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = attribute;
  }
  int row = 1;
  for (std::string_view line : lines) {
    if (row > rows) break;
    PutImageText(cells, width, row++, 1, line, attribute);
  }
}

void PaintImage(uint8_t* cells, int width, int row, int column, int length, uint8_t attribute) {
  // Only attribute bytes change, and the run is cut at the right edge. In an 80-column image, row
  // 2, column 3 is cell 82, so its attribute is byte 165.
  for (int k = column; k < column + length && k <= width; ++k) {
    cells[((row - 1) * width + k - 1) * 2 + 1] = attribute;
  }
}

void PutImageText(uint8_t* cells, int width, int row, int column, std::string_view utf8,
                  uint8_t attribute) {
  // Converting first gives one byte for each cell; a box character takes three bytes in UTF-8 but
  // must advance the column by one.
  const std::string text = cp437::FromUtf8(utf8);
  int k = column;
  for (char c : text) {
    if (k > width) break;
    uint8_t* cell = &cells[((row - 1) * width + k - 1) * 2];
    cell[0] = static_cast<uint8_t>(c);
    cell[1] = attribute;
    ++k;
  }
}

std::string HorizontalLine(int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += "─";
  return line;
}

// The corners count in both sizes, so boxWidth must be at least 2. With row 5 and boxRows 4 the
// sides fall on rows 6 and 7 and the bottom bar on row 8.
void DrawBox(uint8_t* cells, int width, int row, int column, int boxWidth, int boxRows,
             uint8_t colour) {
  const std::string bar = HorizontalLine(boxWidth - 2);
  PutImageText(cells, width, row, column, "┌" + bar + "┐", colour);
  for (int r = row + 1; r < row + boxRows - 1; ++r) {
    PutImageText(cells, width, r, column, "│", colour);
    PutImageText(cells, width, r, column + boxWidth - 1, "│", colour);
  }
  PutImageText(cells, width, row + boxRows - 1, column, "└" + bar + "┘", colour);
}

// --- Video set-up, colours and cursor -------------------------------------------------------

void DetectVideo() {
  // The present mode decides the adapter family; PreferredMode then chooses only between 2 and 3.
  // At 255 it leaves modes 0, 2, 5 and 6 at mode 2 and the default case at mode 3.
  const int current = console::VideoMode();
  VideoSettings& s = ScreenSettings;
  s.videoSegment = kColourSegment;
  int underlineStart = 6, underlineEnd = 7, blockStart = 0, blockEnd = 7;
  int mode;
  switch (current) {
    case 0: case 2: case 5: case 6:
      mode = PreferredMode == 3 ? 3 : 2;
      break;
    case 7: case 15:
      mode = console::kModeMonochrome;
      s.videoSegment = kMonoSegment;
      underlineStart = 12;
      underlineEnd = 13;
      blockEnd = 13;
      break;
    default:
      // The modes the table lists (1, 3, 4, 8, 9, 10, 13, 14, 16) and any other: a colour
      // adapter, which is what every terminal with colours is.
      mode = PreferredMode == 2 ? 2 : 3;
      break;
  }
  s.textMode = mode;
  // These three values stand for modes 2 and 7; the colour branch below replaces them.
  // displayFieldColour has no common value, so each branch must set it.
  s.inputFieldColour = 0x70;
  s.messageColour = 0x70;
  s.menuHighlightColour = 0x70;
  console::SetTextMode(mode);
  if (mode == console::kModeColour80) {
    s.inputFieldColour = 0x4F;
    s.displayFieldColour = 0x74;
    s.messageColour = 0x0E;
    s.menuHighlightColour = 0x0E;
  } else if (mode == console::kModeMonochrome) {
    SnowCheck = 0;
    s.displayFieldColour = 0x09;
  } else {
    s.displayFieldColour = 0x07;
  }
  // Start line in the high byte, end line in the low one: the monochrome underline is 12 * 256 +
  // 13 = 3085, the colour one 6 * 256 + 7 = 1543.
  s.cursorShapes[kBlockCursor] = static_cast<uint16_t>(blockStart * 256 + blockEnd);
  s.cursorShapes[kUnderlineCursor] = static_cast<uint16_t>(underlineStart * 256 + underlineEnd);
  s.cursorShapes[kHiddenCursor] = kHiddenCursorLines;
}

void InitScreenRuntime() {
  // Cursor and attribute are read before DetectVideo sets a mode, so that ResetScreen can give
  // back what was there at the start. The attribute is the byte behind the character under the
  // cursor.
  ScreenSettings.startupCursor = console::CursorLines();
  ScreenSettings.startupAttribute =
      console::VideoMemory[console::CellOffset(console::WhereY(), console::WhereX()) + 1];
  DetectVideo();
  fields::KeepSavedValue = false;
  print::PrinterInitPending = true;
  OutputTarget = kToScreen;
  // Must follow DetectVideo, which fills the cursorShapes table this reads.
  SetCursorShape(kBlockCursor);
}

void SetCursorShape(int shape) {
  console::SetCursorLines(ScreenSettings.cursorShapes[shape]);
  ScreenSettings.currentCursorShape = shape;
}

// With MonoAttributes set, 1Eh becomes 0Eh and CEh becomes 8Eh, while 70h, black on grey, stays
// and so remains visible. Adapting a result again changes nothing, which ShowText relies on when
// it passes the current attribute back through SetColour.
uint8_t AdaptAttribute(uint8_t attribute) {
  if (!MonoAttributes) return attribute;
  // A non-black foreground loses its background; blink and intensity stay.
  if (attribute & 0x07) return attribute & 0x8F;
  return attribute;
}

void SetColour(uint8_t attribute) {
  const uint8_t adapted = AdaptAttribute(attribute);
  ScreenSettings.currentAttribute = adapted;
  console::SetTextAttribute(adapted);
}

void ResetScreen() {
  console::SetCursorLines(ScreenSettings.startupCursor);
  // Set directly, not through SetColour, so the start-up attribute returns unadapted; clearing
  // comes last so that the screen takes it.
  ScreenSettings.currentAttribute = ScreenSettings.startupAttribute;
  console::SetTextAttribute(ScreenSettings.startupAttribute);
  console::ClrScr();
}

void ClearScreen() {
  SetColour(CurrentForm.clearColour);
  console::ClrScr();
}

void PrepareImage(uint8_t* cells, int cellCount, uint8_t& preparedFlag) {
  // The image is changed in place, and the flag lets later shows skip the work. While
  // MonoAttributes is 0 the flag stays 0.
  if (!MonoAttributes || preparedFlag != 0) return;
  preparedFlag = 1;
  for (int i = 0; i < cellCount; ++i) cells[i * 2 + 1] = AdaptAttribute(cells[i * 2 + 1]);
}

void VideoCopy(const uint8_t* source, uint8_t* destination, int count) {
  if (!SnowCheck) {
    std::memmove(destination, source, count);
    return;
  }
  for (int done = 0; done < count; done += kSnowChunk) {
    const int chunk = count - done < kSnowChunk ? count - done : kSnowChunk;
    // The first loop lets a retrace already under way run out, the second waits for the next to
    // begin, so each chunk starts with a full retrace ahead of it. 4000 bytes go in 13 chunks, the
    // last of 160.
    while (console::ReadStatusPort() & kRetraceBit) {
    }
    while (!(console::ReadStatusPort() & kRetraceBit)) {
    }
    std::memmove(destination + done, source + done, chunk);
  }
}

// --- Windows -------------------------------------------------------------------------------

int ImageRowOffset(int row) { return (row - 1) * CurrentForm.width * 2; }

// Returns 0 when the row is scrolled out of the window. With top 3, height 10 and first shown row
// 5, image row 7 is on screen row 5 and image row 15 gives 0.
int FieldScreenRow(int firstShownRow, int row) {
  const int d = row - firstShownRow;
  if (d < 0 || d >= CurrentForm.height) return 0;
  return CurrentForm.top + d;
}

void CopyImageRowToScreen(int screenRow, int imageRow) {
  VideoCopy(CurrentForm.image + ImageRowOffset(imageRow), ScreenCell(screenRow, CurrentForm.left),
            CurrentForm.width * 2);
}

void CopyScreenRowToImage(int screenRow, int imageRow) {
  VideoCopy(ScreenCell(screenRow, CurrentForm.left), CurrentForm.image + ImageRowOffset(imageRow),
            CurrentForm.width * 2);
}

void DrawFormRows(int firstRow) {
  for (int i = 0; i < CurrentForm.height; ++i) {
    CopyImageRowToScreen(CurrentForm.top + i, firstRow + i);
  }
}

void ScrollForm(int& firstShownRow, int delta) {
  const int last = firstShownRow + CurrentForm.height - 1;
  // At either end nothing is redrawn. Otherwise delta is shortened to stop at the edge: with 30
  // rows, height 20 and first row 6, a step of 20 becomes 5 and the first row 11.
  if (delta >= 0 && last == CurrentForm.totalRows) return;
  if (delta < 0 && firstShownRow == 1) return;
  if (firstShownRow + delta < 1) {
    delta = 1 - firstShownRow;
  } else if (last + delta > CurrentForm.totalRows) {
    delta = CurrentForm.totalRows - last;
  }
  firstShownRow += delta;
  DrawFormRows(firstShownRow);
}

void ShowForm(uint8_t placement, bool framed, int parentHeight, int parentWidth, int parentTop,
              int parentLeft, int row, int column, int fieldRow, int fieldColumn, bool noWait,
              bool saveScreen, bool clearFirst, bool anyKeyEnds) {
  uint8_t saved[console::kVideoBytes];
  // Taken before clearing, so the restore at the end brings back the caller's screen. That restore
  // also happens with noWait, so a form that is to stay visible needs saveScreen false.
  if (saveScreen) VideoCopy(console::VideoMemory, saved, console::kVideoBytes);
  if (clearFirst) ClearScreen();

  FormRecord& f = CurrentForm;
  if (row > 0) {
    f.top = static_cast<int16_t>(row);
    f.left = static_cast<int16_t>(column);
  } else {
    // The frame adds two rows but no columns, because its sides lie within the image width.
    const int h = f.height + (framed ? 2 : 0);
    const int w = f.width;
    bool placed = false;
    if (placement == 1) {
      // Below the field if the window ends by row 25, else above it. For h 6, field row 10 gives
      // top 11, and field row 22 gives top 16, ending on row 21.
      if (fieldRow + h <= 25) {
        f.top = static_cast<int16_t>(fieldRow + 1);
        placed = true;
      } else if (h < fieldRow) {
        f.top = static_cast<int16_t>(fieldRow - h);
        placed = true;
      }
      // Shifted left when it would pass column 80: width 30 at column 60 starts at 51.
      if (placed) f.left = static_cast<int16_t>(fieldColumn + w <= 81 ? fieldColumn : 81 - w);
    }
    if (!placed) {
      // Centred in the parent if smaller, otherwise on a screen counted as 24 rows. Height 6 in a
      // parent of 20 rows from row 3 gives top 10.
      if (h < parentHeight) {
        f.top = static_cast<int16_t>((parentHeight - h) / 2 + parentTop);
      } else {
        f.top = static_cast<int16_t>(h < 23 ? (24 - h) / 2 + 1 : 1);
      }
      if (w < parentWidth) {
        f.left = static_cast<int16_t>((parentWidth - w) / 2 + parentLeft);
      } else {
        f.left = static_cast<int16_t>(w < 79 ? (80 - w) / 2 + 1 : 1);
      }
    }
  }
  // From here top is the first content row, also when the caller gave a row, which is then the
  // frame's. The changed position stays in CurrentForm, where FieldScreenRow and the row copies
  // use it.
  if (framed) ++f.top;

  int firstShownRow = 1;
  ResetOutputTarget();
  if (framed) {
    // A framed form's image carries a frame row before its first row and after its last.
    CopyImageRowToScreen(f.top - 1, 0);
    CopyImageRowToScreen(f.top + f.height, f.totalRows + 1);
  }
  DrawFormRows(firstShownRow);

  if (!noWait) {
    const int shape = ScreenSettings.currentCursorShape;
    SetCursorShape(kHiddenCursor);
    // kReadNext makes the loop's first pass read a key; the next pass acts on it. The continue
    // after reading skips the reset at the bottom, which would otherwise wipe the command, and the
    // ending commands skip it too, so the caller finds them.
    keys::LastCommand = keys::kReadNext;
    for (bool waiting = true; waiting;) {
      switch (keys::LastCommand) {
        case keys::kReadNext:
          keys::ReadCommand();
          if (anyKeyEnds) waiting = false;
          continue;
        case keys::kAbort:
        case keys::kEscape:
        case keys::kEnter:
          waiting = false;
          continue;
        case keys::kUp:
        case keys::kPageUp:
          ScrollForm(firstShownRow, -f.height);
          break;
        case keys::kDown:
        case keys::kPageDown:
          ScrollForm(firstShownRow, f.height);
          break;
        case keys::kScrollUp:
          ScrollForm(firstShownRow, -1);
          break;
        case keys::kScrollDown:
          ScrollForm(firstShownRow, 1);
          break;
        default:
          break;
      }
      keys::LastCommand = keys::kReadNext;
    }
    SetCursorShape(shape);
  }
  if (saveScreen) VideoCopy(saved, console::VideoMemory, console::kVideoBytes);
}

// --- Field text -------------------------------------------------------------------------------

void WriteText(int column, std::string_view text) {
  const uint8_t attribute = ScreenSettings.currentAttribute;
  if (OutputTarget == kToScreen) {
    // The row comes from the console cursor, which ShowText has just placed; a direct caller must
    // place it first.
    const int row = console::WhereY();
    int length = static_cast<int>(text.size());
    if (column < 1) return;
    // Ten characters from column 75 are cut to 6. A start beyond column 80 gives a length of 0 or
    // less and nothing is written.
    if (column + length - 1 > console::kColumns) length = console::kColumns - column + 1;
    uint8_t cells[console::kRowBytes];
    for (int i = 0; i < length; ++i) {
      cells[i * 2] = static_cast<uint8_t>(text[i]);
      cells[i * 2 + 1] = attribute;
    }
    if (length > 0) VideoCopy(cells, ScreenCell(row, column), length * 2);
    return;
  }
  // Into the stored image, at the current field's row; text that would run past the
  // image row is cut there rather than spill into the next row.
  const int offset = column - CurrentForm.left;
  // Every target except the screen comes here. Text starting left of the form is dropped whole;
  // with left 10, column 15 is offset 5, byte 10 of the row.
  if (offset < 0) return;
  int length = static_cast<int>(text.size());
  if (offset + length > CurrentForm.width) length = CurrentForm.width - offset;
  uint8_t cells[console::kRowBytes];
  for (int i = 0; i < length; ++i) {
    cells[i * 2] = static_cast<uint8_t>(text[i]);
    cells[i * 2 + 1] = attribute;
  }
  if (length > 0) VideoCopy(cells, CurrentForm.image + FieldImageOffset + offset * 2, length * 2);
}

void ShowText(int row, int column, std::string_view text) {
  SetColour(ScreenSettings.currentAttribute);
  // For an image the row argument is unused; FieldImageOffset, set beforehand, chooses the row.
  if (OutputTarget == kToScreen) console::GotoXY(column, row);
  WriteText(column, text);
}

void DefineForm(uint8_t* image, int width, int rows, int top, int left, uint8_t clearColour) {
  FormRecord& f = CurrentForm;
  f.image = image;
  f.width = static_cast<int16_t>(width);
  f.height = static_cast<int16_t>(rows);
  // With height equal to totalRows ScrollForm has nowhere to go; a scrolling form needs a smaller
  // height set afterwards.
  f.totalRows = static_cast<int16_t>(rows);
  f.top = static_cast<int16_t>(top);
  f.left = static_cast<int16_t>(left);
  f.clearColour = clearColour;
  // Copied now, so a later change in ScreenSettings does not reach this form.
  f.messageColour = ScreenSettings.messageColour;
  f.firstPrintRow = 0;
  f.lastPrintRow = static_cast<int16_t>(rows - 1);
}

void ResetOutputTarget() {
  print::ClosePrintFile();
  OutputTarget = kToScreen;
}

// Indexes run from 1: with count 5, 5 is followed by 1, and PreviousWrapped takes 1 back to 5.
int NextWrapped(int index, int count) { return index < count ? index + 1 : 1; }
int PreviousWrapped(int index, int count) { return index > 1 ? index - 1 : count; }

}  // namespace images
