// Opening and reading the plain data files without blocking.
#include "storage/plainfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plainfile {

namespace {

// Reads errno, so it must run before any other call that can change it; the callers build the
// status before they call close.
recmgr::Status SystemError(const std::string& path) {
  return recmgr::Status::Error(path + ": " + std::strerror(errno));
}

}  // namespace

int Open(const std::string& path, int flags, mode_t mode, recmgr::Status* status, int* openError) {
  // With O_NONBLOCK, opening a FIFO for reading returns at once instead of waiting for a writer,
  // so the type check below gets to run.
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  *openError = fd < 0 ? errno : 0;
  if (fd < 0) {
    *status = SystemError(path);
    return -1;
  }
  struct stat st {};
  // Asks about the descriptor, not the path, so the file checked is the one opened even if the
  // name is replaced meanwhile.
  if (fstat(fd, &st) != 0) {
    *status = SystemError(path);
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *status = recmgr::Status::Error(path + ": not a plain file");
    close(fd);
    return -1;
  }
  return fd;
}

recmgr::Status ReadToEnd(int fd, const std::string& path, std::string* bytes) {
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Bytes appended by earlier rounds stay in *bytes on failure.
    if (n < 0) return SystemError(path);
    if (n == 0) return recmgr::Status::Ok();
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

recmgr::Status ReadWhole(const std::string& path, std::string* bytes, bool* missing) {
  bytes->clear();
  *missing = false;
  recmgr::Status status;
  int openError = 0;
  const int fd = Open(path, O_RDONLY, 0, &status, &openError);
  if (fd < 0) {
    *missing = openError == ENOENT;
    // Only ENOENT becomes Ok; a refused directory leaves openError 0 and returns its error.
    return *missing ? recmgr::Status::Ok() : status;
  }
  status = ReadToEnd(fd, path, bytes);
  close(fd);
  return status;
}

}  // namespace plainfile
