// Printing a form: its stored image, row by row, as plain text on the print channel,
// which is the printer LPT1 or a named text file. For the printer, box-drawing
// characters become ASCII look-alikes, the stored printer control strings frame the
// printout and a form feed ends it; a print file gets the image's characters unchanged
// and no control strings.
//
// A form is printed with SelectPrinter (or SelectPrintFile), PrintForm, then
// images::ResetOutputTarget, which closes the channel and points output at the screen.
// Callers test shared::PrinterReady before they select the printer.
#ifndef EXAMPREP_SCREEN_PRINT_H_
#define EXAMPREP_SCREEN_PRINT_H_

#include <string>
#include <string_view>

namespace print {

struct PrinterSettingsRecord {
  std::string initString;          // up to 25; "F" + a file name: copy that file
  std::string pageEnd;             // up to 1
  std::string attributeOn[8];      // up to 8 each
  std::string attributeOff[8];
  std::string characterPrefix;     // up to 5, around every translated character
  std::string characterSuffix;
  char translation[256];           // replacement for characters outside 32..126
  unsigned char attributeMap[256]; // bit k: printer attribute k for that screen attribute
};
// The stored settings: no init string, a form feed as page end, no attribute strings,
// box characters 179..218 translated, every other special character a blank.
extern PrinterSettingsRecord PrinterSettings;

// Opens the print channel on LPT1 (images::OutputTarget becomes kToPrinter). When the
// device cannot be opened the I/O error message is shown and the target stays the
// screen, so a PrintForm that follows prints nothing.
void SelectPrinter();
// Creates (or empties) the text file name, up to 35 characters, and prints into it.
void SelectPrintFile(std::string_view name);
// Closes a print file; a failed close shows the I/O error message and deletes it.
void ClosePrintFile();
// Prints images::CurrentForm's first to last print row on the channel.
void PrintForm();
void SendPrinterInit();
void SetPrintAttributes(unsigned char screenAttribute);

}  // namespace print

#endif  // EXAMPREP_SCREEN_PRINT_H_
