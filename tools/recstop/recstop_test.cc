// recstop against a background record manager started with `recmgr start`, and with none.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cli.h"
#include "recmgr/testing.h"

namespace {

using recmgrtest::RunCommand;

const std::string kBin = EXAMPREP_BIN_DIR;

TEST(RecstopTest, StopsABackgroundRecordManagerSilentlyTwiceInARow) {
  char dir[] = "/tmp/recstop-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string socket = std::string(dir) + "/recmgr.sock";
  setenv("RECMGR_SOCKET", socket.c_str(), 1);
  setenv("XDG_STATE_HOME", dir, 1);  // the server's log, kept out of the user's home
  std::string output;
  ASSERT_EQ(RunCommand(kBin + "/recmgr start", &output), 0) << output;
  EXPECT_NE(output.find(socket), std::string::npos) << output;
  ASSERT_EQ(RunCommand(kBin + "/recmgr status", &output), 0) << output;

  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RunCommand(kBin + "/recstop", &output), 0) << run;
    EXPECT_EQ(output, "") << run;
  }
  EXPECT_EQ(RunCommand(kBin + "/recmgr status", &output), 1) << output;
  EXPECT_NE(output.find("none answers"), std::string::npos) << output;
  // The server removed its socket file on the way out.
  EXPECT_NE(access(socket.c_str(), F_OK), 0);
  RunCommand(std::string("rm -rf ") + dir, &output);
}

TEST(RecstopTest, StopsTheFixtureServer) {
  ASSERT_TRUE(recmgrtest::StartServer().ok());
  std::string output;
  EXPECT_EQ(RunCommand(kBin + "/recstop", &output), 0);
  EXPECT_EQ(output, "");
  int status = 0;
  EXPECT_EQ(waitpid(recmgrtest::ServerPid(), &status, 0), recmgrtest::ServerPid());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(recmgrtest::ServerAnswers());
  recmgrtest::StopServer();
}

// --help and --version say what recstop is and stop nothing; any other command line is
// not read, and the server is stopped as ever.
TEST(RecstopTest, HelpAndVersionStopNothing) {
  ASSERT_TRUE(recmgrtest::StartServer().ok());
  std::string output;
  EXPECT_EQ(RunCommand(kBin + "/recstop --help", &output), 0);
  EXPECT_EQ(output.rfind("usage: recstop\n", 0), 0u) << output;
  EXPECT_EQ(RunCommand(kBin + "/recstop --version", &output), 0);
  EXPECT_EQ(output, std::string("recstop ") + cli::Version() + "\n");
  EXPECT_TRUE(recmgrtest::ServerAnswers());
  EXPECT_EQ(RunCommand(kBin + "/recstop --help extra", &output), 0);
  EXPECT_EQ(output, "");
  int status = 0;
  EXPECT_EQ(waitpid(recmgrtest::ServerPid(), &status, 0), recmgrtest::ServerPid());
  recmgrtest::StopServer();
}

// A server that does not answer (stopped) holds recstop no longer than the answer time.
TEST(RecstopTest, AServerThatDoesNotAnswerIsGivenUp) {
  ASSERT_TRUE(recmgrtest::StartServer().ok());
  kill(recmgrtest::ServerPid(), SIGSTOP);
  std::string output;
  EXPECT_EQ(RunCommand("RECMGR_TIMEOUT_MS=300 " + kBin + "/recstop", &output), 0);
  EXPECT_EQ(output, "");
  kill(recmgrtest::ServerPid(), SIGCONT);
  EXPECT_TRUE(recmgrtest::ServerAnswers());
  recmgrtest::StopServer();
}

}  // namespace
