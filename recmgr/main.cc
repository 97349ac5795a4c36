// recmgr: the record manager server.
//   recmgr start    listen, then go on serving in the background; prints where
//   recmgr run      the same in the foreground, logging to stderr
//   recmgr status   says whether a record manager answers; exit code 0 when one does
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "recmgr/channel.h"
#include "recmgr/engine.h"
#include "recmgr/server.h"

namespace {

constexpr int kStatusTimeoutMs = 2000;

int Usage() {
  std::fputs("usage: recmgr start | run | status\n", stderr);
  return 2;
}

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
      if (!ParseCount(argv[++i], &options->transactionIdleMs)) return false;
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

int RunOrStart(bool background, const server::Options& options) {
  umask(077);  // what the server makes (files, their logs, the lock) is the user's alone
  std::string path;
  if (!ResolvePlace(true, &path)) return 1;
  // Kept absolute: the background server leaves the current directory.
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return 1;
    path = std::string(cwd) + "/" + path;
  }
  int listenFd = -1;
  const recmgr::Status status = server::Listen(path, &listenFd);
  if (!status.ok()) {
    std::fprintf(stderr, "recmgr: %s\n", status.message().c_str());
    return 1;
  }
  if (!background) {
    std::fprintf(stderr, "recmgr: listening on %s\n", path.c_str());
    server::Serve(listenFd, path, options);
    return 0;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("recmgr: fork");
    return 1;
  }
  if (child > 0) {
    std::printf("recmgr: listening on %s\n", path.c_str());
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
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  server::Options options;
  if (command == "status") return argc == 2 ? Status() : Usage();
  if (command != "run" && command != "start") return Usage();
  if (!ParseOptions(argc, argv, &options)) return Usage();
  return RunOrStart(command == "start", options);
}
