// The fixed prompts and the bottom line.
#include "screen/prompts.h"

#include <string_view>

#include "platform/console.h"
#include "screen/colours.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "screen/keys.h"

namespace prompts {

uint8_t BottomLineState = kShowHelpLine;

namespace {

constexpr uint8_t kNumberColour = colours::kWhiteOnRed;
constexpr uint8_t kLabelColour = colours::kBlackOnLightGrey;
constexpr std::string_view kNumbers[10] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"};
constexpr std::string_view kLabels[10] = {" Help ", "BotmLn", "Ins/Ov", "DelWrd", "ClrEOF",
                                          " Clear", "Restor", " Print", "PrvFld", "Abort!"};
// F2 moves the state through this table.
constexpr uint8_t kNextState[2] = {kShowFunctionKeys, kShowHelpLine};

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
  if (keys::LastCommand == keys::kBottomLine) BottomLineState = kNextState[BottomLineState];
  if (BottomLineState == kShowHelpLine) {
    const std::string& help = fields::FieldDescriptor.helpText;
    keys::MessageText = help == std::string(1, fields::kNone) ? std::string_view() : std::string_view(help);
    keys::PromptLine(keys::kLeaveStanding);
  } else {
    images::VideoCopy(FunctionKeyBar.data(), &console::VideoMemory[console::CellOffset(25, 1)],
                      console::kRowBytes);
  }
}

}  // namespace prompts
