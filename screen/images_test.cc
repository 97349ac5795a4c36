// Windows over stored images: placement, drawing, scrolling, the wait and the screen save.
#include "screen/images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/headless.h"
#include "screen/keys.h"

namespace {

using console::scan::kDown;
using console::scan::kF10;
using console::scan::kPgDn;
using console::scan::kPgUp;
using console::scan::kUp;

// Row r of a numbered image: "row r" filled up to the width with the r-th letter.
std::string NumberedRow(int r, int width) {
  std::string text = "row " + std::to_string(r);
  // The resize cuts as well as pads, so a width shorter than the label would lose its digits. Row
  // 12 at width 10 gives "row 12llll", so no two rows look alike.
  text.resize(width, static_cast<char>('a' + r - 1));
  return text;
}

template <int W, int R>
void NumberRows(images::StoredImage<W, R>& image) {
  for (int r = 1; r <= R; ++r) images::PutImageText(image.cells(), W, r, 1, NumberedRow(r, W), 0x1E);
}

// The whole record is reset first, so no position from an earlier form carries over; a test that
// draws without ShowForm must set top and left itself. The image goes in as a bare pointer and
// must outlive the form's use. InitScreenRuntime must have run, because the message colour comes
// from ScreenSettings.
void DefineForm(uint8_t* image, int width, int height, int totalRows) {
  images::CurrentForm = images::FormRecord{};
  images::CurrentForm.image = image;
  images::CurrentForm.width = static_cast<int16_t>(width);
  images::CurrentForm.height = static_cast<int16_t>(height);
  images::CurrentForm.totalRows = static_cast<int16_t>(totalRows);
  images::CurrentForm.clearColour = 0x0E;
  images::CurrentForm.messageColour = images::ScreenSettings.messageColour;
}

class ImagesTest : public ::testing::Test {
 protected:
  // The order matters: InitScreenRuntime reads the installed adapter and the preferred mode, so
  // both are set before it. A preference of 255 leaves the mode to the adapter, 3 on colour and 7
  // on monochrome.
  void SetUp() override {
    headless::Install();
    images::MonoAttributes = 0;
    images::SnowCheck = 0;
    images::PreferredMode = 255;
    images::InitScreenRuntime();
  }
};

TEST_F(ImagesTest, DetectVideoByAdapter) {
  const struct {
    bool monochrome;
    uint8_t preferred;
    int mode;
    uint8_t input, display, message, highlight;
    uint16_t block, underline;
  } kCases[] = {
      {false, 255, 3, 0x4F, 0x74, 0x0E, 0x0E, 0x0007, 0x0607},
      {false, 2, 2, 0x70, 0x07, 0x70, 0x70, 0x0007, 0x0607},
      {true, 255, 7, 0x70, 0x09, 0x70, 0x70, 0x000D, 0x0C0D},
  };
  for (const auto& c : kCases) {
    headless::Install(c.monochrome);
    images::PreferredMode = c.preferred;
    // Set to 1 so the check below can tell whether InitScreenRuntime cleared it: mode 7 must turn
    // it off, while the colour modes must leave it on.
    images::SnowCheck = 1;
    images::InitScreenRuntime();
    const images::VideoSettings& s = images::ScreenSettings;
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(s.textMode, c.mode);
    EXPECT_EQ(s.videoSegment, c.mode == 7 ? 0xB000 : 0xB800);
    EXPECT_EQ(s.inputFieldColour, c.input);
    EXPECT_EQ(s.displayFieldColour, c.display);
    EXPECT_EQ(s.messageColour, c.message);
    EXPECT_EQ(s.menuHighlightColour, c.highlight);
    EXPECT_EQ(s.cursorShapes[0], c.block);
    EXPECT_EQ(s.cursorShapes[1], c.underline);
    EXPECT_EQ(s.cursorShapes[2], 0x2000);
    EXPECT_EQ(images::SnowCheck, c.mode == 7 ? 0 : 1);
    EXPECT_EQ(console::CursorLines(), c.block);  // the runtime starts with a block cursor
  }
  images::SnowCheck = 0;
}

TEST_F(ImagesTest, StartUpCursorAndAttributeComeBackWithResetScreen) {
  EXPECT_EQ(images::ScreenSettings.startupCursor, 0x0607);
  EXPECT_EQ(images::ScreenSettings.startupAttribute, 0x07);
  images::SetColour(0x1E);
  // Clearing while 0x1E is the colour means the 0x07 found later at (12, 40) can only come from
  // ResetScreen repainting the screen.
  console::ClrScr();
  images::ResetScreen();
  EXPECT_EQ(console::CursorLines(), 0x0607);
  EXPECT_EQ(headless::Attr(12, 40), 0x07);
  EXPECT_EQ(console::TextAttribute(), 0x07);
}

// The rule drops the background bits 4 to 6 and keeps the foreground and the blink bit: 0x1E
// becomes 0x0E and 0xCE becomes 0x8E. 0x70 has a black foreground and would turn into black on
// black, so it passes unchanged.
TEST_F(ImagesTest, MonochromeRuleAndPrepareOncePerImage) {
  images::MonoAttributes = 1;
  EXPECT_EQ(images::AdaptAttribute(0x1E), 0x0E);
  EXPECT_EQ(images::AdaptAttribute(0x4E), 0x0E);
  EXPECT_EQ(images::AdaptAttribute(0x70), 0x70);
  EXPECT_EQ(images::AdaptAttribute(0xCE), 0x8E);  // blink stays
  images::StoredImage<3, 1> image;
  images::ComposeImage(image.cells(), 3, 1, {"abc"}, 0x1E);
  // Row 1, column 2, one cell. Cells are character and attribute pairs, so the attributes of
  // columns 1 to 3 lie at data[1], data[3] and data[5].
  images::PaintImage(image.cells(), 3, 1, 2, 1, 0x4E);
  images::PaintImage(image.cells(), 3, 1, 3, 1, 0x70);
  images::PrepareImage(image.cells(), 3, image.prepared());
  EXPECT_EQ(image.prepared(), 1);
  EXPECT_EQ(image.data[1], 0x0E);
  EXPECT_EQ(image.data[3], 0x0E);
  EXPECT_EQ(image.data[5], 0x70);
  // Puts a colour back by hand that a second conversion would change to 0x0E; with the prepared
  // flag at 1 the call must leave it alone.
  image.data[1] = 0x1E;
  images::PrepareImage(image.cells(), 3, image.prepared());
  EXPECT_EQ(image.data[1], 0x1E);  // not a second time
  // With the rule off nothing is converted and the flag stays 0, so the image can still be
  // prepared if the rule is switched on later.
  images::MonoAttributes = 0;
  images::StoredImage<1, 1> plain;
  images::ComposeImage(plain.cells(), 1, 1, {"x"}, 0x1E);
  images::PrepareImage(plain.cells(), 1, plain.prepared());
  EXPECT_EQ(plain.prepared(), 0);
  EXPECT_EQ(plain.data[1], 0x1E);
}

// Below a field at row 20, five rows take 21 to 25; from row 21 they would reach 26, so the window
// goes above, to 21 - 5 = 16. Thirty columns from 60 would pass column 80, so left becomes 51. The
// centred tops agree with 24 usable rows, not 25: height 7 gives (24 - 7) / 2 + 1 = 9.
TEST_F(ImagesTest, PlacementWhenNoRowIsGiven) {
  const struct {
    const char* name;
    uint8_t placement;
    int height, width, parentHeight, parentWidth, parentTop, parentLeft, fieldRow, fieldColumn;
    int top, left;
  } kCases[] = {
      {"below the field", 1, 5, 30, 0, 0, 0, 0, 20, 10, 21, 10},
      {"above the field", 1, 5, 30, 0, 0, 0, 0, 21, 10, 16, 10},
      {"pulled left at the edge", 1, 5, 30, 0, 0, 0, 0, 20, 60, 21, 51},
      {"fits neither way: centred", 1, 20, 30, 0, 0, 0, 0, 10, 5, 3, 26},
      {"centred in the parent", 2, 5, 30, 15, 60, 3, 11, 0, 0, 8, 26},
      {"centred on the screen", 2, 7, 32, 0, 0, 0, 0, 0, 0, 9, 25},
      {"too tall and wide", 2, 23, 80, 0, 0, 0, 0, 0, 0, 1, 1},
  };
  // Sized for the largest case, 80 by 23; the smaller forms use only the front of the buffer.
  images::StoredImage<80, 23> image;
  for (const auto& c : kCases) {
    DefineForm(image.cells(), c.width, c.height, c.height);
    // The two zeros before the field position are the row and column, left open so that ShowForm
    // works out the place. The true after it makes the call return without waiting for a key.
    images::ShowForm(c.placement, false, c.parentHeight, c.parentWidth, c.parentTop, c.parentLeft,
                     0, 0, c.fieldRow, c.fieldColumn, true, false, false);
    EXPECT_EQ(images::CurrentForm.top, c.top) << c.name;
    EXPECT_EQ(images::CurrentForm.left, c.left) << c.name;
  }
}

// A visible row maps to top + row - first, so with first 3 row 7 lands on 4 + 7 - 3 = 8, the
// window's last row. Rows above or below the window give 0, which is free to mean "not visible"
// because screen rows count from 1.
TEST_F(ImagesTest, FieldScreenRowOnlyInsideTheWindow) {
  images::StoredImage<10, 12> image;
  DefineForm(image.cells(), 10, 5, 12);
  images::CurrentForm.top = 4;
  const struct {
    int first, row, screenRow;
  } kCases[] = {{1, 1, 4}, {1, 5, 8}, {1, 6, 0}, {3, 2, 0}, {3, 3, 4}, {3, 7, 8}, {3, 8, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(images::FieldScreenRow(c.first, c.row), c.screenRow) << c.first << " " << c.row;
  }
}

TEST_F(ImagesTest, ScrollingIsClippedToTheImage) {
  images::StoredImage<10, 12> image;
  NumberRows(image);
  DefineForm(image.cells(), 10, 5, 12);
  images::CurrentForm.top = 3;
  images::CurrentForm.left = 5;
  int first = 1;
  // The first step below moves nothing, so the rows must already be on the screen for its text
  // checks to hold.
  images::DrawFormRows(first);
  // The steps build on each other. The highest first row is 12 - 5 + 1 = 8, so 6 + 5 stops at 8,
  // not 11, and the last row of the image then sits on the window's bottom row.
  const struct {
    int delta, first;
  } kSteps[] = {{-1, 1}, {5, 6}, {5, 8}, {1, 8}, {-2, 6}, {-100, 1}, {100, 8}};
  for (const auto& s : kSteps) {
    images::ScrollForm(first, s.delta);
    EXPECT_EQ(first, s.first) << s.delta;
    EXPECT_EQ(headless::Text(3, 5, 10), NumberedRow(first, 10)) << s.delta;
    EXPECT_EQ(headless::Text(7, 5, 10), NumberedRow(first + 4, 10)) << s.delta;
  }
}

// The keys are queued before the form opens. Had any key before Enter ended the wait, LastCommand
// would differ and later keys would still be pending.
TEST_F(ImagesTest, AFormAsTallAsItsWindowIgnoresScrollKeysInTheWait) {
  images::StoredImage<10, 3> image;
  NumberRows(image);
  DefineForm(image.cells(), 10, 3, 3);
  for (uint8_t scan : {kUp, kDown, kPgUp, kPgDn}) headless::PressExtended(scan);
  headless::Press(23);  // Ctrl-W
  headless::Press(26);  // Ctrl-Z
  headless::Press('x');
  headless::Press(13);
  images::ShowForm(2, false, 0, 0, 0, 0, 2, 3, 0, 0, false, false, false);
  EXPECT_EQ(keys::LastCommand, keys::kEnter);
  EXPECT_EQ(headless::PendingKeys(), 0u);
  EXPECT_EQ(headless::Text(2, 3, 5), "row 1");
  // Code 0 marks an extended key, sent by its scan code. F10 and Ctrl-U (21) must both arrive as
  // Abort.
  for (auto [code, scan, command] : {std::tuple{27, 0, keys::kEscape}, {0, kF10, keys::kAbort},
                                     {21, 0, keys::kAbort}}) {
    if (code) headless::Press(static_cast<uint8_t>(code));
    else headless::PressExtended(static_cast<uint8_t>(scan));
    images::ShowForm(2, false, 0, 0, 0, 0, 2, 3, 0, 0, false, false, false);
    EXPECT_EQ(keys::LastCommand, command);
  }
}

// PgDn moves the first row by the window height, 1 to 6, and Ctrl-Z moves it on to 7, still under
// the limit of 8. Each idle hook checks the screen left by the previous key, then presses the next
// one, so the wait goes on until Esc.
TEST_F(ImagesTest, TheWaitScrollsATallerImageAndHidesTheCursor) {
  images::StoredImage<10, 12> image;
  NumberRows(image);
  DefineForm(image.cells(), 10, 5, 12);
  int shapeWhileWaiting = -1;
  headless::PressExtended(kPgDn);
  headless::OnIdle([&] {
    shapeWhileWaiting = images::ScreenSettings.currentCursorShape;
    EXPECT_EQ(headless::Text(2, 3, 5), "row 6");
    headless::Press(26);  // Ctrl-Z: one row down
    headless::OnIdle([] {
      EXPECT_EQ(headless::Text(2, 3, 5), "row 7");
      headless::Press(27);
      // Removes the hook once its work is done, so that none stays behind for a later test.
      headless::OnIdle(nullptr);
    });
  });
  images::ShowForm(2, false, 0, 0, 0, 0, 2, 3, 0, 0, false, false, false);
  EXPECT_EQ(shapeWhileWaiting, images::kHiddenCursor);
  EXPECT_EQ(images::ScreenSettings.currentCursorShape, images::kBlockCursor);
  EXPECT_EQ(keys::LastCommand, keys::kEscape);
}

TEST_F(ImagesTest, SaveScreenLeavesTheScreenExactlyAsItWas) {
  // Multiplying by the odd number 7 repeats the pattern only every 256 bytes. A restore shifted by
  // one row of 160 bytes would therefore show up in the comparison.
  for (int i = 0; i < console::kVideoBytes; ++i) console::VideoMemory[i] = static_cast<uint8_t>(i * 7);
  uint8_t before[console::kVideoBytes];
  std::memcpy(before, console::VideoMemory, sizeof before);
  images::StoredImage<32, 7> image;
  images::ComposeImage(image.cells(), 32, 7, {"╔══╗"}, 0x1E);
  DefineForm(image.cells(), 32, 7, 7);
  headless::OnIdle([] {
    // The length counts screen cells, not bytes: four box characters, though the UTF-8 literal is
    // twelve bytes long.
    EXPECT_EQ(headless::Text(9, 25, 4), "╔══╗");
    headless::Press(13);
  });
  images::ShowForm(0, false, 0, 0, 0, 0, 9, 25, 0, 0, false, true, false);
  EXPECT_EQ(std::memcmp(before, console::VideoMemory, sizeof before), 0);
}

TEST_F(ImagesTest, ClearFirstUsesTheFormsClearColour) {
  images::StoredImage<4, 1> image;
  images::ComposeImage(image.cells(), 4, 1, {"abcd"}, 0x1E);
  DefineForm(image.cells(), 4, 1, 1);
  // Differs from the 0x0E that DefineForm sets, so the attribute check proves the form's own value
  // is used. The text written next lies outside the window at (10, 27), so only the clear can
  // remove it.
  images::CurrentForm.clearColour = 0x1E;
  console::GotoXY(1, 1);
  console::Write("junk");
  images::ShowForm(2, false, 0, 0, 0, 0, 10, 27, 0, 0, true, false, true);
  EXPECT_EQ(headless::Text(1, 1, 4), "    ");
  EXPECT_EQ(headless::Attr(1, 1), 0x1E);
  EXPECT_EQ(headless::Text(10, 27, 4), "abcd");
}

TEST_F(ImagesTest, RetraceSynchronisedCopiesGiveTheSameBytes) {
  uint8_t source[4000], destination[4000] = {};
  for (int i = 0; i < 4000; ++i) source[i] = static_cast<uint8_t>(i);
  // Selects the copy that waits for the display's retrace; the flag is global, so it is put back
  // straight after the call.
  images::SnowCheck = 1;
  images::VideoCopy(source, destination, 4000);
  images::SnowCheck = 0;
  EXPECT_EQ(std::memcmp(source, destination, 4000), 0);
}

TEST_F(ImagesTest, FieldTextGoesIntoTheImageAtTheFieldsRowAndIsCutAtItsEnd) {
  images::StoredImage<10, 3> image;
  images::ComposeImage(image.cells(), 10, 3, {"", "abcdefghij", ""}, 0x1E);
  DefineForm(image.cells(), 10, 3, 3);
  images::CurrentForm.top = 5;
  images::CurrentForm.left = 21;
  images::OutputTarget = images::kToImage;
  // ImageRowOffset is given only a row, so the form and its width of 10 must be defined first; row
  // 2 starts 10 cells, or 20 bytes, into the image.
  images::FieldImageOffset = images::ImageRowOffset(2);
  images::SetColour(0x74);
  // Column 28 less the form's left of 21 is 7 cells into the row. X, Y and Z fill cells 7 to 9; W
  // would spill into row 3 and is dropped.
  images::ShowText(6, 28, "XYZW");
  images::ResetOutputTarget();
  EXPECT_EQ(images::OutputTarget, images::kToScreen);
  EXPECT_EQ(image.data[(10 + 7) * 2], 'X');
  EXPECT_EQ(image.data[(10 + 7) * 2 + 1], 0x74);
  EXPECT_EQ(image.data[(10 + 9) * 2], 'Z');
  EXPECT_EQ(image.data[(20) * 2], ' ');  // row 3 untouched
  EXPECT_EQ(headless::Text(6, 28, 4), "    ");  // nothing on the screen

  // With the target back on the screen, the cut comes at column 80: 78, 79 and 80 take "123" and
  // the rest is lost.
  images::ShowText(6, 78, "12345");
  EXPECT_EQ(headless::Text(6, 78, 3), "123");
  EXPECT_EQ(headless::Attr(6, 78), 0x74);
  EXPECT_EQ(console::WhereX(), 78);  // the cursor does not move
}

TEST_F(ImagesTest, DrawBoxFramesOnlyItsEdgeAtItsPlace) {
  images::StoredImage<6, 4> image;
  images::ComposeImage(image.cells(), 6, 4, {"abcdef", "ghijkl", "mnopqr", "stuvwx"}, 0x07);
  // The box starts at row 2, column 2 and is 4 wide and 3 high, so it covers columns 2 to 5 of
  // rows 2 to 4.
  images::DrawBox(image.cells(), 6, 2, 2, 4, 3, 0x1E);
  auto row = [&](int r) {
    std::string text;
    for (int k = 0; k < 6; ++k) text += static_cast<char>(image.data[((r - 1) * 6 + k) * 2]);
    return text;
  };
  EXPECT_EQ(row(1), "abcdef");
  // These are raw CP437 bytes, not UTF-8. A hex escape runs on through any following hex digit, so
  // the letter after one must not be a to f; "\xBFb" would be read as a single escape.
  EXPECT_EQ(row(2), "g\xDA\xC4\xC4\xBFl");
  EXPECT_EQ(row(3), "m\xB3op\xB3r");
  EXPECT_EQ(row(4), "s\xC0\xC4\xC4\xD9x");
  EXPECT_EQ(image.data[(1 * 6 + 1) * 2 + 1], 0x1E);
  EXPECT_EQ(image.data[(2 * 6 + 2) * 2 + 1], 0x07);  // the inside keeps its colour
  EXPECT_EQ(images::HorizontalLine(3), "───");
}

// The indexes run from 1 to the count and never give 0: the step after 22 of 22 is 1, and the step
// before 1 is 22.
TEST_F(ImagesTest, WrappedIndexes) {
  EXPECT_EQ(images::NextWrapped(22, 22), 1);
  EXPECT_EQ(images::NextWrapped(3, 22), 4);
  EXPECT_EQ(images::PreviousWrapped(1, 22), 22);
  EXPECT_EQ(images::PreviousWrapped(5, 22), 4);
}

}  // namespace
