// The recmgr command: its command line, the log of `recmgr start`, and a socket handed
// over by socket activation.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/cli.h"
#include "recmgr/channel.h"
#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall.h"
#include "storage/rmcall_testing.h"

namespace {

using recmgrtest::RunCommand;

// The tests run the built recmgr and recstop as real processes; each shell command is this
// directory plus a slash and the program's name.
const std::string kBin = EXAMPREP_BIN_DIR;

// A private directory for one test, removed afterwards with what is in it.
class MainTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the pattern has to be a writable array. RECMGR_SOCKET is
  // inherited by the commands a test runs, which keeps them on this test's own socket and away
  // from a server the user may have running.
  void SetUp() override {
    char pattern[] = "/tmp/recmgr-main-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("RECMGR_SOCKET", Socket().c_str(), 1);
  }
  // The server is stopped before its directory is removed from under it. The exit codes are
  // ignored, as several tests leave no server behind for recstop to find.
  void TearDown() override {
    std::string output;
    RunCommand(kBin + "/recstop", &output);
    RunCommand("rm -rf " + dir_, &output);
  }
  std::string Socket() const { return dir_ + "/recmgr.sock"; }

  std::string dir_;
};

// A file that can't be opened reads as an empty string, which lets a loop poll for text in a log
// before it exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the permission bits only. A path that can't be examined gives 0, so a comparison with 0700
// or 0600 fails for a missing file too.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_F(MainTest, TheCommandLineAnswersHelpVersionAndUsageErrors) {
  const struct {
    std::string arguments;
    int exitCode;
    std::string out;  // the start of standard output
    std::string err;  // found in standard error
  } cases[] = {
      {"--help", 0, "usage: recmgr start | run | status\n", ""},
      {"--version", 0, std::string("recmgr ") + cli::Version() + "\n", ""},
      {"--bogus", 2, "", "recmgr: unknown option --bogus\nusage: recmgr"},
      {"bogus", 2, "", "recmgr: unknown command bogus\nusage: recmgr"},
      {"", 2, "", "usage: recmgr"},
      {"status extra", 2, "", "usage: recmgr"},
      {"run --nope", 2, "", "usage: recmgr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string out, err;
    // RunCommand joins standard error to the output: the braces keep each stream apart.
    EXPECT_EQ(RunCommand("{ " + kBin + "/recmgr " + c.arguments + " 2>/dev/null; }", &out), c.exitCode);
    // The order of redirections matters: standard error is first joined to the pipe, then standard
    // output alone is thrown away. The other way round both would be lost.
    RunCommand("{ " + kBin + "/recmgr " + c.arguments + " 2>&1 >/dev/null; }", &err);
    EXPECT_EQ(out.substr(0, c.out.size()), c.out) << out;
    // An empty prefix matches any output, so a stream expected to be silent needs this exact
    // comparison.
    if (c.out.empty()) {
      EXPECT_EQ(out, "");
    }
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    if (c.err.empty()) {
      EXPECT_EQ(err, "");
    }
  }
  EXPECT_NE(access(Socket().c_str(), F_OK), 0);  // none of them started a server
}

// XDG_STATE_HOME is removed from the environment of the first start because it would take
// precedence over HOME. The home directory itself is made 0755 here, so the 0700 directories below
// it can only come from the server.
TEST_F(MainTest, StartLogsToTheStateDirectoryClosedToOthers) {
  const std::string home = dir_ + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  std::string output;
  ASSERT_EQ(RunCommand("env -u XDG_STATE_HOME HOME=" + home + " " + kBin + "/recmgr start", &output), 0) << output;
  const std::string log = home + "/.local/state/examprep/recmgr.log";
  EXPECT_NE(output.find("the log is " + log), std::string::npos) << output;
  for (const std::string& made : {home + "/.local", home + "/.local/state", home + "/.local/state/examprep"}) {
    EXPECT_EQ(ModeOf(made), 0700u) << made;
  }
  EXPECT_EQ(ModeOf(log), 0600u);
  ASSERT_EQ(RunCommand(kBin + "/recstop", &output), 0);
  // Waits up to 5 seconds (500 rounds of 10 ms) for the last line, since recstop may return before
  // the server has written it.
  for (int i = 0; i < 500 && Slurp(log).find("stopped") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string text = Slurp(log);
  EXPECT_NE(text.find("started: pid "), std::string::npos) << text;
  EXPECT_NE(text.find("stop requested"), std::string::npos) << text;
  EXPECT_NE(text.find("stopped"), std::string::npos) << text;

  // XDG_STATE_HOME, when set, is where it goes.
  const std::string state = dir_ + "/state";
  // The state directory does not exist yet, so this start has to make it as well.
  ASSERT_EQ(RunCommand("XDG_STATE_HOME=" + state + " " + kBin + "/recmgr start", &output), 0) << output;
  EXPECT_NE(output.find("the log is " + state + "/examprep/recmgr.log"), std::string::npos) << output;
}

TEST_F(MainTest, TheLogIsKeptToItsBoundByOneOlderFile) {
  constexpr size_t kLimit = 400;
  const std::string state = dir_ + "/state";
  std::string output;
  ASSERT_EQ(RunCommand("XDG_STATE_HOME=" + state + " " + kBin + "/recmgr start --test-log-limit " +
                           std::to_string(kLimit),
                       &output),
            0)
      << output;
  // Each malformed frame is a line in the log.
  for (int i = 0; i < 20; ++i) {
    // A new connection is needed in each round because the server drops the one that sent junk.
    int fd = -1;
    channel::Peer peer;
    ASSERT_EQ(channel::Connect(Socket(), 5000, &fd, &peer), channel::ConnectResult::kConnected);
    // A header announcing 4 payload bytes, low byte first, then a payload whose type byte 0x7F is
    // no frame type; SplitFrame refuses it on that byte.
    const std::vector<uint8_t> junk = {4, 0, 0, 0, 0x7F, 0, 0, 0};
    ASSERT_TRUE(channel::WriteAll(fd, junk));
    std::vector<uint8_t> payload;
    EXPECT_FALSE(channel::ReadFrame(fd, 5000, &payload));  // closed on us
    close(fd);
  }
  const std::string log = state + "/examprep/recmgr.log";
  const std::string older = Slurp(log + ".1");
  EXPECT_NE(older.find("malformed frame"), std::string::npos);
  EXPECT_LE(older.size(), kLimit);
  EXPECT_LE(Slurp(log).size(), kLimit);
  // A second older file would break the bound of twice the limit, so PATH.1 must have been
  // replaced rather than moved on.
  EXPECT_NE(access((log + ".2").c_str(), F_OK), 0);
}

// systemd-socket-activate listens, then starts the server with the socket as descriptor
// 3 at the first connection, as the user units do; both `recmgr run` and plain `recmgr`
// take it, hold the place, and leave the socket to its maker when they stop.
TEST_F(MainTest, ASocketHandedOverBySocketActivationIsServed) {
  std::string output;
  if (RunCommand("command -v systemd-socket-activate", &output) != 0) {
    GTEST_SKIP() << "systemd-socket-activate is not installed (Debian package systemd)";
  }
  for (const char* arguments : {" run", ""}) {
    SCOPED_TRACE(arguments);
    // The first round leaves its socket file behind; without this the wait below would end at once
    // on the stale one.
    unlink(Socket().c_str());
    const pid_t activator = fork();
    if (activator == 0) {
      // Both the shell's exec and systemd-socket-activate replace the running program without
      // forking, so the server ends up with the pid that fork returned. The pid checks and waitpid
      // below depend on that.
      const std::string command = "exec systemd-socket-activate -l " + Socket() + " " + kBin + "/recmgr" +
                                  arguments + " >" + dir_ + "/activated.log 2>&1";
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    for (int i = 0; i < 500 && access(Socket().c_str(), F_OK) != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    rmcalltest::ResetCallState();
    const std::string file = dir_ + "/Missed" + (arguments[0] == '\0' ? ".plain" : ".run");
    // This is the first connection, the one that makes the activator start the server.
    ASSERT_EQ(rmcalltest::Create(file), 0) << Slurp(dir_ + "/activated.log");
    rmcall::PositionBlock pos{};
    ASSERT_EQ(rmcalltest::Open(file, pos), 0);

    EXPECT_EQ(RunCommand(kBin + "/recmgr status", &output), 0);
    EXPECT_NE(output.find("pid: " + std::to_string(activator) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find(file + " (1 handle)"), std::string::npos) << output;
    // A second server must find the place taken, even though the first did not make the socket
    // itself.
    EXPECT_EQ(RunCommand(kBin + "/recmgr run", &output), 1);
    EXPECT_NE(output.find("runs already"), std::string::npos) << output;

    EXPECT_EQ(RunCommand(kBin + "/recstop", &output), 0);
    int status = 0;
    ASSERT_EQ(waitpid(activator, &status, 0), activator);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(access(Socket().c_str(), F_OK), 0);  // its maker's
    // The lock file, unlike the socket, is the server's own and goes when it stops.
    EXPECT_NE(access((Socket() + ".lock").c_str(), F_OK), 0);
    EXPECT_NE(Slurp(dir_ + "/activated.log").find("started: pid " + std::to_string(activator)), std::string::npos);
  }
}

}  // namespace
