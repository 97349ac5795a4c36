// The printer device LPT1: where printed output goes and whether it can print now.
//
// LPT1 is the file or device whose path EXAMPREP_LPT1 names: output is appended to it,
// and it is ready when it opens for writing and, for a printer device, when its status
// shows no error and no paper out. Anything else (EXAMPREP_LPT1 unset or empty) is a
// printer that is not ready.
#ifndef EXAMPREP_PLATFORM_LPT_H_
#define EXAMPREP_PLATFORM_LPT_H_

#include <string>

namespace lpt {

constexpr char kEnvironmentVariable[] = "EXAMPREP_LPT1";

// The path LPT1 stands for, or empty when none is set.
std::string DevicePath();

// True when the printer can print now.
bool Ready();

}  // namespace lpt

#endif  // EXAMPREP_PLATFORM_LPT_H_
