// LPT1 on a real print spooler: a private cupsd in a temporary directory, whose one queue
// hands every job to a small backend that keeps the job's bytes in a file of its own.
// Readiness follows the queue's state, a printout is one raw job with its bytes exactly,
// and the channel for the whole run makes a job of each page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/lpt.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCupsd[] = "/usr/sbin/cupsd";
constexpr char kCupsExec[] = "/usr/lib/cups/daemon/cups-exec";
constexpr char kQueue[] = "Office";

// The backend: each job's bytes go to JOBS/job-ID, complete when the file appears.
constexpr char kBackend[] = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "capture"'; exit 0; }
jobs="${DEVICE_URI#capture:}"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$jobs/.job-$1"
mv "$jobs/.job-$1" "$jobs/job-$1"
)";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                              fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

// One spooler for the whole suite: the library keeps the server it first reached for the
// rest of the process. Each test starts with the queue enabled, accepting and no jobs.
class SpoolerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kCupsd) || !fs::exists(kCupsExec)) return;
    char pattern[] = "/tmp/lpt_spooler_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    jobs_ = dir_ / "jobs";
    for (const char* sub : {"bin/backend", "bin/daemon", "spool", "tmp", "cache", "state", "log", "jobs"}) {
      fs::create_directories(dir_ / sub);
    }
    // cupsd runs a backend as root only when no one else may run it.
    WriteFile(dir_ / "bin/backend/capture", kBackend, fs::perms::owner_all);
    fs::create_symlink(kCupsExec, dir_ / "bin/daemon/cups-exec");
    const std::string d = dir_.string();
    WriteFile(dir_ / "cupsd.conf",
              "Listen " + d + "/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing No\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    WriteFile(dir_ / "cups-files.conf",
              "ServerRoot " + d + "\nServerBin " + d + "/bin\nDataDir /usr/share/cups\n"
              "RequestRoot " + d + "/spool\nTempDir " + d + "/tmp\nCacheDir " + d + "/cache\n"
              "StateDir " + d + "/state\nErrorLog " + d + "/log/error_log\n"
              "AccessLog " + d + "/log/access_log\nPageLog " + d + "/log/page_log\n"
              "Sandboxing Relaxed\n");
    // The library and the tools both find this spooler by it.
    setenv("CUPS_SERVER", (d + "/cups.sock").c_str(), 1);

    cupsd_ = fork();
    if (cupsd_ == 0) {
      const std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
      execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // On a busy machine the scheduler takes a while to answer, and a while longer to take
    // its first queue: each step is tried until it works, for up to half a minute.
    ready_ = Eventually("lpstat -r") &&
             Eventually(std::string("lpadmin -p ") + kQueue + " -E -v capture:" + jobs_.string()) &&
             Eventually(std::string("lpadmin -d ") + kQueue);
    if (!ready_) std::fprintf(stderr, "%s", ReadFile(dir_ / "log/error_log").c_str());
  }

  static void TearDownTestSuite() {
    if (cupsd_ > 0) {
      kill(cupsd_, SIGTERM);
      waitpid(cupsd_, nullptr, 0);
    }
    unsetenv("CUPS_SERVER");
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void SetUp() override {
    if (!fs::exists(kCupsd) || !fs::exists(kCupsExec)) GTEST_SKIP() << "cupsd is not installed";
    ASSERT_TRUE(ready_) << "the private cupsd did not start";
    ASSERT_TRUE(Tool(std::string("cupsenable ") + kQueue));
    ASSERT_TRUE(Tool(std::string("cupsaccept ") + kQueue));
    for (const auto& entry : fs::directory_iterator(jobs_)) fs::remove(entry.path());
  }

  void TearDown() override { unsetenv(lpt::kEnvironmentVariable); }

  // Runs one of the spooler's command-line tools; true when it succeeded.
  static bool Tool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  static bool Eventually(const std::string& command) {
    for (int i = 0; i < 300; ++i) {
      if (Tool(command)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The bytes of each job the queue printed, in the order they came, once count of them
  // are done (or what there is after ten seconds).
  std::vector<std::string> Jobs(size_t count) {
    std::vector<std::string> jobs;
    for (int wait = 0; wait < 200; ++wait) {
      std::vector<std::pair<int, fs::path>> done;
      for (const auto& entry : fs::directory_iterator(jobs_)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("job-")) done.emplace_back(std::stoi(name.substr(4)), entry.path());
      }
      if (done.size() >= count || wait == 199) {
        std::sort(done.begin(), done.end());
        for (const auto& [id, path] : done) jobs.push_back(ReadFile(path));
        return jobs;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return jobs;
  }

  static void SetLpt1(const char* value) {
    if (value == nullptr) unsetenv(lpt::kEnvironmentVariable);
    else setenv(lpt::kEnvironmentVariable, value, 1);
  }

  static inline fs::path dir_;
  static inline fs::path jobs_;
  static inline pid_t cupsd_ = -1;
  static inline bool ready_ = false;
};

TEST_F(SpoolerTest, ReadyByTheQueueState) {
  const std::string queue = std::string("lp:") + kQueue;
  const struct {
    const char* change;  // a tool run first, or nullptr
    const char* lpt1;    // nullptr: unset
    bool ready;
  } kSteps[] = {
      {nullptr, queue.c_str(), true},
      {nullptr, "lp", true},            // the default queue
      {nullptr, nullptr, true},         // unset: the default queue too
      {nullptr, "lp:NoSuchQueue", false},
      {"cupsdisable Office", queue.c_str(), false},  // stopped
      {"cupsenable Office", queue.c_str(), true},
      {"cupsreject Office", queue.c_str(), false},   // refuses jobs
      {"cupsaccept Office", "lp", true},
  };
  for (const auto& step : kSteps) {
    if (step.change != nullptr) {
      ASSERT_TRUE(Tool(step.change)) << step.change;
    }
    SetLpt1(step.lpt1);
    EXPECT_EQ(lpt::Ready(), step.ready) << (step.change ? step.change : "") << " / "
                                        << (step.lpt1 ? step.lpt1 : "unset");
  }
}

TEST_F(SpoolerTest, APrintoutIsOneRawJobWithItsBytesExactly) {
  SetLpt1("lp");
  // Code page 437 box lines and blocks, CR LF, a form feed, a NUL and 255.
  const std::string first = "\xC9\xCD\xCD\xBB Ref# 7\r\n\xB3\xDB\xB3\r\n";
  const std::string second = std::string("\x00\xFF tail\r\n\f", 10);
  lpt::Channel channel;
  ASSERT_TRUE(channel.Open());
  EXPECT_TRUE(channel.Write(first));
  EXPECT_TRUE(channel.Write(second));
  EXPECT_TRUE(channel.Close());
  EXPECT_EQ(Jobs(1), (std::vector<std::string>{first + second}));
}

TEST_F(SpoolerTest, TheChannelForTheWholeRunMakesAJobOfEachPage) {
  SetLpt1((std::string("lp:") + kQueue).c_str());
  lpt::Channel channel;
  ASSERT_TRUE(channel.Open(true));
  EXPECT_TRUE(channel.Write("Ref# 1\r\n\f\r\n"));
  EXPECT_TRUE(channel.Write("Ref# 2\r\n\f\r\nRef# 3\r\n"));
  EXPECT_TRUE(channel.Write("\f\r\n"));
  EXPECT_EQ(Jobs(3), (std::vector<std::string>{"Ref# 1\r\n\f\r\n", "Ref# 2\r\n\f\r\n", "Ref# 3\r\n\f\r\n"}));

  // A queue that refuses jobs takes no page; the channel goes on once it accepts again.
  ASSERT_TRUE(Tool("cupsreject Office"));
  EXPECT_FALSE(channel.Write("Ref# 4\r\n\f\r\n"));
  ASSERT_TRUE(Tool("cupsaccept Office"));
  EXPECT_TRUE(channel.Write("Ref# 5\r\n\f\r\n"));
  EXPECT_TRUE(channel.Close());
  const std::vector<std::string> jobs = Jobs(4);
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs.back(), "Ref# 5\r\n\f\r\n");
}

}  // namespace
