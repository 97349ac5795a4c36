// Socket place, connecting and blocking frame transfer for the record manager's clients.
#include "recmgr/channel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace channel {
namespace {

constexpr const char* kSocketName = "recmgr.sock";

// Clamped at 0 because WriteAll and ReadFrame take a negative time-out as "wait forever"; a
// deadline already passed must not turn into an endless wait. Fractions are cut off, so 0.9 ms
// left gives 0.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return int(std::max<int64_t>(left.count(), 0));
}

// A variable set to nothing counts as unset. The pointer leads into the environment itself, so it
// holds only until that variable is changed.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Waits until fd is readable; false when the time ran out or poll failed.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline, bool forever) {
  for (;;) {
    int timeout = -1;
    if (!forever) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The cast rounds toward zero, so a deadline less than 1 ms past still gives 0 and gets one
      // poll that does not block: bytes already there are taken even when the caller's time is
      // just used up.
      if (left.count() < 0) return false;
      timeout = int(left.count());
    }
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, timeout);
    // A hang-up or socket error also counts as readable here; the read that follows in ReadExact
    // then reports it.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// False may come after some bytes were already taken from the socket. They are not put back, so
// after a failure partway the next read would start in the middle of a frame.
bool ReadExact(int fd, uint8_t* out, size_t count, std::chrono::steady_clock::time_point deadline,
               bool forever) {
  while (count > 0) {
    if (!WaitReadable(fd, deadline, forever)) return false;
    const ssize_t n = read(fd, out, count);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    out += n;
    count -= size_t(n);
  }
  return true;
}

}  // namespace

int AnswerTimeoutMs() {
  const char* text = NonEmptyEnv("RECMGR_TIMEOUT_MS");
  if (text == nullptr) return kDefaultAnswerTimeoutMs;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  // The whole text must be a number from 1 to 3600000: "2500" gives 2500, while "2500ms" stops at
  // the m and gives the default, as do "0" and a value too large for long, which strtol caps far
  // above the limit.
  return *end == '\0' && ms > 0 && ms <= 3600000 ? int(ms) : kDefaultAnswerTimeoutMs;
}

// Takes the first of RECMGR_SOCKET, XDG_RUNTIME_DIR and a per-user directory under /tmp. Only the
// last is created and checked here; *path is written on success alone.
recmgr::Status SocketPath(bool createDirectory, std::string* path) {
  std::string place;
  const char* runtimeDir = NonEmptyEnv("XDG_RUNTIME_DIR");
  if (const char* explicitPath = NonEmptyEnv("RECMGR_SOCKET")) {
    // A relative place would mean another socket for each current directory.
    if (explicitPath[0] != '/') {
      return recmgr::Status::Error(std::string("RECMGR_SOCKET must be an absolute path, not ") +
                                   explicitPath);
    }
    place = explicitPath;
  } else if (runtimeDir != nullptr && runtimeDir[0] == '/') {  // a relative one is ignored
    place = std::string(runtimeDir) + "/" + kSocketName;
  } else {
    const uid_t uid = geteuid();
    const std::string dir = "/tmp/recmgr-" + std::to_string(uid);
    // A directory that already exists is no error at this point, since the checks below judge it
    // whoever made it. Without createDirectory a missing one fails at lstat.
    if (createDirectory && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return recmgr::Status::Error("cannot create " + dir + ": " + std::strerror(errno));
    }
    struct stat st;
    // lstat rather than stat, so a symbolic link is seen as a link and fails the directory test
    // instead of passing for its target.
    if (lstat(dir.c_str(), &st) != 0) {
      return recmgr::Status::Error(dir + ": " + std::strerror(errno));
    }
    // Another user could have made the directory first, to listen in our place.
    if (!S_ISDIR(st.st_mode)) return recmgr::Status::Error(dir + " is not a directory");
    if (st.st_uid != uid) {
      return recmgr::Status::Error(dir + " belongs to uid " + std::to_string(st.st_uid));
    }
    // Any permission bit for group or others refuses the directory: 0700 passes, 0750 leaves 050
    // and fails.
    if ((st.st_mode & 077) != 0) return recmgr::Status::Error(dir + " is open to other users");
    place = dir + "/" + kSocketName;
  }
  // The comparison is >= to keep one byte for the terminating null that Connect relies on.
  if (place.size() >= sizeof(sockaddr_un{}.sun_path)) {
    return recmgr::Status::Error("socket path too long: " + place);
  }
  *path = place;
  return recmgr::Status::Ok();
}

namespace {

// Only sends; the answer is left on the socket for AgreeVersion, so that Connect can read the
// greeting in between.
bool SendHello(int fd, int timeoutMs) {
  protocol::Request hello;
  hello.operation = protocol::kOpHello;
  hello.data = protocol::EncodeHello(protocol::kVersion);
  hello.dataLength = uint16_t(hello.data.size());
  return WriteAll(fd, protocol::EncodeRequest(hello), timeoutMs);
}

// Reads which version a greeted server speaks, from its answer to the hello: *version is
// the lower of ours and its own, 1 when it does not know hello. False when the exchange
// failed.
bool AgreeVersion(int fd, int timeoutMs, uint16_t* version) {
  std::vector<uint8_t> payload;
  protocol::Answer answer;
  if (!ReadFrame(fd, timeoutMs, &payload) || !protocol::DecodeAnswer(payload, &answer) || answer.busy) {
    return false;
  }
  if (answer.status == protocol::kStatusInvalidOperation) {
    *version = protocol::kGreetingVersion;
    return true;
  }
  uint16_t theirs = 0;
  if (answer.status != protocol::kStatusOk || !protocol::DecodeHello(answer.data, &theirs) ||
      theirs < protocol::kGreetingVersion) {
    return false;
  }
  *version = std::min(theirs, protocol::kVersion);
  return true;
}

}  // namespace

// One deadline spans the hello, the greeting and the version answer. On kConnected the caller owns
// *fd; on any other result the socket is closed and *fd is untouched. *peer is replaced whole only
// on success, otherwise at most its uid (kNotTrusted) or version (kIncompatible) is set.
ConnectResult Connect(const std::string& path, int timeoutMs, int* fd, Peer* peer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return ConnectResult::kAbsent;
  std::memcpy(address.sun_path, path.data(), path.size());

  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return ConnectResult::kAbsent;
  int rc;
  do {
    rc = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first because close may overwrite errno.
    const int saved = errno;
    close(s);
    return saved == EACCES || saved == EPERM ? ConnectResult::kDenied : ConnectResult::kAbsent;
  }
  // Whoever listens there must be this user or root before anything is read or sent: a
  // listener of another user could read our requests and forge the answers.
  ucred listener{};
  socklen_t size = sizeof listener;
  if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &listener, &size) != 0 ||
      (listener.uid != geteuid() && listener.uid != 0)) {
    close(s);
    peer->uid = listener.uid;
    return ConnectResult::kNotTrusted;
  }
  // The hello goes before the greeting is read: the server reads it after greeting, and
  // the two come back together, a round trip sooner. A server that refuses us has
  // closed by then, and its refusal is read all the same.
  const bool helloSent = SendHello(s, MillisecondsLeft(deadline));
  std::vector<uint8_t> payload;
  ConnectResult result = ConnectResult::kAbsent;
  protocol::Greeting greeting;
  protocol::Answer refusal;
  Peer agreed;
  if (ReadFrame(s, MillisecondsLeft(deadline), &payload)) {
    if (protocol::DecodeGreeting(payload, &greeting)) {
      agreed.multiUser = greeting.multiUser;
      // The greeting's version must match exactly; newer versions are settled through the hello
      // instead.
      if (greeting.version != protocol::kGreetingVersion) {
        peer->version = greeting.version;
        result = ConnectResult::kIncompatible;
      } else if (helloSent && AgreeVersion(s, MillisecondsLeft(deadline), &agreed.version)) {
        result = ConnectResult::kConnected;
      }
    } else if (protocol::DecodeAnswer(payload, &refusal) &&
               refusal.status == protocol::kStatusAccessDenied) {
      result = ConnectResult::kRefused;
    }
  }
  if (result == ConnectResult::kConnected) {
    *fd = s;
    *peer = agreed;
  } else {
    close(s);
  }
  return result;
}

// A negative timeoutMs waits without limit. MSG_NOSIGNAL makes a closed peer an ordinary false
// instead of a SIGPIPE. False can leave part of the bytes sent.
bool WriteAll(int fd, std::span<const uint8_t> bytes, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  size_t done = 0;
  while (done < bytes.size()) {
    // Never blocks in send: a server that stopped reading must not hold us past the time.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd, POLLOUT, 0};
        const int wait = timeoutMs < 0 ? -1 : MillisecondsLeft(deadline);
        if (timeoutMs >= 0 && wait == 0) return false;
        if (poll(&p, 1, wait) == 0 && timeoutMs >= 0) return false;
        continue;
      }
      return false;
    }
    // send may take less than offered: of 100 bytes it may take 60, and the next round offers the
    // other 40.
    done += size_t(n);
  }
  return true;
}

bool ReadFrame(int fd, int timeoutMs, std::vector<uint8_t>* payload) {
  const bool forever = timeoutMs < 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
  uint8_t header[protocol::kFrameHeaderSize];
  if (!ReadExact(fd, header, sizeof header, deadline, forever)) return false;
  const uint32_t length = protocol::LoadU32(header);
  // Checked before the resize, so a bad header cannot cause a huge allocation.
  if (length == 0 || length > protocol::kMaxFrameLength) return false;
  payload->resize(length);
  return ReadExact(fd, payload->data(), length, deadline, forever);
}

bool Exchange(int fd, const protocol::Request& request, protocol::Answer* answer, bool* timedOut) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs());
  const std::vector<uint8_t> frame = protocol::EncodeRequest(request);
  std::vector<uint8_t> payload;
  const bool done = !frame.empty() && WriteAll(fd, frame, MillisecondsLeft(deadline)) &&
                    ReadFrame(fd, MillisecondsLeft(deadline), &payload) &&
                    protocol::DecodeAnswer(payload, answer);
  // A failure counts as a time-out only if the shared budget is used up; a closed connection or
  // undecodable answer with time left reports false.
  if (timedOut != nullptr) *timedOut = !done && MillisecondsLeft(deadline) == 0;
  return done;
}

// With ReceiveAnswer this is Exchange in two halves, each with a full AnswerTimeoutMs of its own
// rather than a shared one.
bool SendRequest(int fd, const protocol::Request& request) {
  const std::vector<uint8_t> frame = protocol::EncodeRequest(request);
  return !frame.empty() && WriteAll(fd, frame, AnswerTimeoutMs());
}

bool ReceiveAnswer(int fd, protocol::Answer* answer, bool* timedOut) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerTimeoutMs());
  std::vector<uint8_t> payload;
  const bool done = ReadFrame(fd, MillisecondsLeft(deadline), &payload) && protocol::DecodeAnswer(payload, answer);
  if (timedOut != nullptr) *timedOut = !done && MillisecondsLeft(deadline) == 0;
  return done;
}

}  // namespace channel
