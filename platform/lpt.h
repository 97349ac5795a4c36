// The printer device LPT1: where printed output goes and whether it can print now.
//
// LPT1 is the file or device whose path EXAMPREP_LPT1 names: output is appended to it,
// and it is ready when it opens for writing and, for a printer device, when its status
// shows no error and no paper out. Anything else (EXAMPREP_LPT1 unset or empty) is a
// printer that is not ready.
#ifndef EXAMPREP_PLATFORM_LPT_H_
#define EXAMPREP_PLATFORM_LPT_H_

#include <string>
#include <string_view>

namespace lpt {

constexpr char kEnvironmentVariable[] = "EXAMPREP_LPT1";

// The path LPT1 stands for, or empty when none is set.
std::string DevicePath();

// True when the printer can print now.
bool Ready();

// An output channel on LPT1. Open starts a printout (a file or device opened for
// appending, or a job for the spooler), Write sends bytes as they are, Close ends the
// printout. Each returns false when the device fails it; a channel that failed to open
// takes writes and refuses them. On a channel opened with jobPerPage, as the one that
// stays open for the whole run, each form feed written also ends a spooler job.
class Channel {
 public:
  bool Open(bool jobPerPage = false);
  bool Write(std::string_view bytes);
  bool Close();
  bool IsOpen() const;
  ~Channel();

 private:
  struct State;
  State* state_ = nullptr;
};

// The printer output channel the shell opens at start-up for printed questions.
extern Channel PrinterOutput;

}  // namespace lpt

#endif  // EXAMPREP_PLATFORM_LPT_H_
