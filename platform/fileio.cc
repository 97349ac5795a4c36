// Whole-buffer writes to file descriptors, private data directories and their syncs.
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    // After a partial write the offset moves along with the buffer: 3 of 10 bytes taken at offset
    // 20 leave 7 for offset 23. A negative offset stays untouched, being the sign for plain write.
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) { return WriteFrom(fd, bytes, -1); }

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  // Refused here because WriteFrom would take a negative offset as the descriptor's position.
  if (offset < 0) {
    errno = EINVAL;
    return false;
  }
  return WriteFrom(fd, bytes, offset);
}

bool MakePrivateDirectories(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  // Trailing slashes are skipped first: in "/a/b/" the last other character is at 3, the slash
  // before it at 2, so the parent is "/a". A slash at 0, or none, ends the recursion.
  const size_t slash = path.find_last_of('/', path.find_last_not_of('/'));
  if (slash != std::string::npos && slash > 0 && !MakePrivateDirectories(path.substr(0, slash))) {
    return false;
  }
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace fileio
