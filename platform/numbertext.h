// Numbers as text in fixed point, the way the forms show them: the one format of the
// field runtime's number fields, apart from it so that the tools that print the
// program's figures (examstats) show the very digits the forms show, without a screen.
#ifndef EXAMPREP_PLATFORM_NUMBERTEXT_H_
#define EXAMPREP_PLATFORM_NUMBERTEXT_H_

#include <string>

namespace numbertext {

// value in fixed point with decimals digits after the point (none when 0), rounded
// half away from zero from its shortest decimal form, right-aligned with blanks to width
// characters, longer when it does not fit.
std::string FormatNumber(double value, int width, int decimals);

}  // namespace numbertext

#endif  // EXAMPREP_PLATFORM_NUMBERTEXT_H_
