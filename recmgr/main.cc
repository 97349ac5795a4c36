// recmgr: the record manager server.
//   recmgr start    listen, then go on serving in the background; prints where
//   recmgr run      the same in the foreground, logging to stderr
//   recmgr status   says which record manager answers; exit code 0 when one does
// Started by systemd with a socket handed over (LISTEN_FDS), plain `recmgr` runs too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "platform/cli.h"
#include "recmgr/channel.h"
#include "recmgr/engine.h"
#include "recmgr/log.h"
#include "recmgr/server.h"

namespace {

constexpr int kStatusTimeoutMs = 2000;
constexpr const char* kProgram = "recmgr";
constexpr const char* kUsage =
    "usage: recmgr start | run | status\n"
    "  start    serve in the background; the log goes to\n"
    "           $XDG_STATE_HOME/examprep/recmgr.log (~/.local/state/examprep/recmgr.log)\n"
    "  run      serve in the foreground, logging to standard error; takes a socket\n"
    "           handed over by socket activation (LISTEN_FDS), as plain recmgr does\n"
    "  status   which server answers: its pid, socket, protocol version, uptime and\n"
    "           open files (exit code 0), or that none does (exit code 1)\n"
    "The socket: $RECMGR_SOCKET, else $XDG_RUNTIME_DIR/recmgr.sock, else\n"
    "/tmp/recmgr-UID/recmgr.sock. recstop stops the server.\n"
    "  --help     this text\n"
    "  --version  the version\n";
constexpr const char* kShortUsage = "usage: recmgr start | run | status (recmgr --help says more)\n";

bool ParseCount(const char* text, int* count) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 0 || n > 1000000) return false;
  *count = int(n);
  return true;
}

// Options after start or run, for the test suite only:
//   --test-busy-answers N   answer the first N multi-user requests with busy
//   --test-page-limit N     let no file grow beyond N database pages (a full disk)
//   --test-transaction-idle-ms N   abort a transaction whose client is silent N ms
//   --test-linger-ms N      keep a file open N ms after its last close (0: not at all)
//   --test-log-limit N      begin a new log file beyond N bytes (start only)
int logLimit = int(rmlog::kDefaultLimit);

bool ParseOptions(int argc, char** argv, server::Options* options) {
  for (int i = 2; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--test-busy-answers") == 0 && hasValue) {
      if (!ParseCount(argv[++i], &options->busyAnswers)) return false;
    } else if (std::strcmp(argv[i], "--test-page-limit") == 0 && hasValue) {
      int pages = 0;
      if (!ParseCount(argv[++i], &pages)) return false;
      engine::SetPageLimitForTesting(pages);
    } else if (std::strcmp(argv[i], "--test-transaction-idle-ms") == 0 && hasValue) {
      int milliseconds = 0;
      if (!ParseCount(argv[++i], &milliseconds)) return false;
      if (milliseconds > 0) engine::SetTransactionIdleLimitForTesting(milliseconds);  // 0: the protocol's
    } else if (std::strcmp(argv[i], "--test-linger-ms") == 0 && hasValue) {
      int milliseconds = 0;
      if (!ParseCount(argv[++i], &milliseconds)) return false;
      engine::SetLingerLimitForTesting(milliseconds);
    } else if (std::strcmp(argv[i], "--test-log-limit") == 0 && hasValue) {
      if (!ParseCount(argv[++i], &logLimit)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ResolvePlace(bool create, std::string* path) {
  const recmgr::Status status = channel::SocketPath(create, path);
  if (!status.ok()) std::fprintf(stderr, "recmgr: %s\n", status.message().c_str());
  return status.ok();
}

std::string Uptime(uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// What the server says of itself: pid, socket, protocol version, uptime, open files.
void PrintServerInfo(int fd, const std::string& path, const channel::Peer& peer) {
  protocol::ServerInfo info;
  protocol::Request request;
  request.operation = protocol::kOpServerInfo;
  request.dataLength = uint16_t(protocol::kMaxDataBytes);
  protocol::Answer answer;
  if (peer.version < 2 || !channel::Exchange(fd, request, &answer) ||
      answer.status != protocol::kStatusOk || !protocol::DecodeServerInfo(answer.data, &info)) {
    std::printf("recmgr: running at %s (protocol version %u)\n", path.c_str(), unsigned(peer.version));
    return;
  }
  std::printf("recmgr: running at %s\n", info.socketPath.c_str());
  std::printf("pid: %u\n", unsigned(info.pid));
  std::printf("protocol version: %u\n", unsigned(info.version));
  std::printf("uptime: %s\n", Uptime(info.secondsRunning).c_str());
  std::printf("open files: %u\n", unsigned(info.filesOpen));
  for (const protocol::ServerInfo::File& file : info.files) {
    std::printf("  %s (%u %s)\n", file.name.c_str(), unsigned(file.handles),
                file.handles == 1 ? "handle" : "handles");
  }
  if (info.files.size() < info.filesOpen) {
    std::printf("  and %zu more\n", size_t(info.filesOpen) - info.files.size());
  }
}

int Status() {
  std::string path;
  if (!ResolvePlace(false, &path)) {
    std::printf("recmgr: none answers\n");
    return 1;
  }
  int fd = -1;
  channel::Peer peer;
  switch (channel::Connect(path, kStatusTimeoutMs, &fd, &peer)) {
    case channel::ConnectResult::kConnected:
      PrintServerInfo(fd, path, peer);
      close(fd);
      return 0;
    case channel::ConnectResult::kRefused:
      std::printf("recmgr: one runs at %s but refuses this user\n", path.c_str());
      return 0;
    case channel::ConnectResult::kDenied:
      std::printf("recmgr: this user may not reach the socket at %s\n", path.c_str());
      return 1;
    case channel::ConnectResult::kNotTrusted:
      std::printf("recmgr: the listener at %s belongs to uid %u, not to this user: not trusted\n",
                  path.c_str(), unsigned(peer.uid));
      return 1;
    case channel::ConnectResult::kIncompatible:
      std::printf("recmgr: one runs at %s with protocol version %u (this is %u)\n", path.c_str(),
                  unsigned(peer.version), unsigned(protocol::kGreetingVersion));
      return 0;
    case channel::ConnectResult::kAbsent:
      break;
  }
  std::printf("recmgr: none answers at %s\n", path.c_str());
  return 1;
}

int Fail(const recmgr::Status& status) {
  std::fprintf(stderr, "recmgr: %s\n", status.message().c_str());
  return 1;
}

int RunOrStart(bool background, server::Options options) {
  umask(077);  // what the server makes (files, their logs, the lock) is the user's alone
  int listenFd = -1;
  std::string path;
  if (!background) {
    const recmgr::Status adopted = server::Adopt(&listenFd, &path);
    if (!adopted.ok()) return Fail(adopted);
    options.removeSocket = listenFd < 0;
  }
  if (listenFd < 0) {
    if (!ResolvePlace(true, &path)) return 1;
    const recmgr::Status status = server::Listen(path, &listenFd);
    if (!status.ok()) return Fail(status);
  }
  if (!background) {
    server::Serve(listenFd, path, options);
    return 0;
  }
  // In the background the log goes to its file; without one, nowhere.
  std::string log;
  recmgr::Status logged = rmlog::DefaultPath(&log);
  if (logged.ok()) logged = rmlog::UseFile(log, size_t(logLimit));
  if (!logged.ok()) std::fprintf(stderr, "recmgr: %s; logging nothing\n", logged.message().c_str());
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("recmgr: fork");
    return 1;
  }
  if (child > 0) {
    std::printf("recmgr: listening on %s\n", path.c_str());
    if (logged.ok()) std::printf("recmgr: the log is %s\n", log.c_str());
    return 0;
  }
  setsid();
  if (chdir("/") != 0) _exit(1);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (null > 2) close(null);
  }
  server::Serve(listenFd, path, options);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  server::Options options;
  if (argc < 2) {
    // systemd may start the service without arguments, with the socket handed over.
    const char* listenPid = std::getenv("LISTEN_PID");
    if (listenPid != nullptr && std::atol(listenPid) == long(getpid())) return RunOrStart(false, options);
    return cli::UsageError(kProgram, kShortUsage);
  }
  const int standard = cli::StandardOption(kProgram, argv[1], kUsage);
  if (standard >= 0) return standard;
  const std::string command = argv[1];
  if (command == "status") {
    return argc == 2 ? Status() : cli::UsageError(kProgram, kShortUsage, "status takes no arguments");
  }
  if (command != "run" && command != "start") {
    const std::string message = (command[0] == '-' ? "unknown option " : "unknown command ") + command;
    return cli::UsageError(kProgram, kShortUsage, message.c_str());
  }
  if (!ParseOptions(argc, argv, &options)) return cli::UsageError(kProgram, kShortUsage, "unknown option");
  return RunOrStart(command == "start", options);
}
