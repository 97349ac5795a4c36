// Printing a form: its stored image, row by row, as plain text on the print channel,
// which is the printer LPT1 or a named text file. For the printer, characters outside
// 32..126 (box drawing above all) become the ASCII look-alikes of the translation table,
// the stored printer control strings frame the printout and the page-end string ends it;
// a print file gets the image's characters unchanged and no control strings. Both place
// the printout on the page as the form stands on the screen: top - 1 empty lines, and
// each line indented by left - 1 blanks; lines end in CR LF.
//
// A form is printed with SelectPrinter (or SelectPrintFile), PrintForm, then
// images::ResetOutputTarget, which ends the printout and points output at the screen.
// Callers test shared::PrinterReady before they select the printer.
//
// Every write is tested. The first that fails shows the I/O error message
// (prompts::ShowIoError) and ends the printout there: nothing more is written to it.
#ifndef EXAMPREP_SCREEN_PRINT_H_
#define EXAMPREP_SCREEN_PRINT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace print {

constexpr int kPrinterAttributes = 8;
constexpr size_t kPrintFileNameLength = 35;  // longer names are cut to this
constexpr size_t kInitFileNameLength = 35;   // the name after "F" in the init string
constexpr char kInitFromFile = 'F';

struct PrinterSettingsRecord {
  std::string initString;                        // up to 25; "F" + a file name: copy that file
  std::string pageEnd;                           // up to 1
  std::string attributeOn[kPrinterAttributes];   // up to 8 each
  std::string attributeOff[kPrinterAttributes];
  std::string characterPrefix;                   // up to 5, around every translated character
  std::string characterSuffix;
  char translation[256];                         // replacement for characters outside 32..126
  uint8_t attributeMap[256];                     // bit k: printer attribute k for that screen attribute
};
// The stored settings: no init string, a form feed as page end, no attribute strings,
// box characters 179..218 translated, every other special character a blank.
extern PrinterSettingsRecord PrinterSettings;

// Set at start-up by images::InitScreenRuntime; cleared once an initialisation file has
// been copied to the printer. A literal init string leaves it set, so it goes out before
// every printout.
extern bool PrinterInitPending;

// Opens the print channel on LPT1 (images::OutputTarget becomes kToPrinter). When the
// device cannot be opened the I/O error message is shown and the target goes back to the
// screen, so a PrintForm that follows prints nothing.
void SelectPrinter();
// Creates (or empties) the text file name, cut to 35 characters, and prints into it
// (images::OutputTarget becomes kToPrintFile). When it cannot be created: as SelectPrinter.
void SelectPrintFile(std::string_view name);
// Ends the printout on the channel: a print file is closed, and when closing fails the
// I/O error message is shown and the file deleted; a printout on the printer ends there
// (the spooler's job is handed over), and when that fails the I/O error message is shown.
// With no channel open it does nothing. The target is left as it is.
void ClosePrintFile();
// Prints images::CurrentForm's first to last print row on the channel. A whole printout
// then ends it and points the target at the screen; one cut short by a failed write (or
// a form with no image) leaves the target as it is, which is why callers always follow
// with images::ResetOutputTarget. With any other target it prints nothing.
void PrintForm();
// The printer initialisation: the init string, or the initialisation file it names,
// which is copied (up to a Ctrl-Z) once, or "NAME not found. Printing w/o
// initialization." and a key wait at each printout while it cannot be opened. All
// printer attributes count as off afterwards. Printer target only.
void SendPrinterInit();
// Switches each printer attribute on or off as the attribute map wants it for this
// screen attribute, writing only the strings of those that change. Printer target only.
void SetPrintAttributes(uint8_t screenAttribute);

}  // namespace print

#endif  // EXAMPREP_SCREEN_PRINT_H_
