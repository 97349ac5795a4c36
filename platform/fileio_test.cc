// Whole-buffer writes: at the position, at an offset, and the failures.
#include "platform/fileio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Writes to a temporary file and compares its contents, then provokes failures with a bad
// descriptor, a read-only one and a negative offset. Contents uses pread, so looking at the file
// leaves the position the writes depend on unchanged.
std::string Contents(int fd) {
  std::string text(64, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

TEST(FileioTest, WritesAtThePositionAndAtAnOffset) {
  char name[] = "/tmp/fileio_testXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the file usable without its name, so a failed check leaves nothing
  // in /tmp.
  unlink(name);
  EXPECT_TRUE(fileio::WriteAll(fd, "abcdef"));
  EXPECT_TRUE(fileio::WriteAllAt(fd, "XY", 2));
  EXPECT_TRUE(fileio::WriteAll(fd, "gh"));  // the position is still after "abcdef"
  EXPECT_EQ(Contents(fd), "abXYefgh");
  EXPECT_TRUE(fileio::WriteAll(fd, ""));
  close(fd);
}

TEST(FileioTest, AFailedWriteIsReported) {
  EXPECT_FALSE(fileio::WriteAll(-1, "x"));
  EXPECT_EQ(errno, EBADF);
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(fileio::WriteAll(fd, "x"));
  EXPECT_FALSE(fileio::WriteAllAt(fd, "x", -1));
  close(fd);
}

}  // namespace
