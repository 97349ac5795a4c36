// The server's log lines, on standard error or in a file of bounded size.
#include "recmgr/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fileio.h"

namespace rmlog {
namespace {

// Formats each message into one line and sends it to standard error until UseFile has opened a
// file, then appends it there with local time and process id. These four variables are the shared
// state: UseFile sets them, Write adds to the size, and Rotate swaps the descriptor once the next
// line would pass the limit.
int fileFd = -1;     // -1: standard error
std::string filePath;
size_t fileLimit = kDefaultLimit;
size_t fileSize = 0;

int OpenForAppending(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The mode given to open counts only for a file it creates, so a log that already existed is
  // brought to 0600 here.
  if (fd >= 0) fchmod(fd, 0600);
  return fd;
}

// The current file has reached its bound: it becomes PATH.1 and a new one is begun.
void Rotate() {
  // Rename replaces an earlier PATH.1, so one old file is kept. The descriptor follows the renamed
  // file, so if the open below fails, lines go on into PATH.1.
  if (rename(filePath.c_str(), (filePath + ".1").c_str()) != 0) return;
  const int fd = OpenForAppending(filePath);
  if (fd < 0) return;
  close(fileFd);
  fileFd = fd;
  fileSize = 0;
}

}  // namespace

recmgr::Status DefaultPath(std::string* path) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state != nullptr && state[0] == '/') {
    *path = std::string(state) + "/examprep/recmgr.log";
  } else if (home != nullptr && home[0] == '/') {
    *path = std::string(home) + "/.local/state/examprep/recmgr.log";
  } else {
    return recmgr::Status::Error("neither XDG_STATE_HOME nor HOME names a directory for the log");
  }
  return recmgr::Status::Ok();
}

recmgr::Status UseFile(const std::string& path, size_t limit) {
  const size_t slash = path.find_last_of('/');
  // A bare name or one directly under the root, as /x.log (slash is 0), has no directory to make.
  if (slash != std::string::npos && slash > 0 && !fileio::MakePrivateDirectories(path.substr(0, slash))) {
    return recmgr::Status::Error("cannot create " + path.substr(0, slash) + ": " + std::strerror(errno));
  }
  const int fd = OpenForAppending(path);
  if (fd < 0) return recmgr::Status::Error("cannot open the log " + path + ": " + std::strerror(errno));
  struct stat st {};
  fstat(fd, &st);
  // Closed only after the new file has opened, so a failure above leaves the current log in use.
  if (fileFd >= 0) close(fileFd);
  fileFd = fd;
  filePath = path;
  fileLimit = limit;
  fileSize = size_t(st.st_size);
  return recmgr::Status::Ok();
}

void Write(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (fileFd < 0) {
    std::fprintf(stderr, "recmgr: %s\n", text);
    return;
  }
  char stamp[32];
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char line[1200];
  const int n = std::snprintf(line, sizeof line, "%s recmgr[%d]: %s\n", stamp, int(getpid()), text);
  const size_t length = n < 0 ? 0 : std::min(size_t(n), sizeof line - 1);
  // With a limit of 1000 and 950 bytes written, a 60-byte line rotates first. An empty file takes
  // even a line over the limit.
  if (fileSize > 0 && fileSize + length > fileLimit) Rotate();
  if (::write(fileFd, line, length) == ssize_t(length)) fileSize += length;
}

}  // namespace rmlog
