// Small operations many screens share: the text cursor, waiting for a key, Y/N keys,
// the printer test, today's date as the score history stores it, and the question
// whether to print. They write straight to the screen with the console's text services.
//
// Dates are six characters MMDDYY (month and day with a leading zero, the last two
// digits of the year), shown to the student as MM/DD/YY.
#ifndef EXAMPREP_COMMON_SHARED_H_
#define EXAMPREP_COMMON_SHARED_H_

#include <functional>
#include <string>
#include <string_view>

namespace shared {

// Clears a row from column 1 in the text colour; WriteOnClearedRow then writes text at
// column of it.
void ClearRow(int row);
void WriteOnClearedRow(int row, int column, std::string_view text);

void HideCursor();
void ShowCursor();
// Reads one key, an extended one whole, with the cursor hidden; writes nothing.
void WaitAnyKey();
// Waits for Y or N in either case: true for Y.
bool ReadYesNoKey();
// True when the printer on LPT1 can print.
bool PrinterReady();
void TodayAsText(std::string& date);
// Asks "Do you want to print the results (Y/N)?" on row 25: true for Y.
bool AskPrintResults();
// The printer check before a printout: a ready printer gets printingText at
// printingColumn of the cleared row, shown at once, and then print. A printer that is not
// ready, or a print that returns false, gets "** Printer Error **  Press any key to
// continue" at column 17 of the cleared row and a key. Rows are written in the current
// text attribute. True when print ran and succeeded.
bool PrintIfReady(int row, int printingColumn, std::string_view printingText,
                  const std::function<bool()>& print);
// The print question on row 25 until the student answers N or print has run: on Y a
// ready printer gets "Printing ..." and print; one that is not ready is reported with
// the printer error of PrintIfReady, and the question comes again.
void OfferToPrint(const std::function<void()>& print);

}  // namespace shared

#endif  // EXAMPREP_COMMON_SHARED_H_
