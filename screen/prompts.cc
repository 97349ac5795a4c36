// The fixed prompts, the bottom line and the bottom pop-up.
#include "screen/prompts.h"

#include <string>
#include <string_view>

#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"

namespace prompts {

// Puts the fixed messages and the pop-up box on the screen. A text prompt travels through the
// shared keys::MessageText, filled before keys::PromptLine is called with the mode that says
// whether to wait, ask or leave the text standing. The function-key bar skips that route and goes
// into video memory as ready-made cells. A pop-up is drawn by ComposePopup first and then
// displayed by ShowPopup.
uint8_t BottomLineState = kShowHelpLine;

namespace {

constexpr uint8_t kNumberColour = colours::kWhiteOnRed;
constexpr uint8_t kLabelColour = colours::kBlackOnLightGrey;
constexpr std::string_view kNumbers[10] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"};
constexpr std::string_view kLabels[10] = {" Help ", "BotmLn", "Ins/Ov", "DelWrd", "ClrEOF",
                                          " Clear", "Restor", " Print", "PrvFld", "Abort!"};
// F2 moves the state through this table.
constexpr uint8_t kNextState[2] = {kShowFunctionKeys, kShowHelpLine};

// Each group has two number and six label characters, two bytes apiece, so ten groups fill exactly
// 160 bytes and group 3 starts at byte 48. A longer label would write past the array.
constexpr std::array<uint8_t, 160> BuildBar() {
  std::array<uint8_t, 160> bar{};
  size_t at = 0;
  for (int group = 0; group < 10; ++group) {
    for (char c : kNumbers[group]) {
      bar[at++] = static_cast<uint8_t>(c);
      bar[at++] = kNumberColour;
    }
    for (char c : kLabels[group]) {
      bar[at++] = static_cast<uint8_t>(c);
      bar[at++] = kLabelColour;
    }
  }
  return bar;
}

}  // namespace

const std::array<uint8_t, 160> FunctionKeyBar = BuildBar();

void ShowIoError() {
  keys::MessageText = "I/O ERROR:  Disk Full or Invalid Directory.";
  keys::PromptLine(keys::kWaitForKey);
}

bool ConfirmAbort() {
  keys::MessageText = " Abort";
  keys::PromptLine(keys::kAskYesNo);
  return keys::YesNoAnswer;
}

void ShowWorking() {
  keys::MessageText = " Working ";
  keys::PromptLine(keys::kLeaveStanding);
}

void ShowBottomLine() {
  // Every call made while LastCommand is still F2 switches again, so one key press must lead to
  // one call.
  if (keys::LastCommand == keys::kBottomLine) BottomLineState = kNextState[BottomLineState];
  if (BottomLineState == kShowHelpLine) {
    const std::string& help = fields::FieldDescriptor.helpText;
    // A help text of just the kNone character blanks the line.
    keys::MessageText = help == std::string(1, fields::kNone) ? std::string_view() : std::string_view(help);
    keys::PromptLine(keys::kLeaveStanding);
  } else {
    images::VideoCopy(FunctionKeyBar.data(), &console::VideoMemory[console::CellOffset(25, 1)],
                      console::kRowBytes);
  }
}

void ComposePopup(PopupImage& image, int textColumn, std::string_view text, uint8_t insideColour) {
  constexpr int kInside = kPopupWidth - 2;
  const std::string bar = images::HorizontalLine(kInside);
  const std::string inside(kInside, ' ');
  uint8_t* cells = image.cells();
  images::ComposeImage(cells, kPopupWidth, kPopupRows,
                       {"┌" + bar + "┐", "│" + inside + "│", "└" + bar + "┘"},
                       colours::kYellowOnBlue);
  // Repaints columns 2 to 79 only, so the frame cells at 1 and 80 keep their yellow on blue.
  images::PaintImage(cells, kPopupWidth, 2, 2, kInside, insideColour);
  images::PutImageText(cells, kPopupWidth, 2, textColumn, text, insideColour);
}

// parent is read after DefineForm has made the pop-up current, so it must be a copy, not a
// reference to images::CurrentForm.
void ShowPopup(PopupImage& image, int row, const images::FormRecord& parent, int cursorRow,
               int cursorColumn) {
  constexpr int kPopupColumn = 1;
  images::DefineForm(image, row, kPopupColumn, colours::kYellowOnBlue);
  images::PrepareImage(image.cells(), kPopupWidth * kPopupRows, image.prepared());
  images::ShowForm(2, false, parent.height, parent.width, parent.top, parent.left, row,
                   kPopupColumn, cursorRow, cursorColumn, true, false, false);
}

}  // namespace prompts
