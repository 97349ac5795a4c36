// The printer device: a file or device that output is appended to, or a spooler queue
// that takes each printout as one raw job.
#include "platform/lpt.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fileio.h"

namespace lpt {

Channel PrinterOutput;

namespace {

constexpr char kFormFeed = '\f';
constexpr char kJobTitle[] = "examprep";
// The queue's "printer-state": 3 idle, 4 processing, 5 stopped.
constexpr char kStoppedState[] = "5";

// What EXAMPREP_LPT1 names.
struct Target {
  bool spooler = false;
  std::string name;  // the path, or the queue; empty: the spooler's default queue
};

Target CurrentTarget() {
  const char* value = std::getenv(kEnvironmentVariable);
  Target target;
  const std::string_view v = value == nullptr ? std::string_view() : std::string_view(value);
  if (v.empty() || v == kSpoolerName) {
    target.spooler = true;
  } else if (v.starts_with(kSpoolerQueuePrefix)) {
    target.spooler = true;
    target.name = v.substr(std::strlen(kSpoolerQueuePrefix));
  } else {
    target.name = v;
  }
  return target;
}

// O_NONBLOCK: a printer port that is off line or out of paper must not hold the open
// (and a FIFO nobody reads fails it at once instead of hanging).
int OpenDevice(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
}

// A plain file, /dev/null and the like have no printer status (ENOTTY) and count as
// ready. A printer device that does not answer the status request has timed out. Of the
// status itself only the error line (active low) and paper out count: its low three bits
// are unused on a plain port and may read as ones, which is why the PC's printer service
// masks them too and reports a time-out only from its own waiting.
bool DeviceStatusReady(int fd) {
  int status = 0;
  if (ioctl(fd, LPGETSTATUS, &status) != 0) return errno == ENOTTY || errno == EINVAL;
  return (status & LP_PERRORP) != 0 && (status & LP_POUTPA) == 0;
}

// The queue as the spooler describes it, or nullptr; free it with cupsFreeDests.
cups_dest_t* FindQueue(const std::string& name) {
  return cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr);
}

bool QueueReady(const cups_dest_t& queue) {
  const char* state = cupsGetOption("printer-state", queue.num_options, queue.options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", queue.num_options, queue.options);
  const bool stopped = state != nullptr && std::strcmp(state, kStoppedState) == 0;
  const bool refusing = accepting != nullptr && std::strcmp(accepting, "false") == 0;
  return !stopped && !refusing;
}

bool FinishedWell(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

}  // namespace

std::string DevicePath() {
  const Target target = CurrentTarget();
  return target.spooler ? std::string() : target.name;
}

bool Ready() {
  const Target target = CurrentTarget();
  if (target.spooler) {
    cups_dest_t* queue = FindQueue(target.name);
    if (queue == nullptr) return false;
    const bool ready = QueueReady(*queue);
    cupsFreeDests(1, queue);
    return ready;
  }
  const int fd = OpenDevice(target.name);
  if (fd < 0) return false;
  const bool ready = DeviceStatusReady(fd);
  close(fd);
  return ready;
}

// --- The channel -----------------------------------------------------------------------------

struct Channel::State {
  bool jobPerPage = false;
  bool spooler = false;
  int fd = -1;        // the file or device
  std::string queue;  // the spooler's name for the queue
  int job = 0;        // the spooler job of the printout in progress; 0 before its first byte

  bool StartJob() {
    job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), kJobTitle, 0, nullptr);
    if (job == 0) return false;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, kJobTitle, CUPS_FORMAT_RAW, 1) ==
        HTTP_STATUS_CONTINUE) {
      return true;
    }
    CancelJob();
    return false;
  }

  // A job that failed half-way is not printed: its request is ended, then the job removed.
  void CancelJob() {
    cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    job = 0;
  }

  bool Send(std::string_view bytes) {
    if (bytes.empty()) return true;
    if (spooler) {
      if (job == 0 && !StartJob()) return false;
      if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE) {
        return true;
      }
      CancelJob();
      return false;
    }
    return fileio::WriteAll(fd, bytes);
  }

  // Ends the printout in progress: the spooler gets its job; a file or device has
  // nothing to end, its bytes are already written.
  bool EndPrintout() {
    if (!spooler || job == 0) return true;
    const bool done = FinishedWell(cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()));
    job = 0;
    return done;
  }
};

Channel::~Channel() { Close(); }

bool Channel::Open(bool jobPerPage) {
  Close();
  const Target target = CurrentTarget();
  State* state = new State;
  state->jobPerPage = jobPerPage;
  state->spooler = target.spooler;
  if (target.spooler) {
    cups_dest_t* queue = FindQueue(target.name);
    if (queue == nullptr) {
      delete state;
      return false;
    }
    state->queue = queue->name;
    cupsFreeDests(1, queue);
  } else {
    state->fd = OpenDevice(target.name);
    if (state->fd < 0) {
      delete state;
      return false;
    }
    // Opened without blocking only to get past a port that is not ready; writes wait
    // for the device like any other.
    const int flags = fcntl(state->fd, F_GETFL);
    if (flags >= 0) fcntl(state->fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  state_ = state;
  return true;
}

bool Channel::Write(std::string_view bytes) {
  if (state_ == nullptr) return false;
  if (!state_->jobPerPage) return state_->Send(bytes);
  while (!bytes.empty()) {
    const size_t formFeed = bytes.find(kFormFeed);
    size_t length = formFeed == std::string_view::npos ? bytes.size() : formFeed + 1;
    // A form feed written as a line of its own is followed by its line end, which still
    // belongs to the page it ends rather than starting the next job.
    if (formFeed != std::string_view::npos && bytes.substr(length, 2) == "\r\n") length += 2;
    if (!state_->Send(bytes.substr(0, length))) return false;
    if (formFeed != std::string_view::npos && !state_->EndPrintout()) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

bool Channel::Close() {
  if (state_ == nullptr) return true;
  bool closed = state_->EndPrintout();
  if (state_->fd >= 0 && close(state_->fd) != 0) closed = false;
  delete state_;
  state_ = nullptr;
  return closed;
}

bool Channel::IsOpen() const { return state_ != nullptr; }

}  // namespace lpt
