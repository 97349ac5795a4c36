// The printer device LPT1: where printed output goes and whether it can print now.
//
// LPT1 is what EXAMPREP_LPT1 says:
//   - a path, a file or a device: output is appended to it; it is ready when it opens for
//     writing and, for a parallel-port or USB printer device, when it answers the
//     status request (no time-out) with no error and no paper out;
//   - "lp" or "lp:QUEUE": the system print spooler (CUPS), its default queue or the queue
//     named; each printout is one raw job, its bytes passed on exactly; it is ready when
//     the queue exists, is not stopped and accepts jobs.
// Unset or empty, it is the spooler's default queue when there is one; without one the
// printer is not ready. Nothing of the spooler is loaded until a queue is tested or
// printed to; without the spooler library installed, no queue is ready.
#ifndef EXAMPREP_PLATFORM_LPT_H_
#define EXAMPREP_PLATFORM_LPT_H_

#include <string>
#include <string_view>

namespace lpt {

constexpr char kEnvironmentVariable[] = "EXAMPREP_LPT1";
// EXAMPREP_LPT1 values that name the spooler: "lp" alone, or this prefix and a queue.
constexpr char kSpoolerName[] = "lp";
constexpr char kSpoolerQueuePrefix[] = "lp:";

// The file or device path LPT1 stands for; empty when LPT1 is the spooler.
std::string DevicePath();

// True when the printer can print now.
bool Ready();

// An output channel on LPT1. Open starts a printout: a file or device is opened for
// appending; a spooler queue is looked up at the first byte written, when its job is
// created. Write sends bytes as they are; Close ends the printout. Each returns false
// when the device fails it: Open when the file or device cannot be opened, a Write that
// did not pass on all its bytes (the queue does not exist, or the spooler refused them:
// a spooler job is then cancelled, so Close has nothing left to end), a Close whose job
// the spooler did not take. A channel that
// is not open refuses every write. On a channel opened with jobPerPage, as the one that
// stays open for the whole run, each form feed written (with a line end right after
// it) ends the printout, so every page is a job of its own on the spooler.
class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel();

  bool Open(bool jobPerPage = false);
  bool Write(std::string_view bytes);
  bool Close();
  bool IsOpen() const;

 private:
  struct State;
  State* state_ = nullptr;
};

// The printer output channel the shell opens at start-up for printed questions.
extern Channel PrinterOutput;

// The spooler library, loaded at its first use; tests name one that is missing.
extern const char* SpoolerLibrary;

}  // namespace lpt

#endif  // EXAMPREP_PLATFORM_LPT_H_
