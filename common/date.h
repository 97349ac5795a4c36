// The question whether to change the date that goes with results, and the one-line form
// that lets the student type a new one. The system date itself is never changed.
// Dates are six characters MMDDYY, shown as MM/DD/YY.
#ifndef EXAMPREP_COMMON_DATE_H_
#define EXAMPREP_COMMON_DATE_H_

#include <string>
#include <string_view>

namespace date {

// "Enter new date --> MM/DD/YY" on row 24: a date, or empty when the student gave up
// with Esc or Abort.
std::string EnterDate();
// Row 12: "Current Date is MM/DD/YY. Do you want to change the date (Y/N)?" for
// currentDate (MMDDYY: the results pass the Date of scores::CurrentScore), then clears
// the screen: the new date, or empty to keep it.
std::string ConfirmDate(std::string_view currentDate);
// Row 25: "Do you want to change the date (Y/N)?": the new date, or empty to keep it;
// the screen is left as it is apart from row 25.
std::string AskChangeDate();

}  // namespace date

#endif  // EXAMPREP_COMMON_DATE_H_
