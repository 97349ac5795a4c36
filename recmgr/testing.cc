// The test fixture's server: a child process running the built recmgr binary.
#include "recmgr/testing.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "recmgr/channel.h"
#include "recmgr/layout.h"
#include "recmgr/protocol.h"

namespace recmgrtest {
namespace {

// Forks and execs the server, polls its socket until a connection succeeds, and later ends it by
// request or by signal. The functions share the variables below: StartServer fills in paths and
// arguments, Launch reads them, and a positive serverPid means a child that has not been seen to
// end. That pid must be reset before another launch, and RestartServer also needs the directory,
// which StopServer clears. Nothing is locked, so calls belong on one thread.
constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 20000;

std::string directory;
std::string socketPath;
std::string logPath;
std::vector<std::string> arguments;
pid_t serverPid = -1;

bool WaitForExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(serverPid, &status, WNOHANG);
    // A test may have reaped the child with its own waitpid; ECHILD then counts as ended instead
    // of running into the deadline.
    if (done == serverPid || (done < 0 && errno == ECHILD)) {
      serverPid = -1;
      return true;
    }
    // serverPid stays set on a timeout, so the caller can still pass the child to KillServer.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// On every error return serverPid is -1, while the directory and log remain for the caller to
// read.
recmgr::Status Launch() {
  const std::string binary = std::string(EXAMPREP_BIN_DIR) + "/recmgr";
  std::vector<std::string> args = {binary, "run"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const pid_t pid = fork();
  if (pid < 0) return recmgr::Status::Error("fork failed");
  if (pid == 0) {
    // Appending keeps the log of earlier runs across RestartServer. The copies made by dup2 lack
    // the close-on-exec flag, so only they survive execv.
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process; the parent
    // then reports an end at start.
    _exit(127);
  }
  serverPid = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (!ServerAnswers()) {
    int status = 0;
    // Checking for an early end on each round reports a server that fails at once without waiting
    // out the 20 seconds.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      serverPid = -1;
      return recmgr::Status::Error("recmgr ended at start: " + ServerLog());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      KillServer();
      return recmgr::Status::Error("recmgr did not answer: " + ServerLog());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return recmgr::Status::Ok();
}

// Returns 0 even if remove fails, since any other value would end the nftw walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

}  // namespace

recmgr::Status StartServer(const std::vector<std::string>& extraArgs) {
  if (serverPid > 0) return recmgr::Status::Error("a fixture server runs already");
  char pattern[] = "/tmp/recmgr-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return recmgr::Status::Error("mkdtemp failed");
  directory = pattern;
  socketPath = directory + "/recmgr.sock";
  logPath = directory + "/recmgr.log";
  arguments = extraArgs;
  // Must precede Launch, because the child inherits the socket place through fork.
  setenv("RECMGR_SOCKET", socketPath.c_str(), 1);
  return Launch();
}

// The stop answer is ignored: only the child's exit counts. Without a child it still removes the
// directory, for instance after KillServer.
void StopServer() {
  if (serverPid > 0) {
    int fd = -1;
    channel::Peer peer;
    if (channel::Connect(socketPath, 5000, &fd, &peer) == channel::ConnectResult::kConnected) {
      protocol::Request stop;
      stop.operation = protocol::kOpStop;
      protocol::Answer answer;
      channel::Exchange(fd, stop, &answer);
      close(fd);
    }
    if (!WaitForExit(kStopTimeoutMs)) KillServer();
  }
  // FTW_DEPTH visits contents before their directory, which must be empty to be removed; FTW_PHYS
  // keeps the walk from following symbolic links out of the tree.
  if (!directory.empty()) nftw(directory.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  directory.clear();
}

void KillServer() {
  if (serverPid <= 0) return;
  kill(serverPid, SIGKILL);
  int status = 0;
  waitpid(serverPid, &status, 0);
  serverPid = -1;
}

recmgr::Status RestartServer() {
  if (serverPid > 0) return recmgr::Status::Error("the fixture server still runs");
  if (directory.empty()) return recmgr::Status::Error("no fixture server was started");
  return Launch();
}

bool ServerAnswers() {
  int fd = -1;
  channel::Peer peer;
  if (channel::Connect(socketPath, 1000, &fd, &peer) != channel::ConnectResult::kConnected) {
    return false;
  }
  close(fd);
  return true;
}

const std::string& Directory() { return directory; }
const std::string& SocketPath() { return socketPath; }
pid_t ServerPid() { return serverPid; }

std::string ServerLog() {
  std::ifstream in(logPath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bytes without a field in Definition stay zero.
std::vector<uint8_t> DefinitionBytes(const Definition& d) {
  std::vector<uint8_t> bytes(layout::kDefinitionSize, 0);
  uint8_t* p = bytes.data();
  protocol::StoreU16(p + layout::kDefinitionRecordLength, d.recordLength);
  protocol::StoreU16(p + layout::kDefinitionPageSize, d.pageSize);
  protocol::StoreU16(p + layout::kDefinitionNumberOfKeys, d.keys);
  protocol::StoreU16(p + layout::kDefinitionFileFlags, d.fileFlags);
  protocol::StoreU16(p + layout::kDefinitionKeyPosition, d.keyPosition);
  protocol::StoreU16(p + layout::kDefinitionKeyLength, d.keyLength);
  protocol::StoreU16(p + layout::kDefinitionKeyFlags, d.keyFlags);
  p[layout::kDefinitionExtendedKeyType] = d.keyType;
  return bytes;
}

int RunCommand(const std::string& command, std::string* output) {
  // The redirection binds to the last command only: in "a; b", the standard error of a is not
  // captured unless the caller adds parentheses.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  output->clear();
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace recmgrtest
