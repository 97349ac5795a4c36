// The printer device.
#include "platform/lpt.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

namespace lpt {

std::string DevicePath() {
  const char* path = std::getenv(kEnvironmentVariable);
  return path == nullptr ? std::string() : std::string(path);
}

bool Ready() {
  const std::string path = DevicePath();
  if (path.empty()) return false;
  // O_NONBLOCK: a printer port must answer at once, not when the printer wakes up.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  int status = 0;
  bool ready = true;
  if (ioctl(fd, LPGETSTATUS, &status) == 0) {
    // A parallel-port or USB printer: the error line is active low.
    ready = (status & LP_PERRORP) != 0 && (status & LP_POUTPA) == 0;
  }
  close(fd);
  return ready;
}

}  // namespace lpt
