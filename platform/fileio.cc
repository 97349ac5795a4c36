// Whole-buffer writes to file descriptors.
#include "platform/fileio.h"

#include <unistd.h>

#include <cerrno>

namespace fileio {
namespace {

// offset < 0: at the descriptor's position.
bool WriteFrom(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = offset < 0 ? write(fd, bytes.data(), bytes.size())
                                 : pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) { return WriteFrom(fd, bytes, -1); }

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  if (offset < 0) {
    errno = EINVAL;
    return false;
  }
  return WriteFrom(fd, bytes, offset);
}

}  // namespace fileio
