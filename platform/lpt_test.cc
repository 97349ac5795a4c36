// LPT1 by what EXAMPREP_LPT1 names: readiness, and the channel on a file, a device and
// a spooler queue that does not exist.
#include "platform/lpt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each test gets its own directory, and the spooler library a server socket that no
// spooler listens on, so the results do not depend on a spooler running here.
class LptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lpt_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("CUPS_SERVER", (dir_ / "no-spooler.sock").c_str(), 1);
  }
  void TearDown() override {
    unsetenv(lpt::kEnvironmentVariable);
    unsetenv("CUPS_SERVER");
    fs::remove_all(dir_);
  }
  static void SetLpt1(const std::string& value) {
    if (value.empty()) unsetenv(lpt::kEnvironmentVariable);
    else setenv(lpt::kEnvironmentVariable, value.c_str(), 1);
  }

  fs::path dir_;
};

TEST_F(LptTest, ReadyByWhatLpt1Names) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string value;
    bool ready;
  } kCases[] = {
      {"unset, and no spooler", "", false},
      {"the spooler's default queue, no spooler", "lp", false},
      {"a spooler queue, no spooler", "lp:NoSuchQueue", false},
      {"a new file", (dir_ / "printout.txt").string(), true},
      {"the null device", "/dev/null", true},
      {"a directory", dir_.string(), false},
      {"a missing directory", (dir_ / "no" / "such" / "file").string(), false},
      {"a FIFO nobody reads", (dir_ / "fifo").string(), false},
  };
  for (const auto& c : kCases) {
    SetLpt1(c.value);
    EXPECT_EQ(lpt::Ready(), c.ready) << c.name;
  }
}

TEST_F(LptTest, DevicePathIsEmptyForTheSpooler) {
  const struct {
    std::string value, path;
  } kCases[] = {{"", ""}, {"lp", ""}, {"lp:Office", ""}, {"/dev/usb/lp0", "/dev/usb/lp0"}, {"./lp", "./lp"}};
  for (const auto& c : kCases) {
    SetLpt1(c.value);
    EXPECT_EQ(lpt::DevicePath(), c.path) << c.value;
  }
}

TEST_F(LptTest, ChannelAppendsToAFile) {
  const fs::path file = dir_ / "printout.txt";
  std::ofstream(file, std::ios::binary) << "before\r\n";
  SetLpt1(file.string());
  lpt::Channel channel;
  for (const char* printout : {"first\r\n\f", "second\r\n\f"}) {
    ASSERT_TRUE(channel.Open());
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_TRUE(channel.Write(printout));
    EXPECT_TRUE(channel.Close());
    EXPECT_FALSE(channel.IsOpen());
  }
  EXPECT_EQ(ReadFile(file), "before\r\nfirst\r\n\fsecond\r\n\f");
}

TEST_F(LptTest, ChannelWithAJobPerPageKeepsEveryByte) {
  const fs::path file = dir_ / "printout.txt";
  SetLpt1(file.string());
  lpt::Channel channel;
  ASSERT_TRUE(channel.Open(true));
  // Form feeds at the start, in the middle and at the end of writes, and two in a row.
  const std::string bytes[] = {"\fpage 1\r\n\f", "page 2\f\fpage", " 4\r\n", "\f"};
  std::string all;
  for (const std::string& b : bytes) {
    EXPECT_TRUE(channel.Write(b));
    all += b;
  }
  EXPECT_EQ(ReadFile(file), all);
  EXPECT_TRUE(channel.Close());
}

TEST_F(LptTest, ChannelFailures) {
  lpt::Channel channel;
  EXPECT_FALSE(channel.Write("never opened"));
  EXPECT_TRUE(channel.Close());

  SetLpt1((dir_ / "no" / "such" / "file").string());
  EXPECT_FALSE(channel.Open());
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_FALSE(channel.Write("x"));

  // A device that takes no bytes.
  SetLpt1("/dev/full");
  ASSERT_TRUE(channel.Open());
  EXPECT_FALSE(channel.Write("x"));
  EXPECT_TRUE(channel.Close());

  // A spooler queue that does not exist: the channel opens, since the queue is looked up
  // only at the first byte, and nothing is sent.
  for (const char* queue : {"lp:NoSuchQueue", "lp", ""}) {
    SetLpt1(queue);
    EXPECT_TRUE(channel.Open(true)) << queue;
    EXPECT_FALSE(channel.Write("page\f")) << queue;
    EXPECT_TRUE(channel.Close()) << queue;
  }
}

// Whether this process has the spooler library mapped. Each test runs in a process of its
// own under ctest; run together, a test after one that loaded the library is skipped.
bool SpoolerMapped() {
  return ReadFile("/proc/self/maps").find("libcups.so") != std::string::npos;
}

// A channel for the whole run that is never written to, and printing to a file, load
// nothing of the spooler; testing a spooler queue does.
TEST_F(LptTest, TheSpoolerIsLoadedAtItsFirstUse) {
  if (SpoolerMapped()) GTEST_SKIP() << "an earlier test in this process loaded the spooler";
  SetLpt1("lp");
  lpt::Channel wholeRun;
  ASSERT_TRUE(wholeRun.Open(true));
  SetLpt1((dir_ / "printout.txt").string());
  EXPECT_TRUE(lpt::Ready());
  lpt::Channel channel;
  ASSERT_TRUE(channel.Open());
  EXPECT_TRUE(channel.Write("page\r\n\f"));
  EXPECT_TRUE(channel.Close());
  EXPECT_TRUE(wholeRun.Close());
  EXPECT_FALSE(SpoolerMapped());
  SetLpt1("lp");
  EXPECT_FALSE(lpt::Ready());  // no spooler listens
  EXPECT_TRUE(SpoolerMapped());
}

// Without the spooler library no queue is ready and nothing prints; a file still does.
TEST_F(LptTest, WithoutTheSpoolerLibrary) {
  if (SpoolerMapped()) GTEST_SKIP() << "an earlier test in this process loaded the spooler";
  const char* const installed = lpt::SpoolerLibrary;
  lpt::SpoolerLibrary = "libexamprep-no-such-spooler.so.0";
  SetLpt1("lp");
  EXPECT_FALSE(lpt::Ready());
  lpt::Channel channel;
  EXPECT_TRUE(channel.Open());
  EXPECT_FALSE(channel.Write("page\f"));
  EXPECT_TRUE(channel.Close());
  SetLpt1((dir_ / "printout.txt").string());
  EXPECT_TRUE(lpt::Ready());
  lpt::SpoolerLibrary = installed;
}

}  // namespace
