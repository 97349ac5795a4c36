// The printer device: a file or device that output is appended to, or a spooler queue
// that takes each printout as one raw job.
//
// libcups is not linked: with the libraries it pulls in it would map some 5 MiB into
// every session. It is loaded when the spooler is first needed (a readiness test of a
// queue, or a printout's first byte) and stays loaded; its header still gives the types.
#include "platform/lpt.h"

#include <cups/cups.h>
#include <dlfcn.h>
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
const char* SpoolerLibrary = "libcups.so.2";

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

// The calls of libcups used here.
struct Cups {
  decltype(&cupsGetNamedDest) GetNamedDest;
  decltype(&cupsGetOption) GetOption;
  decltype(&cupsFreeDests) FreeDests;
  decltype(&cupsCreateJob) CreateJob;
  decltype(&cupsStartDocument) StartDocument;
  decltype(&cupsWriteRequestData) WriteRequestData;
  decltype(&cupsFinishDocument) FinishDocument;
  decltype(&cupsCancelJob2) CancelJob2;
};

template <typename F>
bool Find(void* library, const char* name, F* call) {
  *call = reinterpret_cast<F>(dlsym(library, name));
  return *call != nullptr;
}

// The spooler library, loaded at the first call; nullptr while it cannot be loaded
// (not installed, or lacking a call), which makes every spooler queue not ready. A
// library that did load is kept for the rest of the run: libcups and what it pulls in
// are not made to be unloaded.
const Cups* LoadCups() {
  static Cups cups;
  static bool loaded = false;
  if (loaded) return &cups;
  void* library = dlopen(SpoolerLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  Cups found;
  if (!Find(library, "cupsGetNamedDest", &found.GetNamedDest) ||
      !Find(library, "cupsGetOption", &found.GetOption) ||
      !Find(library, "cupsFreeDests", &found.FreeDests) ||
      !Find(library, "cupsCreateJob", &found.CreateJob) ||
      !Find(library, "cupsStartDocument", &found.StartDocument) ||
      !Find(library, "cupsWriteRequestData", &found.WriteRequestData) ||
      !Find(library, "cupsFinishDocument", &found.FinishDocument) ||
      !Find(library, "cupsCancelJob2", &found.CancelJob2)) {
    dlclose(library);
    return nullptr;
  }
  cups = found;
  loaded = true;
  return &cups;
}

// The queue as the spooler describes it, or nullptr; free it with FreeDests.
cups_dest_t* FindQueue(const Cups& cups, const std::string& name) {
  return cups.GetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr);
}

bool QueueReady(const Cups& cups, const cups_dest_t& queue) {
  const char* state = cups.GetOption("printer-state", queue.num_options, queue.options);
  const char* accepting = cups.GetOption("printer-is-accepting-jobs", queue.num_options, queue.options);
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
    const Cups* cups = LoadCups();
    if (cups == nullptr) return false;
    cups_dest_t* queue = FindQueue(*cups, target.name);
    if (queue == nullptr) return false;
    const bool ready = QueueReady(*cups, *queue);
    cups->FreeDests(1, queue);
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
  int fd = -1;              // the file or device
  std::string target;       // the queue as EXAMPREP_LPT1 names it; empty: the default
  const Cups* cups = nullptr;  // set with queue, at the first job
  std::string queue;        // the spooler's name for the queue
  int job = 0;              // the spooler job of the printout in progress; 0 before its first byte

  // The queue is looked up at the first job only, so that a channel opened for the
  // whole run and never written to loads nothing of the spooler.
  bool FindTarget() {
    if (cups != nullptr) return true;
    const Cups* loaded = LoadCups();
    if (loaded == nullptr) return false;
    cups_dest_t* found = FindQueue(*loaded, target);
    if (found == nullptr) return false;
    queue = found->name;
    loaded->FreeDests(1, found);
    cups = loaded;
    return true;
  }

  bool StartJob() {
    if (!FindTarget()) return false;
    job = cups->CreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), kJobTitle, 0, nullptr);
    if (job == 0) return false;
    if (cups->StartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, kJobTitle, CUPS_FORMAT_RAW, 1) ==
        HTTP_STATUS_CONTINUE) {
      return true;
    }
    CancelJob();
    return false;
  }

  // A job that failed half-way is not printed: its request is ended, then the job removed.
  void CancelJob() {
    cups->FinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    cups->CancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    job = 0;
  }

  bool Send(std::string_view bytes) {
    if (bytes.empty()) return true;
    if (spooler) {
      if (job == 0 && !StartJob()) return false;
      if (cups->WriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE) {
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
    const bool done = FinishedWell(cups->FinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()));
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
    state->target = target.name;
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
