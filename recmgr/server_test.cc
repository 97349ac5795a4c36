// The server as its clients meet it: malformed frames, the access check by uid, where it
// listens and what it does with a socket file that is already there.
#include "recmgr/server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "recmgr/channel.h"
#include "recmgr/protocol.h"
#include "recmgr/testing.h"

namespace {

using recmgrtest::RunCommand;

constexpr uid_t kOtherUid = 65534;
const std::string kBin = EXAMPREP_BIN_DIR;

// A harmless request: get-equal on a block that names no file (answers 3).
std::vector<uint8_t> GoodFrame() {
  protocol::Request request;
  request.operation = protocol::kOpGetEqual;
  request.dataLength = 4;
  request.key = {1, 0};
  return protocol::EncodeRequest(request);
}

int Connected() {
  int fd = -1;
  channel::Peer peer;
  EXPECT_EQ(channel::Connect(recmgrtest::SocketPath(), 5000, &fd, &peer),
            channel::ConnectResult::kConnected);
  return fd;
}

// Reads what the server sends until it closes or waitMs pass with nothing new.
struct Received {
  int answers = 0;
  bool closed = false;
};

Received Drain(int fd, int waitMs) {
  Received received;
  std::vector<uint8_t> bytes;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) break;
    uint8_t chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      received.closed = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  std::span<const uint8_t> rest(bytes);
  std::span<const uint8_t> payload;
  size_t length = 0;
  protocol::Answer answer;
  while (protocol::SplitFrame(rest, &payload, &length) == protocol::FrameResult::kFrame) {
    if (protocol::DecodeAnswer(payload, &answer)) ++received.answers;
    rest = rest.subspan(length);
  }
  return received;
}

// A client is served as usual on this connection.
void ExpectServedOn(int fd) {
  protocol::Request request;
  request.operation = protocol::kOpGetEqual;
  request.key = {1, 0};
  protocol::Answer answer;
  EXPECT_TRUE(channel::Exchange(fd, request, &answer));
  EXPECT_EQ(answer.status, protocol::kStatusNoOpen);
}

// Another client is served as usual.
void ExpectServed() {
  const int fd = Connected();
  ExpectServedOn(fd);
  close(fd);
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(recmgrtest::StartServer().ok()) << recmgrtest::ServerLog(); }
  void TearDown() override { recmgrtest::StopServer(); }
};

TEST_F(ServerTest, MalformedFramesCloseTheirConnectionAndNobodyElseNotices) {
  auto patched = [](size_t at, uint8_t value) {
    std::vector<uint8_t> frame = GoodFrame();
    frame[protocol::kFrameHeaderSize + at] = value;
    return frame;
  };
  auto withLength = [](uint32_t length) {
    std::vector<uint8_t> frame(4);
    protocol::StoreU32(frame.data(), length);
    frame.resize(64, 0x02);
    return frame;
  };
  std::vector<uint8_t> garbageAfter = GoodFrame();
  for (uint8_t b : {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02}) garbageAfter.push_back(b);
  std::vector<uint8_t> twoGood = GoodFrame();
  const std::vector<uint8_t> good = GoodFrame();
  twoGood.insert(twoGood.end(), good.begin(), good.end());
  std::vector<uint8_t> truncated = GoodFrame();
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> countsOff = GoodFrame();
  countsOff[protocol::kFrameHeaderSize + 142] += 1;  // one more key byte than present

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool hangUp;  // the client closes its side after sending
    int answers;
    bool closed;
  } cases[] = {
      {"zero length", withLength(0), false, 0, true},
      {"length above the maximum", withLength(protocol::kMaxFrameLength + 1), false, 0, true},
      {"length 4 GiB", withLength(0xFFFFFFFF), false, 0, true},
      {"unknown frame type", patched(0, 0x7F), false, 0, true},
      {"a greeting from the client", protocol::EncodeGreeting({}), false, 0, true},
      {"wrong interface id", patched(135, 0x00), false, 0, true},
      {"key buffer length not 255", patched(133, 16), false, 0, true},
      {"unknown mode", patched(137, 7), false, 0, true},
      {"single-user with a process id", patched(138, 9), false, 0, true},
      {"counts that do not add up", countsOff, false, 0, true},
      {"truncated frame, then hang-up", truncated, true, 0, true},
      {"garbage after a good frame", garbageAfter, false, 1, true},
      {"two good frames at once", twoGood, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = Connected();
    ASSERT_TRUE(channel::WriteAll(fd, c.bytes));
    if (c.hangUp) shutdown(fd, SHUT_WR);
    const Received received = Drain(fd, c.closed ? 5000 : 200);
    EXPECT_EQ(received.answers, c.answers);
    EXPECT_EQ(received.closed, c.closed);
    close(fd);
    ExpectServed();
  }
  EXPECT_NE(recmgrtest::ServerLog().find("malformed"), std::string::npos);
}

TEST_F(ServerTest, AStalledPartialFrameHoldsUpNobody) {
  const std::vector<uint8_t> frame = GoodFrame();
  const int stalled = Connected();
  ASSERT_TRUE(channel::WriteAll(stalled, std::span(frame).first(20)));
  ExpectServed();
  ExpectServed();
  // A client that never reads its answers holds up nobody either.
  const int deaf = Connected();
  std::vector<uint8_t> many;
  for (int i = 0; i < 2000; ++i) many.insert(many.end(), frame.begin(), frame.end());
  ASSERT_EQ(send(deaf, many.data(), many.size(), MSG_DONTWAIT) > 0, true);
  ExpectServed();
  // The stalled one is answered when the rest of its frame arrives.
  ASSERT_TRUE(channel::WriteAll(stalled, std::span(frame).subspan(20)));
  const Received received = Drain(stalled, 300);
  EXPECT_EQ(received.answers, 1);
  EXPECT_FALSE(received.closed);
  close(stalled);
  close(deaf);
}

// A process of another user, even with the socket file open to it, is refused with 46.
TEST_F(ServerTest, AClientOfAnotherUidIsRefusedWith46) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another uid";
  struct stat st {};
  ASSERT_EQ(stat(recmgrtest::SocketPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Open the way to the socket, so that it is the server's check that refuses.
  ASSERT_EQ(chmod(recmgrtest::Directory().c_str(), 0755), 0);
  ASSERT_EQ(chmod(recmgrtest::SocketPath().c_str(), 0666), 0);
  std::string output;
  const std::string asOther = "setpriv --reuid=" + std::to_string(kOtherUid) + " --regid=" +
                              std::to_string(kOtherUid) + " --clear-groups ";
  // recmgr status reports what the first frame said: a refusal is status 46. The build
  // tree may be closed to that uid; then only the forked client below runs.
  if (RunCommand(asOther + "test -x " + kBin + "/recmgr", &output) == 0) {
    EXPECT_EQ(RunCommand("RECMGR_SOCKET=" + recmgrtest::SocketPath() + " " + asOther + kBin +
                             "/recmgr status",
                         &output),
              0);
    EXPECT_NE(output.find("refuses this user"), std::string::npos) << output;
  } else {
    std::printf("recmgr binary not reachable by uid %u: setpriv half skipped\n", unsigned(kOtherUid));
  }

  // The same from a process of ours that switched uid, with the raw first frame.
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
        setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
      _exit(2);
    }
    int fd = -1;
    channel::Peer peer;
    _exit(channel::Connect(recmgrtest::SocketPath(), 5000, &fd, &peer) ==
                  channel::ConnectResult::kRefused
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(recmgrtest::ServerLog().find("refused a client of uid 65534"), std::string::npos);
  ExpectServed();
}

TEST_F(ServerTest, ASecondServerOnALiveSocketIsRefusedAndOtherFilesAreNotReplaced) {
  std::string output;
  const std::string env = "RECMGR_SOCKET=" + recmgrtest::SocketPath() + " ";
  EXPECT_EQ(RunCommand(env + kBin + "/recmgr start", &output), 1);
  EXPECT_NE(output.find("runs already"), std::string::npos) << output;
  ExpectServed();

  const std::string plain = recmgrtest::Directory() + "/plain";
  std::ofstream(plain) << "keep me";
  EXPECT_EQ(RunCommand("RECMGR_SOCKET=" + plain + " " + kBin + "/recmgr run", &output), 1);
  EXPECT_NE(output.find("not a socket"), std::string::npos) << output;
  std::ifstream in(plain);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
}

// A server too slow to greet, here one that is stopped, still holds its place: a second
// server neither takes its socket nor starts beside it.
TEST_F(ServerTest, AStoppedServerIsNeverReplaced) {
  struct stat before {};
  ASSERT_EQ(lstat(recmgrtest::SocketPath().c_str(), &before), 0);
  kill(recmgrtest::ServerPid(), SIGSTOP);
  std::string output;
  const int exitCode = RunCommand("RECMGR_SOCKET=" + recmgrtest::SocketPath() + " " + kBin + "/recmgr run", &output);
  kill(recmgrtest::ServerPid(), SIGCONT);
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(output.find("runs already"), std::string::npos) << output;
  struct stat after {};
  ASSERT_EQ(lstat(recmgrtest::SocketPath().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  ExpectServed();
}

// CPU time the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

int ConnectRaw() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, recmgrtest::SocketPath().c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// With every descriptor in use the server neither spins nor drops anyone: the clients it
// has are served, the new ones wait in the backlog until a descriptor frees.
TEST_F(ServerTest, OutOfDescriptorsTheServerWaitsWithoutSpinning) {
  const pid_t pid = recmgrtest::ServerPid();
  const int served = Connected();
  int inUse = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    (void)entry;
    ++inUse;
  }
  const rlimit limit{rlim_t(inUse), rlim_t(inUse)};
  ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);
  std::vector<int> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(ConnectRaw());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const long ticks = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_LT(CpuTicks(pid) - ticks, 20) << "the server spins";
  ExpectServedOn(served);
  EXPECT_NE(recmgrtest::ServerLog().find("out of descriptors"), std::string::npos);

  // A client goes: the first one waiting is greeted.
  close(served);
  std::vector<uint8_t> payload;
  EXPECT_TRUE(channel::ReadFrame(waiting[0], 5000, &payload));
  protocol::Greeting greeting;
  EXPECT_TRUE(protocol::DecodeGreeting(payload, &greeting));
  for (int fd : waiting) close(fd);
}

TEST(SocketPlaceTest, ARelativeSocketPlaceIsRefused) {
  std::string output;
  for (const char* command : {"run", "status"}) {
    EXPECT_EQ(RunCommand("RECMGR_SOCKET=relative.sock " + kBin + "/recmgr " + command, &output), 1) << command;
    EXPECT_NE(output.find("RECMGR_SOCKET must be an absolute path"), std::string::npos) << output;
  }
  EXPECT_NE(access("relative.sock", F_OK), 0);
}

// The client of version 1 (as recstop was built before version 2), kept here as it
// was: its greeting check took exactly these bytes and this version, and its requests
// are laid out by hand.
namespace v1 {

bool GreetingAccepted(const std::vector<uint8_t>& payload) {
  return payload.size() == 8 && payload[0] == 1 && std::memcmp(&payload[1], "RMGR", 4) == 0 &&
         protocol::LoadU16(&payload[5]) == 1 && (payload[7] & ~1) == 0;
}

std::vector<uint8_t> Request(uint16_t operation, uint16_t processId) {
  std::vector<uint8_t> frame(4 + 144, 0);
  protocol::StoreU32(frame.data(), 144);
  uint8_t* p = frame.data() + 4;
  p[0] = 2;
  protocol::StoreU16(p + 1, operation);
  p[133] = 255;
  protocol::StoreU16(p + 135, 0x6176);
  p[137] = 1;  // multi-user
  protocol::StoreU16(p + 138, processId);
  return frame;
}

}  // namespace v1

TEST_F(ServerTest, AVersionOneClientIsGreetedAndServed) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, recmgrtest::SocketPath().c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<uint8_t> payload;
  ASSERT_TRUE(channel::ReadFrame(fd, 5000, &payload));
  EXPECT_TRUE(v1::GreetingAccepted(payload));

  protocol::Answer answer;
  ASSERT_TRUE(channel::WriteAll(fd, v1::Request(protocol::kOpGetEqual, 0)));
  ASSERT_TRUE(channel::ReadFrame(fd, 5000, &payload));
  ASSERT_TRUE(protocol::DecodeAnswer(payload, &answer));
  EXPECT_EQ(answer.status, protocol::kStatusNoOpen);
  ASSERT_TRUE(channel::WriteAll(fd, v1::Request(protocol::kOpStop, answer.processId)));
  ASSERT_TRUE(channel::ReadFrame(fd, 5000, &payload));
  ASSERT_TRUE(protocol::DecodeAnswer(payload, &answer));
  EXPECT_EQ(answer.status, 0);
  close(fd);
  int status = 0;
  EXPECT_EQ(waitpid(recmgrtest::ServerPid(), &status, 0), recmgrtest::ServerPid());
}

// A server of version 1 knows no hello: it answers 1, and the connection speaks version 1.
TEST(VersionTest, ANewClientSpeaksVersionOneWithAnOldServer) {
  char dir[] = "/tmp/recmgr-v1-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/v1.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  const pid_t server = fork();
  if (server == 0) {
    const int fd = accept(listener, nullptr, nullptr);
    channel::WriteAll(fd, protocol::EncodeGreeting(protocol::Greeting{}));
    std::vector<uint8_t> payload;
    protocol::Answer unknown;
    unknown.status = protocol::kStatusInvalidOperation;
    while (channel::ReadFrame(fd, 5000, &payload)) channel::WriteAll(fd, protocol::EncodeAnswer(unknown));
    _exit(0);
  }
  int fd = -1;
  channel::Peer peer;
  EXPECT_EQ(channel::Connect(path, 5000, &fd, &peer), channel::ConnectResult::kConnected);
  EXPECT_EQ(peer.version, 1);
  EXPECT_TRUE(peer.multiUser);
  close(fd);
  waitpid(server, nullptr, 0);
  close(listener);
  unlink(path.c_str());
  rmdir(dir);

  ASSERT_TRUE(recmgrtest::StartServer().ok());
  EXPECT_EQ(channel::Connect(recmgrtest::SocketPath(), 5000, &fd, &peer), channel::ConnectResult::kConnected);
  EXPECT_EQ(peer.version, protocol::kVersion);
  close(fd);
  recmgrtest::StopServer();
}

TEST_F(ServerTest, StatusSaysWhichServerAnswers) {
  const std::string file = recmgrtest::Directory() + "/Missed.000";
  const int fd = Connected();
  protocol::Request create;
  create.operation = protocol::kOpCreate;
  create.data = recmgrtest::DefinitionBytes({});
  create.dataLength = uint16_t(create.data.size());
  create.key.assign(file.begin(), file.end());
  create.key.push_back(0);
  protocol::Answer answer;
  ASSERT_TRUE(channel::Exchange(fd, create, &answer));
  ASSERT_EQ(answer.status, 0);
  protocol::Request open = create;
  open.operation = protocol::kOpOpen;
  open.data.clear();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(channel::Exchange(fd, open, &answer));
    ASSERT_EQ(answer.status, 0);
  }
  std::string output;
  EXPECT_EQ(RunCommand("RECMGR_SOCKET=" + recmgrtest::SocketPath() + " " + kBin + "/recmgr status", &output), 0);
  const std::string expected = "recmgr: running at " + recmgrtest::SocketPath() + "\npid: " +
                               std::to_string(recmgrtest::ServerPid()) +
                               "\nprotocol version: 2\nuptime: 0:00:0";
  EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
  EXPECT_NE(output.find("\nopen files: 1\n  " + file + " (2 handles)\n"), std::string::npos) << output;
  close(fd);
}

// Where a user's server listens by default: a private directory under /tmp. Run as a
// throw-away uid in a child process, so that no directory of a real user is touched.
TEST(SocketPlaceTest, TheDefaultDirectoryMustBePrivate) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another uid";
  const std::string dir = "/tmp/recmgr-" + std::to_string(kOtherUid);
  auto asOther = [&](bool create) {
    const pid_t child = fork();
    if (child == 0) {
      unsetenv("RECMGR_SOCKET");
      unsetenv("XDG_RUNTIME_DIR");
      if (setgroups(0, nullptr) != 0 || setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
          setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
        _exit(2);
      }
      std::string path;
      const recmgr::Status status = channel::SocketPath(create, &path);
      _exit(status.ok() && path == dir + "/recmgr.sock" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto clear = [&] {
    unlink(dir.c_str());
    rmdir(dir.c_str());
  };
  clear();
  EXPECT_EQ(asOther(false), 1);  // a client does not create it
  EXPECT_EQ(asOther(true), 0);
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, kOtherUid);
  EXPECT_EQ(asOther(false), 0);

  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_EQ(asOther(true), 1);  // open to others
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
  EXPECT_EQ(asOther(true), 1);  // someone else's
  clear();
  ASSERT_EQ(symlink("/tmp", dir.c_str()), 0);
  EXPECT_EQ(asOther(true), 1);  // not a directory of its own
  clear();
}

}  // namespace
