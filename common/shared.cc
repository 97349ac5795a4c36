// The shared prompts.
#include "common/shared.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/lpt.h"
#include "platform/systime.h"
#include "screen/keys.h"

namespace shared {
namespace {

// The BIOS cursor lines: start line 20h hides it; 7 over 6 is the full cell.
constexpr uint16_t kHiddenCursorLines = 0x2000;
constexpr uint16_t kShownCursorLines = 0x0706;
constexpr int kMessageRow = 25;
constexpr int kPrintQuestionColumn = 22;
constexpr int kPrinterErrorColumn = 17;
constexpr char kPrinterErrorText[] = "** Printer Error **  Press any key to continue";

}  // namespace

void HideCursor() { console::SetCursorLines(kHiddenCursorLines); }
void ShowCursor() { console::SetCursorLines(kShownCursorLines); }

void WaitAnyKey() {
  HideCursor();
  if (console::ReadKey() == 0) console::ReadKey();
  ShowCursor();
}

bool ReadYesNoKey() {
  for (;;) {
    const uint8_t k = keys::UpCase(console::ReadKey());
    if (k == 0) {
      // An extended key is consumed whole and answers nothing, whatever its scan code
      // (Shift-F6 has the code of "Y").
      console::ReadKey();
      continue;
    }
    if (k == 'Y' || k == 'N') return k == 'Y';
  }
}

bool PrinterReady() { return lpt::Ready(); }

void TodayAsText(std::string& date) {
  const systime::Date today = systime::Today();
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%04d", today.month, today.day, today.year);
  // Month, day, and the third and fourth digits of the four-digit year.
  date = std::string(text, 4) + std::string(text + 6, 2);
}

bool AskPrintResults() {
  WriteOnClearedRow(kMessageRow, kPrintQuestionColumn, "Do you want to print the results (Y/N)?");
  const bool yes = ReadYesNoKey();
  ClearRow(kMessageRow);
  return yes;
}

bool PrintIfReady(int row, int printingColumn, std::string_view printingText,
                  const std::function<bool()>& print) {
  if (PrinterReady()) {
    WriteOnClearedRow(row, printingColumn, printingText);
    console::Present();  // printing waits for nothing: the text is shown while it runs
    if (print()) return true;
  }
  WriteOnClearedRow(row, kPrinterErrorColumn, kPrinterErrorText);
  WaitAnyKey();
  return false;
}

void OfferToPrint(const std::function<void()>& print) {
  constexpr int kPrintingColumn = 34;
  // The form printout reports its own write errors, so only a printer that is not ready
  // brings the question back.
  const auto printForm = [&print] {
    print();
    return true;
  };
  while (AskPrintResults()) {
    if (PrintIfReady(kMessageRow, kPrintingColumn, "Printing ...", printForm)) return;
  }
}

void ClearRow(int row) {
  console::GotoXY(1, row);
  console::ClrEol();
}

void WriteOnClearedRow(int row, int column, std::string_view text) {
  ClearRow(row);
  console::GotoXY(column, row);
  console::Write(text);
}

}  // namespace shared
