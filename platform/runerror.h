// The run-time error stop: the one way the program ends on an input/output failure it
// does not test. The terminal is given back (the last screen stays visible), then
// "Runtime error N at PLACE." is written and the program ends with exit code N.
//
// Numbers: 100 read error, 101 write error, 103 file not open, and the system's error
// number for a failed open (2 file not found, 3 path not found, 5 access denied).
#ifndef EXAMPREP_PLATFORM_RUNERROR_H_
#define EXAMPREP_PLATFORM_RUNERROR_H_

#include <string_view>

namespace runerror {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kReadError = 100;
constexpr int kWriteError = 101;
constexpr int kFileNotOpen = 103;

[[noreturn]] void Stop(int code, std::string_view place);

// The run-time error number for a failed open, from the system's errno.
int OpenErrorNumber(int errnoValue);

}  // namespace runerror

#endif  // EXAMPREP_PLATFORM_RUNERROR_H_
