// The engine's files as the call meets them: who may read what the server makes, files
// that are read-only, damaged or badly named, and a sweep of random damage.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall.h"
#include "storage/rmcall_testing.h"

namespace {

using rmcall::CallRecordManager;
using rmcall::PositionBlock;
using rmcalltest::Record;

constexpr uid_t kOtherUid = 65534;
const std::string kBin = EXAMPREP_BIN_DIR;

class EngineTest : public rmcalltest::ServerTest {
 protected:
  // A closed file holding records 1 to count (count = key).
  void MakeClosedFile(const std::string& path, int count) {
    ASSERT_EQ(rmcalltest::Create(path), 0);
    PositionBlock pos{};
    ASSERT_EQ(rmcalltest::Open(path, pos), 0);
    for (int16_t k = 1; k <= count; ++k) ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(k, k)), 0);
    ASSERT_EQ(rmcalltest::Close(pos), 0);
  }
};

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST_F(EngineTest, WhatTheServerMakesIsReadableByItsOwnerOnly) {
  umask(022);
  const std::string file = Path("Missed.000");
  ASSERT_EQ(rmcalltest::Create(file), 0);
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(file, pos), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(1, 1)), 0);
  ASSERT_TRUE(Exists(file + "-wal"));
  for (const std::string& path : {file, file + "-wal", recmgrtest::SocketPath(), recmgrtest::SocketPath() + ".lock"}) {
    EXPECT_EQ(ModeOf(path), 0600u) << path;
  }
}

TEST_F(EngineTest, AFileNobodyMayWriteIsOpenedForReading) {
  const std::string file = Path("Question.000");
  MakeClosedFile(file, 3);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(file, pos), 0);
  std::vector<uint8_t> record;
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, 2, &record), 0);
  EXPECT_EQ(record, Record(2, 2));
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetNext, pos, 0, &record), 0);
  EXPECT_EQ(record, Record(3, 3));
  EXPECT_EQ(rmcalltest::Write(rmcall::kUpdate, pos, Record(3, 30)), 46);
  EXPECT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(4, 4)), 46);
  EXPECT_FALSE(Exists(file + "-shm"));
  EXPECT_EQ(rmcalltest::Close(pos), 0);
  EXPECT_EQ(rmcalltest::Create(file), 46);  // nor is it replaced by an empty one
  EXPECT_EQ(ModeOf(file), 0444u);
}

// A bank in a directory its user may not write: the server runs as that user, and the
// file opens for reading though SQLite could make no log or index beside it.
TEST_F(EngineTest, AFileInADirectoryItsUserMayNotWriteIsOpenedForReading) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another uid";
  std::string output;
  const std::string asOther = "setpriv --reuid=" + std::to_string(kOtherUid) + " --regid=" +
                              std::to_string(kOtherUid) + " --clear-groups ";
  if (recmgrtest::RunCommand(asOther + "test -x " + kBin + "/recmgr", &output) != 0) {
    GTEST_SKIP() << "the recmgr binary is not reachable by uid " << kOtherUid;
  }
  const std::string dir = Path("shared");
  const std::string file = dir + "/Question.000";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  MakeClosedFile(file, 3);
  const std::string socket = Path("other.sock");
  ASSERT_EQ(chmod(recmgrtest::Directory().c_str(), 0777), 0);
  ASSERT_EQ(chown(file.c_str(), kOtherUid, kOtherUid), 0);
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);

  const pid_t server = fork();
  if (server == 0) {
    execl("/bin/sh", "sh", "-c",
          ("RECMGR_SOCKET=" + socket + " exec " + asOther + kBin + "/recmgr run 2>/dev/null").c_str(),
          nullptr);
    _exit(127);
  }
  const pid_t client = fork();
  if (client == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
        setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
      _exit(99);
    }
    rmcalltest::ResetCallState();
    setenv("RECMGR_SOCKET", socket.c_str(), 1);
    PositionBlock pos{};
    int16_t status = rmcall::kStatusInactive;
    for (int tries = 0; tries < 400 && status == rmcall::kStatusInactive; ++tries) {
      status = rmcalltest::Open(file, pos);
      if (status == rmcall::kStatusInactive) usleep(10000);
    }
    if (status != 0) _exit(10 + status % 100);
    std::vector<uint8_t> record;
    if (rmcalltest::Read(rmcall::kGetEqual, pos, 3, &record) != 0 || record != Record(3, 3)) _exit(2);
    if (rmcalltest::Write(rmcall::kInsert, pos, Record(4, 4)) != 46) _exit(3);
    uint16_t length = 0;
    PositionBlock none{};
    CallRecordManager(rmcall::kStop, none, {}, length, {}, 0);
    _exit(0);
  }
  int status = 0;
  waitpid(client, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + n: the open answered n";
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  chmod(dir.c_str(), 0755);
}

TEST_F(EngineTest, NamesLongerThanTheSystemAllowsAnswer11) {
  const std::string longPart(300, 'n');
  const struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"a part longer than a file name may be", Path(longPart)},
      {"a part longer than that in a missing directory", Path(longPart + "/Missed.000")},
      {"a whole name longer than a path may be", Path(std::string(5000, 'p'))},
  };
  for (const auto& c : cases) {
    PositionBlock pos{};
    EXPECT_EQ(rmcalltest::Open(c.name, pos), 11) << c.what;
    EXPECT_EQ(rmcalltest::Create(c.name), 11) << c.what;
  }
}

// A create whose new file cannot be built whole (the server may write no file past 2 KiB,
// as when the disk fills up while it builds one) answers 25 and leaves what stood at the
// name as it was, with nothing beside it.
TEST_F(EngineTest, ACreateCutShortLeavesWhatStoodAtTheName) {
  const std::string file = Path("Question.000");
  MakeClosedFile(file, 600);
  recmgrtest::KillServer();
  rlimit unlimited{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  rlimit small = unlimited;
  small.rlim_cur = 2048;
  // The server inherits both: a write past the limit fails instead of ending it.
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const recmgr::Status restarted = recmgrtest::RestartServer();
  setrlimit(RLIMIT_FSIZE, &unlimited);
  signal(SIGXFSZ, handler);
  ASSERT_TRUE(restarted.ok()) << restarted.message();

  const std::string missing = Path("Missed.000");
  EXPECT_EQ(rmcalltest::Create(file), 25);
  EXPECT_EQ(rmcalltest::Create(missing), 25);
  EXPECT_FALSE(Exists(missing));
  for (const std::string& path : {file, missing}) {
    for (const char* beside : {".recmgr-new", ".recmgr-new-journal", ".recmgr-new-wal", "-wal"}) {
      EXPECT_FALSE(Exists(path + beside)) << path + beside;
    }
  }
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(file, pos), 0);
  for (int16_t k = 1; k <= 600; ++k) {
    std::vector<uint8_t> record;
    ASSERT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, k, &record), 0) << k;
    ASSERT_EQ(record, Record(k, k)) << k;
  }
}

// Bytes of a file overwritten at random places.
void Damage(const std::string& path, std::mt19937& random, int bytes, off_t from) {
  const int fd = open(path.c_str(), O_RDWR);
  struct stat st {};
  fstat(fd, &st);
  for (int i = 0; i < bytes; ++i) {
    const off_t at = std::uniform_int_distribution<off_t>(from, st.st_size - 1)(random);
    const uint8_t value = uint8_t(random());
    (void)!pwrite(fd, &value, 1, at);
  }
  close(fd);
}

void Copy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(EngineTest, ADamagedFileIsRefusedAtOpenWith2) {
  const std::string pristine = Path("pristine");
  MakeClosedFile(pristine, 600);
  const std::string file = Path("damaged");
  Copy(pristine, file);
  // The pages after the first (the records) filled with junk; the header stays ours.
  const int fd = open(file.c_str(), O_RDWR);
  const std::vector<uint8_t> junk(8192, 0xA5);
  ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), 4096), ssize_t(junk.size()));
  close(fd);
  PositionBlock pos{};
  EXPECT_EQ(rmcalltest::Open(file, pos), 2);
  EXPECT_NE(recmgrtest::ServerLog().find("damaged"), std::string::npos);
  EXPECT_EQ(rmcalltest::Open(pristine, pos), 0);
}

// Random damage, many times: the server answers every request and stays up, and whatever
// the file holds a walk by get-next only goes forward and ends, as does one back by
// get-less-or-equal.
TEST_F(EngineTest, DamageSweepNeverCrashesLoopsOrWalksBack) {
  constexpr int kRounds = 120;
  constexpr int kRecords = 150;
  const std::string pristine = Path("pristine");
  MakeClosedFile(pristine, kRecords);
  std::mt19937 random(20240602);
  int refused = 0, opened = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string file = Path("damaged" + std::to_string(round));
    Copy(pristine, file);
    Damage(file, random, 1 + round % 8, round % 3 == 0 ? 0 : 100);
    PositionBlock pos{};
    const int16_t status = rmcalltest::Open(file, pos);
    if (status != 0) {
      EXPECT_TRUE(status == 2 || status == 30) << status;
      ++refused;
      continue;
    }
    ++opened;
    std::vector<uint8_t> record(4);
    std::vector<uint8_t> key = rmcalltest::Key16(-32768);
    uint16_t length = 4;
    int steps = 0;
    int32_t last = -32769;
    int16_t operation = rmcall::kGetGreaterOrEqual;
    for (; steps <= kRecords; ++steps) {
      length = 4;
      if (CallRecordManager(operation, pos, record, length, key, 0) != 0) break;
      const int16_t found = int16_t(protocol::LoadU16(key.data()));
      ASSERT_GT(found, last) << "round " << round;
      last = found;
      operation = rmcall::kGetNext;
    }
    EXPECT_LE(steps, kRecords) << "round " << round;
    key = rmcalltest::Key16(32767);
    last = 32768;
    for (steps = 0; steps <= kRecords; ++steps) {
      length = 4;
      if (CallRecordManager(rmcall::kGetLessOrEqual, pos, record, length, key, 0) != 0) break;
      const int16_t found = int16_t(protocol::LoadU16(key.data()));
      ASSERT_LT(found, last) << "round " << round;
      last = found;
      if (found == -32768) break;
      key = rmcalltest::Key16(int16_t(found - 1));
    }
    EXPECT_LE(steps, kRecords) << "round " << round;
    rmcalltest::Close(pos);
    unlink(file.c_str());
  }
  ASSERT_TRUE(recmgrtest::ServerAnswers());
  std::printf("damaged files refused: %d, opened and walked: %d\n", refused, opened);
}

}  // namespace

// Whether the server holds a descriptor of the file: it keeps a file open for a while
// after its last close when nothing was written through it.
bool ServerHolds(const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(recmgrtest::ServerPid()) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// Opens, reads and closes a file: what a session that only reads does.
void ReadAndClose(const std::string& path) {
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(path, pos), 0) << path;
  ASSERT_EQ(rmcalltest::Read(rmcall::kGetGreaterOrEqual, pos, 1), 0) << path;
  ASSERT_EQ(rmcalltest::Close(pos), 0) << path;
}

// A file read and closed, then changed on disk before it is opened again. The server has
// kept it open since the close (true), or only remembers that it passed the check at
// its open (false); either way what stands at the name now is what opens, and it is
// checked again unless it is exactly the file that was left.
class ReopenTest : public EngineTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::vector<std::string> ServerArgs() override {
    return GetParam() ? std::vector<std::string>{} : std::vector<std::string>{"--test-linger-ms", "0"};
  }
};

INSTANTIATE_TEST_SUITE_P(KeptOpenOrClosed, ReopenTest, ::testing::Bool());

// Junk over the last page, which holds records only: the file still opens as ours, and
// only the check finds the damage.
void Junk(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR);
  struct stat st {};
  fstat(fd, &st);
  const std::vector<uint8_t> junk(4096, 0xA5);
  ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), st.st_size - off_t(junk.size())), ssize_t(junk.size()));
  close(fd);
}

TEST_P(ReopenTest, WhatStandsAtTheNameNowIsWhatOpens) {
  const std::string other = Path("other");
  MakeClosedFile(other, 5);
  PositionBlock otherPos{};
  ASSERT_EQ(rmcalltest::Open(other, otherPos), 0);
  ASSERT_EQ(rmcalltest::Read(rmcall::kGetEqual, otherPos, 5), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kUpdate, otherPos, Record(5, 55)), 0);
  ASSERT_EQ(rmcalltest::Close(otherPos), 0);
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    int16_t open;        // what the open answers
    int16_t count;       // then the record 5 holds this count (0: not looked at)
    int16_t insert;      // and an insert of record 9999 answers this
  } cases[] = {
      {"unchanged", [](const std::string&) {}, 0, 5, 0},
      {"damaged in place", Junk, 2, 0, 0},
      {"damaged, its times put back",
       [](const std::string& path) {
         struct stat st {};
         stat(path.c_str(), &st);
         Junk(path);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         utimensat(AT_FDCWD, path.c_str(), times, 0);
       },
       2, 0, 0},
      {"replaced by a damaged copy",
       [](const std::string& path) {
         Copy(path, path + ".copy");
         Junk(path + ".copy");
         rename((path + ".copy").c_str(), path.c_str());
       },
       2, 0, 0},
      {"replaced by another file",
       [&](const std::string& path) {
         Copy(other, path + ".copy");
         rename((path + ".copy").c_str(), path.c_str());
       },
       0, 55, 0},
      {"replaced by a file read and closed",
       [&](const std::string& path) {
         Copy(other, path + ".copy");
         ReadAndClose(path + ".copy");
         rename((path + ".copy").c_str(), path.c_str());
       },
       0, 55, 0},
      {"made read-only", [](const std::string& path) { chmod(path.c_str(), 0444); }, 0, 5, 46},
  };
  const std::string pristine = Path("pristine");
  MakeClosedFile(pristine, 600);
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = Path("file" + std::to_string(n++));
    Copy(pristine, file);
    ReadAndClose(file);
    EXPECT_FALSE(Exists(file + "-wal")) << c.what;  // nothing is left beside a closed file
    c.change(file);
    PositionBlock pos{};
    ASSERT_EQ(rmcalltest::Open(file, pos), c.open) << c.what;
    if (c.open != 0) continue;
    std::vector<uint8_t> record;
    EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, 5, &record), 0) << c.what;
    EXPECT_EQ(record, Record(5, c.count)) << c.what;
    EXPECT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(9999, 1)), c.insert) << c.what;
    EXPECT_EQ(rmcalltest::Close(pos), 0) << c.what;
  }
}

// A file kept open after its close and taken up again writes as any other: inserts on
// their own and inside a transaction survive the server's death.
TEST_F(EngineTest, AFileKeptOpenAfterItsCloseIsWrittenDurably) {
  const std::string file = Path("Missed.000");
  MakeClosedFile(file, 3);
  ReadAndClose(file);
  EXPECT_TRUE(ServerHolds(file));
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(file, pos), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(4, 4)), 0);
  ASSERT_EQ(rmcalltest::Close(pos), 0);
  ReadAndClose(file);
  ASSERT_EQ(rmcalltest::Open(file, pos), 0);
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kBeginTransaction), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(5, 5)), 0);
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kEndTransaction), 0);
  recmgrtest::KillServer();
  ASSERT_TRUE(recmgrtest::RestartServer().ok()) << recmgrtest::ServerLog();
  for (int16_t k = 1; k <= 5; ++k) {
    std::vector<uint8_t> record;
    EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, k, &record), 0) << k;
    EXPECT_EQ(record, Record(k, k)) << k;
  }
}

// A file kept open after its close, taken up again and then replaced (a bank renamed
// over it): the handle reads the file it opened, a write through it answers 2 and goes
// nowhere, and the next open finds the file that stands at the name now, untouched.
TEST_F(EngineTest, AFileReplacedWhileTakenUpAgainIsNotWrittenThrough) {
  const std::string file = Path("Missed.000");
  const std::string other = Path("other");
  MakeClosedFile(file, 3);
  MakeClosedFile(other, 5);
  ReadAndClose(file);
  ASSERT_TRUE(ServerHolds(file));
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(file, pos), 0);
  ASSERT_EQ(rename(other.c_str(), file.c_str()), 0);
  std::vector<uint8_t> record;
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, 3, &record), 0);
  EXPECT_EQ(record, Record(3, 3));
  EXPECT_EQ(rmcalltest::Write(rmcall::kUpdate, pos, Record(3, 30)), 2);
  EXPECT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(9, 9)), 2);
  EXPECT_NE(recmgrtest::ServerLog().find("replaced while open"), std::string::npos);
  ASSERT_EQ(rmcalltest::Close(pos), 0);
  ASSERT_EQ(rmcalltest::Open(file, pos), 0);
  for (int16_t k = 1; k <= 5; ++k) {
    EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, k, &record), 0) << k;
    EXPECT_EQ(record, Record(k, k)) << k;
  }
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, 9), 4);
}

class LingerTest : public EngineTest {
 protected:
  std::vector<std::string> ServerArgs() override { return {"--test-linger-ms", "100"}; }
};

TEST_F(LingerTest, AFileKeptOpenAfterItsCloseIsClosedInTime) {
  const std::string file = Path("Question.000");
  MakeClosedFile(file, 3);
  ReadAndClose(file);
  bool held = true;
  for (int wait = 0; wait < 500 && held; ++wait) {
    held = ServerHolds(file);
    if (held) usleep(10000);
  }
  EXPECT_FALSE(held);
  ReadAndClose(file);  // and opens again as ever
}
