// The server loop: one thread, non-blocking sockets under poll, so a client that stalls
// in the middle of a frame or stops reading its answers holds up nobody else.
#include "recmgr/server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "recmgr/engine.h"
#include "recmgr/log.h"
#include "recmgr/protocol.h"

namespace server {
namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr int kStopFlushMs = 1000;
constexpr int kListenBacklog = 64;
constexpr const char* kLockSuffix = ".lock";
constexpr int kActivatedFd = 3;  // the first socket socket activation hands over
// Memory the server frees stays its own up to this much: each file opened fills SQLite's
// page cache and each batch answer takes tens of KiB, and given back to the system at
// every close they would be faulted in and zeroed again at the next open, which was
// most of the cost of opening and scanning a file of a few hundred pages.
constexpr int kKeptFreeMemory = 16 << 20;
constexpr int kLargestHeapBlock = 1 << 20;  // larger blocks are mapped on their own

struct Connection {
  int fd = -1;
  engine::ClientId id = 0;
  uint16_t processId = 0;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  size_t outDone = 0;
  bool closeAfterFlush = false;
  bool dead = false;
};

std::list<Connection> connections;
engine::ClientId lastClient = 0;
uint16_t lastProcessId = 0;
int busyLeft = 0;
bool stopRequested = false;
volatile sig_atomic_t terminated = 0;
std::string socketPath;
std::chrono::steady_clock::time_point startTime;
int lockFd = -1;                // the lock beside the socket, held for the server's life
std::string lockPath;
// Out of descriptors: the listener is left alone until a connection goes or this passes.
bool acceptPaused = false;
std::chrono::steady_clock::time_point acceptPausedUntil;
constexpr auto kAcceptPause = std::chrono::seconds(1);

void OnTerminate(int) { terminated = 1; }

uint16_t NewProcessId() {
  for (;;) {
    if (++lastProcessId == 0) continue;
    bool used = false;
    for (const Connection& c : connections) used = used || c.processId == lastProcessId;
    if (!used) return lastProcessId;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Sends what is queued; false when the connection broke.
bool Flush(Connection& c) {
  while (c.outDone < c.out.size()) {
    const ssize_t n = send(c.fd, c.out.data() + c.outDone, c.out.size() - c.outDone,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    c.outDone += size_t(n);
  }
  c.out.clear();
  c.outDone = 0;
  return true;
}

void Queue(Connection& c, const std::vector<uint8_t>& frame) {
  c.out.insert(c.out.end(), frame.begin(), frame.end());
}

// Which server this is, for `recmgr status`.
void AnswerServerInfo(const protocol::Request& request, protocol::Answer* answer) {
  protocol::ServerInfo info;
  info.pid = uint32_t(getpid());
  info.version = protocol::kVersion;
  info.secondsRunning = uint32_t(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - startTime)
                                     .count());
  info.socketPath = socketPath;
  info.files = engine::OpenFiles();
  info.filesOpen = uint16_t(std::min<size_t>(info.files.size(), UINT16_MAX));
  answer->data = protocol::EncodeServerInfo(info, request.dataLength);
  if (answer->data.empty()) {
    answer->status = protocol::kStatusRecordBuffer;
    return;
  }
  answer->dataLength = uint16_t(answer->data.size());
}

void AnswerHello(const protocol::Request& request, protocol::Answer* answer) {
  uint16_t clientVersion = 0;
  if (!protocol::DecodeHello(request.data, &clientVersion) || request.dataLength < 2) {
    answer->status = protocol::kStatusRecordBuffer;
    return;
  }
  answer->data = protocol::EncodeHello(protocol::kVersion);
  answer->dataLength = uint16_t(answer->data.size());
}

protocol::Answer Respond(Connection& c, const protocol::Request& request) {
  protocol::Answer answer;
  answer.positionBlock = request.positionBlock;
  answer.dataLength = request.dataLength;
  if (request.operation == protocol::kOpHello) {
    AnswerHello(request, &answer);
    return answer;
  }
  if (request.mode == protocol::kModeMultiUser) {
    if (request.processId == 0 && c.processId == 0) c.processId = NewProcessId();
    answer.processId = c.processId;
    // A process id names the connection that obtained it and no other.
    if (request.processId != 0 && request.processId != c.processId) {
      answer.status = protocol::kStatusInvalidInterface;
      return answer;
    }
    if (busyLeft > 0) {
      --busyLeft;
      answer.busy = true;
      rmlog::Write("answered busy to client %llu (%d more to come)", (unsigned long long)c.id, busyLeft);
      return answer;
    }
  }
  if (request.operation == protocol::kOpServerInfo) {
    AnswerServerInfo(request, &answer);
    return answer;
  }
  engine::Execute(c.id, request, &answer);
  if (request.operation == protocol::kOpStop && answer.status == protocol::kStatusOk) {
    stopRequested = true;
  }
  return answer;
}

// Answers the whole frames that have arrived, one at a time: the next is taken only
// when the answer to the last one has gone out.
void ProcessInput(Connection& c) {
  size_t consumed = 0;
  while (!c.closeAfterFlush && !c.dead && !stopRequested) {
    if (!c.out.empty()) {
      if (!Flush(c)) c.dead = true;
      if (!c.out.empty()) break;
      continue;
    }
    std::span<const uint8_t> payload;
    size_t frameLength = 0;
    const std::span<const uint8_t> rest(c.in.data() + consumed, c.in.size() - consumed);
    const protocol::FrameResult result = protocol::SplitFrame(rest, &payload, &frameLength);
    if (result == protocol::FrameResult::kNeedMore) break;
    protocol::Request request;
    if (result == protocol::FrameResult::kMalformed ||
        protocol::PayloadType(payload) != protocol::kFrameRequest ||
        !protocol::DecodeRequest(payload, &request)) {
      rmlog::Write("closing client %llu: malformed frame", (unsigned long long)c.id);
      c.closeAfterFlush = true;
      break;
    }
    consumed += frameLength;
    Queue(c, protocol::EncodeAnswer(Respond(c, request)));
  }
  c.in.erase(c.in.begin(), c.in.begin() + long(consumed));
  if (!c.dead && !Flush(c)) c.dead = true;
  if (c.closeAfterFlush && c.out.empty()) c.dead = true;
}

void Accept(int listenFd) {
  for (;;) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The client waits in the backlog; polling the listener now would only spin.
        if (!acceptPaused) rmlog::Write("out of descriptors: new clients wait until one frees");
        acceptPaused = true;
        acceptPausedUntil = std::chrono::steady_clock::now() + kAcceptPause;
      }
      return;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (!known || (peer.uid != geteuid() && peer.uid != 0)) {
      protocol::Answer refusal;
      refusal.status = protocol::kStatusAccessDenied;
      const std::vector<uint8_t> frame = protocol::EncodeAnswer(refusal);
      // A fresh socket's buffer takes the one small frame; what does not go is lost.
      if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        rmlog::Write("refusal to uid %u not sent: %s", unsigned(peer.uid), std::strerror(errno));
      }
      rmlog::Write("refused a client of uid %u", known ? unsigned(peer.uid) : 0u);
      close(fd);
      continue;
    }
    Connection& c = connections.emplace_back();
    c.fd = fd;
    c.id = ++lastClient;
    Queue(c, protocol::EncodeGreeting(protocol::Greeting{}));
    if (!Flush(c)) c.dead = true;
  }
}

void Drop(Connection& c) {
  engine::CloseClient(c.id);
  close(c.fd);
}

// Sends the answer to a stop request before the server goes.
void FlushBeforeStop(Connection& c) {
  const auto deadline = kStopFlushMs;
  for (int waited = 0; !c.dead && !c.out.empty() && waited < deadline; waited += 10) {
    if (!Flush(c)) break;
    if (c.out.empty()) break;
    pollfd p{c.fd, POLLOUT, 0};
    poll(&p, 1, 10);
  }
}

recmgr::Status TakeLock(const std::string& path) {
  const std::string place = path + kLockSuffix;
  for (;;) {
    const int fd = open(place.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return recmgr::Status::Error("cannot open the lock " + place + ": " + std::strerror(errno));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int saved = errno;
      close(fd);
      if (saved == EWOULDBLOCK) {
        return recmgr::Status::Error("a record manager runs already at " + path + " (it holds " + place + ")");
      }
      return recmgr::Status::Error("cannot lock " + place + ": " + std::strerror(saved));
    }
    // A server that ended between our open and our lock removed the file we locked: the
    // lock counts only on the file that is there now.
    struct stat held {}, there {};
    if (fstat(fd, &held) == 0 && lstat(place.c_str(), &there) == 0 && SameFile(held, there)) {
      lockFd = fd;
      lockPath = place;
      return recmgr::Status::Ok();
    }
    close(fd);
  }
}

// An integer socket option, or -1.
int SocketOption(int fd, int option) {
  int value = 0;
  socklen_t size = sizeof value;
  return getsockopt(fd, SOL_SOCKET, option, &value, &size) == 0 ? value : -1;
}

void ReleaseLock() {
  if (lockFd < 0) return;
  struct stat held {}, there {};
  if (fstat(lockFd, &held) == 0 && lstat(lockPath.c_str(), &there) == 0 && SameFile(held, there)) {
    unlink(lockPath.c_str());
  }
  close(lockFd);
  lockFd = -1;
}

}  // namespace

recmgr::Status Listen(const std::string& path, int* listenFd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    return recmgr::Status::Error("socket path unusable: " + path);
  }
  std::memcpy(address.sun_path, path.data(), path.size());

  // One server per place: while another holds the lock, its socket is never taken, even
  // when that server is too slow (or stopped) to answer.
  const recmgr::Status locked = TakeLock(path);
  if (!locked.ok()) return locked;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      ReleaseLock();
      return recmgr::Status::Error(path + " exists and is not a socket; not replacing it");
    }
    // The lock is free: whoever made this socket has ended.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      ReleaseLock();
      return recmgr::Status::Error("cannot remove stale socket " + path + ": " + std::strerror(errno));
    }
  }

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return recmgr::Status::Error(std::string("socket: ") + std::strerror(errno));
  // The socket file is born closed to others; the chmod below then fixes its mode
  // whatever the umask was.
  const mode_t oldMask = umask(0077);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bindErrno = errno;
  umask(oldMask);
  if (bound != 0) {
    close(fd);
    ReleaseLock();
    if (bindErrno == EADDRINUSE) {
      return recmgr::Status::Error("a record manager runs already at " + path);
    }
    return recmgr::Status::Error("cannot bind " + path + ": " + std::strerror(bindErrno));
  }
  if (chmod(path.c_str(), 0600) != 0 || listen(fd, kListenBacklog) != 0) {
    const int saved = errno;
    close(fd);
    unlink(path.c_str());
    ReleaseLock();
    return recmgr::Status::Error("cannot listen at " + path + ": " + std::strerror(saved));
  }
  *listenFd = fd;
  return recmgr::Status::Ok();
}

recmgr::Status Adopt(int* listenFd, std::string* path) {
  const char* pid = std::getenv("LISTEN_PID");
  const char* count = std::getenv("LISTEN_FDS");
  if (pid == nullptr || count == nullptr || std::atol(pid) != long(getpid())) {
    return recmgr::Status::Ok();  // nothing handed over to this process
  }
  // Not for any process this one might start.
  unsetenv("LISTEN_PID");
  unsetenv("LISTEN_FDS");
  unsetenv("LISTEN_FDNAMES");
  if (std::strcmp(count, "1") != 0) {
    return recmgr::Status::Error(std::string("socket activation handed over ") + count +
                                 " sockets; recmgr takes exactly one");
  }
  sockaddr_un address{};
  socklen_t addressSize = sizeof address;
  if (SocketOption(kActivatedFd, SO_TYPE) != SOCK_STREAM || SocketOption(kActivatedFd, SO_DOMAIN) != AF_UNIX ||
      SocketOption(kActivatedFd, SO_ACCEPTCONN) != 1 ||
      getsockname(kActivatedFd, reinterpret_cast<sockaddr*>(&address), &addressSize) != 0 ||
      addressSize <= offsetof(sockaddr_un, sun_path) || address.sun_path[0] != '/') {
    return recmgr::Status::Error("the socket handed over is not a listening Unix stream socket with a path");
  }
  const std::string place(address.sun_path, strnlen(address.sun_path, sizeof address.sun_path));
  const recmgr::Status locked = TakeLock(place);
  if (!locked.ok()) return locked;
  fcntl(kActivatedFd, F_SETFL, fcntl(kActivatedFd, F_GETFL) | O_NONBLOCK);
  fcntl(kActivatedFd, F_SETFD, FD_CLOEXEC);
  *listenFd = kActivatedFd;
  *path = place;
  return recmgr::Status::Ok();
}

void Serve(int listenFd, const std::string& path, const Options& options) {
  busyLeft = options.busyAnswers;
  socketPath = path;
  mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  startTime = std::chrono::steady_clock::now();
  struct stat ours {};
  const bool haveOurs = lstat(path.c_str(), &ours) == 0;

  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = OnTerminate;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // The termination signals are taken only inside ppoll, so none is lost between checks.
  sigset_t blocked, waitMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigprocmask(SIG_BLOCK, &blocked, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);
  rmlog::Write("started: pid %d, protocol version %u, at %s", int(getpid()), unsigned(protocol::kVersion),
               path.c_str());

  std::vector<uint8_t> chunk(kReadChunk);
  std::vector<pollfd> fds;
  std::vector<Connection*> polled;
  while (!stopRequested && !terminated) {
    if (acceptPaused && std::chrono::steady_clock::now() >= acceptPausedUntil) acceptPaused = false;
    fds.assign(1, pollfd{acceptPaused ? -1 : listenFd, POLLIN, 0});
    polled.clear();
    for (Connection& c : connections) {
      fds.push_back(pollfd{c.fd, short(c.out.empty() ? POLLIN : POLLOUT), 0});
      polled.push_back(&c);
    }
    // The loop wakes for the next transaction to expire, to try the listener again, and
    // otherwise only for work.
    int expiryMs = engine::MillisecondsToNextExpiry();
    if (acceptPaused) {
      const int pauseMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  acceptPausedUntil - std::chrono::steady_clock::now())
                                  .count()) + 1;
      expiryMs = expiryMs < 0 ? std::max(pauseMs, 0) : std::min(expiryMs, std::max(pauseMs, 0));
    }
    timespec expiry{expiryMs / 1000, long(expiryMs % 1000) * 1000000};
    const int ready = ppoll(fds.data(), fds.size(), expiryMs < 0 ? nullptr : &expiry, &waitMask);
    engine::ExpireIdle();
    if (ready <= 0) continue;
    for (size_t i = 0; i < polled.size(); ++i) {
      Connection& c = *polled[i];
      const short events = fds[i + 1].revents;
      if (events == 0 || stopRequested) continue;
      if (!c.out.empty()) {
        if (!Flush(c)) c.dead = true;
        if (c.out.empty()) {
          if (c.closeAfterFlush) c.dead = true;
          else ProcessInput(c);  // requests that arrived while the answer waited
        }
        continue;
      }
      if (events & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(c.fd, chunk.data(), chunk.size());
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
          c.dead = true;
          continue;
        }
        if (n > 0) {
          c.in.insert(c.in.end(), chunk.begin(), chunk.begin() + n);
          ProcessInput(c);
        }
      }
    }
    if (fds[0].revents & POLLIN) Accept(listenFd);
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->dead) {
        Drop(*it);
        it = connections.erase(it);
        acceptPaused = false;  // a descriptor is free again
      } else {
        ++it;
      }
    }
  }

  if (stopRequested) {
    rmlog::Write("stop requested");
    for (Connection& c : connections) FlushBeforeStop(c);
  } else {
    rmlog::Write("terminated by signal");
  }
  for (Connection& c : connections) Drop(c);
  connections.clear();
  engine::CloseAll();
  close(listenFd);
  // A socket handed over by socket activation stays: it belongs to whoever made it.
  struct stat now {};
  if (options.removeSocket && haveOurs && lstat(path.c_str(), &now) == 0 && SameFile(ours, now)) {
    unlink(path.c_str());
  }
  ReleaseLock();
  rmlog::Write("stopped");
}

}  // namespace server
