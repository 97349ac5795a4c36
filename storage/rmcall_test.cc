// Tests of the record manager call against a real recmgr server: every operation the
// program uses, the statuses it can answer, the call's own rules (buffers, data length,
// multi-user and busy handling, reconnecting) and the status texts.
#include "storage/rmcall.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "recmgr/channel.h"
#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall_testing.h"

namespace {

using rmcall::CallRecordManager;
using rmcall::PositionBlock;

using recmgrtest::Definition;
using recmgrtest::DefinitionBytes;

using rmcalltest::Close;
using rmcalltest::Create;
using rmcalltest::Key16;
using rmcalltest::NameKey;
using rmcalltest::Record;  // a 4-byte record: a 2-byte key and a 2-byte count
using rmcalltest::ResetCallState;
using rmcalltest::Write;

int16_t KeyOf(const std::vector<uint8_t>& bytes) { return int16_t(protocol::LoadU16(bytes.data())); }

// Files and reads with the buffer sizes and key the tests here look at.
class RecordManagerTest : public rmcalltest::ServerTest {
 protected:
  int16_t Open(const std::string& path, PositionBlock& pos, uint16_t length = 4) {
    std::vector<uint8_t> data(length);
    std::vector<uint8_t> key = NameKey(path);
    return CallRecordManager(rmcall::kOpen, pos, data, length, key, 0);
  }

  // A read; *found gets the record's key from the key buffer, *record what came back.
  int16_t Read(int16_t op, PositionBlock& pos, int16_t key, int16_t* found = nullptr,
               std::vector<uint8_t>* record = nullptr, uint16_t capacity = 4) {
    std::vector<uint8_t> data(capacity, 0xEE);
    std::vector<uint8_t> keyBuffer = Key16(key);
    uint16_t length = capacity;
    const int16_t status = CallRecordManager(op, pos, data, length, keyBuffer, 0);
    if (found != nullptr) *found = KeyOf(keyBuffer);
    if (record != nullptr) record->assign(data.begin(), data.begin() + std::min<size_t>(length, capacity));
    return status;
  }

  // A created and opened missed-questions-like file holding these keys (count = key % 100).
  void MakeFile(PositionBlock& pos, std::initializer_list<int16_t> keys) {
    ASSERT_EQ(Create(Path("Missed.000")), 0);
    ASSERT_EQ(Open(Path("Missed.000"), pos), 0);
    for (int16_t k : keys) ASSERT_EQ(Write(rmcall::kInsert, pos, Record(k, int16_t(k % 100))), 0) << k;
  }
};

TEST_F(RecordManagerTest, ReadsFindRecordsInKeyOrderWithNegativeAndPositiveKeys) {
  PositionBlock pos{};
  MakeFile(pos, {3006, -5, 7, -300, 0});
  struct Case {
    int16_t op, key, status, found;
  } cases[] = {
      {rmcall::kGetEqual, 7, 0, 7},
      {rmcall::kGetEqual, -300, 0, -300},
      {rmcall::kGetEqual, 8, 4, 8},
      {rmcall::kGetGreaterOrEqual, 1, 0, 7},
      {rmcall::kGetGreaterOrEqual, -6, 0, -5},
      {rmcall::kGetGreaterOrEqual, 3007, 9, 3007},
      {rmcall::kGetLessOrEqual, 1, 0, 0},
      {rmcall::kGetLessOrEqual, -6, 0, -300},
      {rmcall::kGetLessOrEqual, 32767, 0, 3006},
      {rmcall::kGetLessOrEqual, -301, 9, -301},
  };
  for (const Case& c : cases) {
    int16_t found = 0;
    std::vector<uint8_t> record;
    EXPECT_EQ(Read(c.op, pos, c.key, &found, &record), c.status) << c.op << " " << c.key;
    EXPECT_EQ(found, c.found) << c.op << " " << c.key;
    if (c.status == 0) {
      EXPECT_EQ(record, Record(c.found, int16_t(c.found % 100)));
    }
  }

  // Next walks on from where the last read stood, to the end of the file.
  std::vector<int16_t> walked;
  int16_t found = 0;
  ASSERT_EQ(Read(rmcall::kGetGreaterOrEqual, pos, -32768, &found), 0);
  walked.push_back(found);
  while (Read(rmcall::kGetNext, pos, 0, &found) == 0) walked.push_back(found);
  EXPECT_EQ(walked, (std::vector<int16_t>{-300, -5, 0, 7, 3006}));
  EXPECT_EQ(Read(rmcall::kGetNext, pos, 0), rmcall::kStatusEndOfFile);
  EXPECT_EQ(Close(pos), 0);
}

TEST_F(RecordManagerTest, FailedReadsLeaveTheBufferAndMoveThePositionAsDocumented) {
  PositionBlock pos{};
  MakeFile(pos, {3, 10});
  // Not found: the data buffer keeps what it held.
  std::vector<uint8_t> data(4, 0x55);
  std::vector<uint8_t> key = Key16(4);
  uint16_t length = 4;
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0), 4);
  EXPECT_EQ(data, std::vector<uint8_t>(4, 0x55));
  EXPECT_EQ(length, 4);
  // No position after a failed get-equal; before the first record after a failed
  // less-or-equal, so that next finds the first one.
  EXPECT_EQ(Read(rmcall::kGetNext, pos, 0), 8);
  int16_t found = 0;
  EXPECT_EQ(Read(rmcall::kGetLessOrEqual, pos, 1), 9);
  EXPECT_EQ(Read(rmcall::kGetNext, pos, 0, &found), 0);
  EXPECT_EQ(found, 3);
  // The empty-file and only-a-larger-key cases of the missed pool's "find near".
  PositionBlock empty{};
  ASSERT_EQ(Create(Path("Empty.000")), 0);
  ASSERT_EQ(Open(Path("Empty.000"), empty), 0);
  EXPECT_EQ(Read(rmcall::kGetLessOrEqual, empty, 1), 9);
  EXPECT_EQ(Read(rmcall::kGetGreaterOrEqual, empty, 1), 9);
  EXPECT_EQ(Read(rmcall::kGetNext, empty, 0), 9);
}

TEST_F(RecordManagerTest, FourByteKeyAtAnyPositionInsideTheRecord) {
  Definition definition;
  definition.recordLength = 12;
  definition.keyPosition = 5;
  definition.keyLength = 4;
  definition.fileFlags = 0;
  ASSERT_EQ(Create(Path("wide"), definition), 0);
  PositionBlock pos{};
  ASSERT_EQ(Open(Path("wide"), pos, 12), 0);
  for (int32_t k : {70000, -70000, 1, -1}) {
    std::vector<uint8_t> r(12, uint8_t(k & 0x7f));
    protocol::StoreU32(&r[4], uint32_t(k));
    ASSERT_EQ(Write(rmcall::kInsert, pos, r), 0) << k;
  }
  std::vector<int32_t> walked;
  std::vector<uint8_t> data(12);
  std::vector<uint8_t> key(4);
  protocol::StoreU32(key.data(), uint32_t(INT32_MIN));
  uint16_t length = 12;
  int16_t op = rmcall::kGetGreaterOrEqual;
  while (CallRecordManager(op, pos, data, length, key, 0) == 0) {
    EXPECT_EQ(length, 12);
    EXPECT_EQ(protocol::LoadU32(key.data()), protocol::LoadU32(&data[4]));
    walked.push_back(int32_t(protocol::LoadU32(key.data())));
    op = rmcall::kGetNext;
  }
  EXPECT_EQ(walked, (std::vector<int32_t>{-70000, -1, 1, 70000}));
}

TEST_F(RecordManagerTest, InsertOfAnExistingKeyIsRefusedAndChangesNothing) {
  PositionBlock pos{};
  MakeFile(pos, {42});
  EXPECT_EQ(Write(rmcall::kInsert, pos, Record(42, 99)), 5);
  std::vector<uint8_t> record;
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 42, nullptr, &record), 0);
  EXPECT_EQ(record, Record(42, 42));
}

TEST_F(RecordManagerTest, UpdateNeedsACurrentRecordAndKeepsItsKey) {
  PositionBlock pos{};
  MakeFile(pos, {1, 2});
  ASSERT_EQ(Close(pos), 0);
  ASSERT_EQ(Open(Path("Missed.000"), pos), 0);
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(1, 5)), 8);  // nothing read since the open
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 1), 0);
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(2, 5)), 10);
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(1, 5)), 0);
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(1, 6)), 0);  // still current after an update
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 9), 4);
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(1, 7)), 8);   // a failed read loses it
  std::vector<uint8_t> record;
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 1, nullptr, &record), 0);
  EXPECT_EQ(record, Record(1, 6));
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 2, nullptr, &record), 0);
  EXPECT_EQ(record, Record(2, 2));
}

TEST_F(RecordManagerTest, PositionBlocksThatNameNoOpenFileAnswer3) {
  PositionBlock pos{};
  MakeFile(pos, {1});
  PositionBlock zero{};
  PositionBlock forged = pos;
  forged[9] ^= 0x01;  // the same handle with a guessed nonce
  PositionBlock otherHandle = pos;
  otherHandle[4] ^= 0x02;
  for (PositionBlock* block : {&zero, &forged, &otherHandle}) {
    EXPECT_EQ(Read(rmcall::kGetEqual, *block, 1), 3);
    EXPECT_EQ(Write(rmcall::kInsert, *block, Record(5, 5)), 3);
    EXPECT_EQ(Close(*block), 3);
  }
  PositionBlock stale = pos;
  ASSERT_EQ(Close(pos), 0);
  EXPECT_EQ(Read(rmcall::kGetEqual, stale, 1), 3);
  EXPECT_EQ(Close(stale), 3);

  // A position belongs to the process that opened the file.
  PositionBlock reopened{};
  ASSERT_EQ(Open(Path("Missed.000"), reopened), 0);
  const pid_t child = fork();
  if (child == 0) _exit(Read(rmcall::kGetEqual, reopened, 1));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Read(rmcall::kGetEqual, reopened, 1), 0);
}

TEST_F(RecordManagerTest, FilesThatAreNotOursAreRefusedAndLeftAlone) {
  const std::string text = Path("notes.txt");
  std::ofstream(text) << "not a record manager file, long enough to hold a whole header? "
                         "It needs a hundred bytes at least, so here are some more words.\n";
  const std::string empty = Path("empty");
  std::ofstream(empty).flush();
  const std::string foreign = Path("foreign.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE rec(k INTEGER PRIMARY KEY, v BLOB)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  mkdir(Path("dir").c_str(), 0700);

  for (const std::string& path : {text, empty, foreign, Path("dir")}) {
    struct stat before {};
    stat(path.c_str(), &before);
    PositionBlock pos{};
    EXPECT_EQ(Open(path, pos), 30) << path;
    EXPECT_EQ(Create(path), 30) << path;
    struct stat after {};
    stat(path.c_str(), &after);
    EXPECT_EQ(before.st_size, after.st_size) << path;
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << path;
  }
}

TEST_F(RecordManagerTest, OpenOfAMissingFileAnswers12AndRelativeNamesAreMadeAbsolute) {
  PositionBlock pos{};
  EXPECT_EQ(Open(Path("Question.000"), pos), rmcall::kStatusFileNotFound);
  EXPECT_EQ(Open(Path("no-such-dir/Question.000"), pos), rmcall::kStatusFileNotFound);
  EXPECT_EQ(pos, PositionBlock{});

  // The call resolves a relative name against its own current directory.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(recmgrtest::Directory().c_str()), 0);
  EXPECT_EQ(Create("Question.000"), 0);
  EXPECT_EQ(Open("Question.000", pos), 0);
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(access(Path("Question.000").c_str(), F_OK), 0);

  // The server itself resolves nothing: a relative or empty name is refused.
  int fd = -1;
  channel::Peer peer;
  ASSERT_EQ(channel::Connect(recmgrtest::SocketPath(), 5000, &fd, &peer),
            channel::ConnectResult::kConnected);
  for (const char* name : {"Question.000", "", "./x"}) {
    for (int16_t op : {protocol::kOpOpen, protocol::kOpCreate}) {
      protocol::Request request;
      request.operation = op;
      request.key = NameKey(name);
      if (op == protocol::kOpCreate) {
        request.data = DefinitionBytes(Definition());
        request.dataLength = uint16_t(request.data.size());
      }
      protocol::Answer answer;
      ASSERT_TRUE(channel::Exchange(fd, request, &answer));
      EXPECT_EQ(answer.status, 11) << name << " " << op;
    }
  }
  close(fd);
}

TEST_F(RecordManagerTest, CreateRefusesDefinitionsItDoesNotSupport) {
  struct Case {
    const char* what;
    Definition definition;
    uint16_t length;
    int16_t status;
  };
  auto with = [](auto change) {
    Definition s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"page size", with([](Definition& s) { s.pageSize = 100; }), 32, 24},
      {"page size not a multiple", with([](Definition& s) { s.pageSize = 1000; }), 32, 24},
      {"two keys", with([](Definition& s) { s.keys = 2; }), 32, 26},
      {"no key", with([](Definition& s) { s.keys = 0; }), 32, 26},
      {"record length", with([](Definition& s) { s.recordLength = 0; }), 32, 28},
      {"key length 3", with([](Definition& s) { s.keyLength = 3; }), 32, 29},
      {"key length 8", with([](Definition& s) { s.keyLength = 8; }), 32, 29},
      {"key position 0", with([](Definition& s) { s.keyPosition = 0; }), 32, 27},
      {"key past the record", with([](Definition& s) { s.keyPosition = 4; }), 32, 27},
      {"duplicates", with([](Definition& s) { s.keyFlags = 0x101; }), 32, 49},
      {"modifiable", with([](Definition& s) { s.keyFlags = 0x102; }), 32, 49},
      {"no extended type", with([](Definition& s) { s.keyFlags = 0; }), 32, 49},
      {"string key", with([](Definition& s) { s.keyType = 0; }), 32, 49},
      {"definition cut short", Definition(), 20, 22},
  };
  for (const Case& c : cases) {
    PositionBlock pos{};
    std::vector<uint8_t> data = DefinitionBytes(c.definition);
    uint16_t length = c.length;
    std::vector<uint8_t> key = NameKey(Path("refused"));
    EXPECT_EQ(CallRecordManager(rmcall::kCreate, pos, data, length, key, 0), c.status) << c.what;
    EXPECT_NE(access(Path("refused").c_str(), F_OK), 0) << c.what;
  }
}

TEST_F(RecordManagerTest, CreateOverAnOpenFileAnswers85AndOverAClosedOneEmptiesIt) {
  PositionBlock pos{};
  MakeFile(pos, {1, 2});
  EXPECT_EQ(Create(Path("Missed.000")), 85);
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 2), 0);
  ASSERT_EQ(Close(pos), 0);
  EXPECT_EQ(Create(Path("Missed.000")), 0);
  ASSERT_EQ(Open(Path("Missed.000"), pos), 0);
  EXPECT_EQ(Read(rmcall::kGetGreaterOrEqual, pos, -32768), 9);

  // A client that goes away has its files closed, so they can be replaced. It has a
  // process id of its own.
  const uint16_t parentId = rmcall::ProcessId;
  ASSERT_NE(parentId, 0);
  const pid_t child = fork();
  if (child == 0) {
    PositionBlock own{};
    const bool opened = Open(Path("Missed.000"), own) == 0;
    _exit(opened && rmcall::ProcessId != 0 && rmcall::ProcessId != parentId ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(Close(pos), 0);
  EXPECT_EQ(Create(Path("Missed.000")), 0);
}

// What another process (a second server, a stray sqlite3) meets when it reads the file
// behind the server's back: SQLITE_BUSY while the server keeps its exclusive lock.
int ReadBehindTheServersBack(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM rec", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc & 0xff;
}

TEST_F(RecordManagerTest, AnOpenFileStaysLockedAgainstOtherProcessesWhateverItIsAskedAbout) {
  PositionBlock pos{};
  MakeFile(pos, {1});
  ASSERT_EQ(ReadBehindTheServersBack(Path("Missed.000")), SQLITE_BUSY);
  ASSERT_EQ(link(Path("Missed.000").c_str(), Path("Missed.link").c_str()), 0);

  // Each of these once dropped the lock: the server looked at the file's first bytes
  // through a descriptor of its own, and closing that released SQLite's lock.
  const struct {
    const char* what;
    std::function<int16_t()> request;
    int16_t status;
  } cases[] = {
      {"a second open", [&] { PositionBlock again{}; return Open(Path("Missed.000"), again); }, 0},
      {"a create over it", [&] { return Create(Path("Missed.000")); }, 85},
      {"an open by another name", [&] { PositionBlock linked{}; return Open(Path("Missed.link"), linked); }, 0},
      {"a create by another name", [&] { return Create(Path("Missed.link")); }, 85},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.request(), c.status) << c.what;
    EXPECT_EQ(ReadBehindTheServersBack(Path("Missed.000")), SQLITE_BUSY) << c.what;
  }
  // The other name reaches the same records, not a second database over the same bytes.
  PositionBlock linked{};
  ASSERT_EQ(Open(Path("Missed.link"), linked), 0);
  ASSERT_EQ(Write(rmcall::kInsert, linked, Record(2, 2)), 0);
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 2), 0);
}

TEST_F(RecordManagerTest, DataLengthAndBufferSizesAreKeptTo) {
  Definition definition;
  definition.fileFlags = 1;  // records may be longer than the 4-byte fixed part
  ASSERT_EQ(Create(Path("var"), definition), 0);
  PositionBlock pos{};
  ASSERT_EQ(Open(Path("var"), pos), 0);
  std::vector<uint8_t> longRecord = Record(2, 0);
  longRecord.insert(longRecord.end(), {'a', 'b', 'c', 'd', 'e', 'f'});
  ASSERT_EQ(Write(rmcall::kInsert, pos, Record(1, 0)), 0);
  ASSERT_EQ(Write(rmcall::kInsert, pos, longRecord), 0);
  EXPECT_EQ(Write(rmcall::kInsert, pos, {1, 0, 0}), 22);  // shorter than the record length

  // The data length after a read is the record's length, whatever was offered.
  std::vector<uint8_t> data(100);
  std::vector<uint8_t> key = Key16(2);
  uint16_t length = 100;
  ASSERT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0), 0);
  EXPECT_EQ(length, 10);
  EXPECT_TRUE(std::equal(longRecord.begin(), longRecord.end(), data.begin()));
  key = Key16(1);
  ASSERT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0), 0);
  EXPECT_EQ(length, 4);
  // ... and it is what the next call offers: 4 bytes do not hold the long record.
  key = Key16(2);
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0), 22);

  // A data length larger than the buffer offers only the buffer.
  std::vector<uint8_t> guarded(8, 0xAA);
  length = 1000;
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, std::span(guarded).first(4), length, key, 0), 22);
  EXPECT_EQ(guarded, std::vector<uint8_t>(8, 0xAA));

  // Only as much of the key as the key buffer holds is written back.
  std::vector<uint8_t> keyGuard = {0x11, 0x22, 0x33};
  length = 100;
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 1), 0);
  ASSERT_EQ(CallRecordManager(rmcall::kGetNext, pos, data, length, std::span(keyGuard).first(1), 0), 0);
  EXPECT_EQ(keyGuard, (std::vector<uint8_t>{0x02, 0x22, 0x33}));
  // A read by key with a key buffer shorter than the key.
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, std::span(keyGuard).first(1), 0), 21);

  // A fixed-length file takes records of exactly its length.
  PositionBlock fixed{};
  Definition fixedDefinition;
  fixedDefinition.fileFlags = 0;
  ASSERT_EQ(Create(Path("fixed"), fixedDefinition), 0);
  ASSERT_EQ(Open(Path("fixed"), fixed), 0);
  EXPECT_EQ(Write(rmcall::kInsert, fixed, longRecord), 22);
  EXPECT_EQ(Write(rmcall::kInsert, fixed, Record(1, 1)), 0);
}

TEST_F(RecordManagerTest, OtherOperationsAndKeyNumbersAreRefused) {
  PositionBlock pos{};
  MakeFile(pos, {1});
  std::vector<uint8_t> data(4);
  std::vector<uint8_t> key = Key16(1);
  for (int16_t op : {4, 7, 8, 12, 13, 26, 50, -1, 105}) {
    uint16_t length = 4;
    EXPECT_EQ(CallRecordManager(op, pos, data, length, key, 0), 1) << op;
  }
  uint16_t length = 4;
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 1), 6);
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0x100), 0);  // low byte only
}

// The server restarted between two calls: the call opens the process's files again and
// puts each back on its record, so that the caller's blocks go on, get-next included.
TEST_F(RecordManagerTest, AfterARestartTheFilesAreOpenAgainWhereTheyStood) {
  PositionBlock pos{};
  MakeFile(pos, {1, 2, 3});
  PositionBlock second{};
  ASSERT_EQ(Open(Path("Missed.000"), second), 0);
  const PositionBlock held = pos;
  int16_t found = 0;
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 2, &found), 0);
  for (int restart = 0; restart < 2; ++restart) {
    recmgrtest::KillServer();
    ASSERT_TRUE(recmgrtest::RestartServer().ok());
  }
  EXPECT_EQ(Read(rmcall::kGetNext, pos, 0, &found), 0);
  EXPECT_EQ(found, 3);
  EXPECT_EQ(pos, held);  // the caller's block stays the one its open gave
  EXPECT_EQ(Read(rmcall::kGetNext, second, 0), 8);  // it had no record to stand on
  EXPECT_EQ(Read(rmcall::kGetEqual, second, 1), 0);
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 3), 0);
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(3, 33)), 0);
  EXPECT_EQ(Close(pos), 0);
  EXPECT_EQ(Close(second), 0);

  // With no server at all the call answers 20 and touches nothing.
  recmgrtest::KillServer();
  PositionBlock again{};
  std::vector<uint8_t> data(4, 0x77);
  std::vector<uint8_t> key = Key16(1);
  uint16_t length = 3;
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, again, data, length, key, 0), rmcall::kStatusInactive);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(data, std::vector<uint8_t>(4, 0x77));
  ASSERT_TRUE(recmgrtest::RestartServer().ok());
}

// A read sent ahead is answered when it is sent: the same call gets that answer, even
// after another process changed the record; any other call drops it and gets its own.
TEST_F(RecordManagerTest, AReadSentAheadAnswersTheSameCallAndNoOther) {
  PositionBlock pos{};
  MakeFile(pos, {1, 2, 3});
  std::vector<uint8_t> data(4);
  std::vector<uint8_t> key = Key16(2);
  rmcall::CallAhead(rmcall::kGetEqual, pos, data, 4, key, 0);
  usleep(100000);  // the server has answered it
  const pid_t child = fork();
  if (child == 0) {
    PositionBlock own{};
    const bool changed = Open(Path("Missed.000"), own) == 0 && Read(rmcall::kGetEqual, own, 2) == 0 &&
                         Write(rmcall::kUpdate, own, Record(2, 22)) == 0;
    _exit(changed ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::vector<uint8_t> record;
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 2, nullptr, &record), 0);
  EXPECT_EQ(record, Record(2, 2));
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 2, nullptr, &record), 0);
  EXPECT_EQ(record, Record(2, 22));

  // Another call: the read ahead is dropped, and the position is the call's.
  key = Key16(1);
  rmcall::CallAhead(rmcall::kGetEqual, pos, data, 4, key, 0);
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 3, nullptr, &record), 0);
  EXPECT_EQ(record, Record(3, 3));
  EXPECT_EQ(Read(rmcall::kGetNext, pos, 0), rmcall::kStatusEndOfFile);

  // Nothing that writes goes ahead.
  std::vector<uint8_t> insert = Record(4, 4);
  rmcall::CallAhead(rmcall::kInsert, pos, insert, 4, key, 0);
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 4), 4);

  // A connection that breaks with a read ahead on it: the call connects again.
  key = Key16(3);
  rmcall::CallAhead(rmcall::kGetEqual, pos, data, 4, key, 0);
  recmgrtest::KillServer();
  ASSERT_TRUE(recmgrtest::RestartServer().ok()) << recmgrtest::ServerLog();
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 3, nullptr, &record), 0);
  EXPECT_EQ(record, Record(3, 3));

  // A read sent ahead on a connection the server closed before: the call connects again.
  recmgrtest::KillServer();
  ASSERT_TRUE(recmgrtest::RestartServer().ok()) << recmgrtest::ServerLog();
  key = Key16(1);
  rmcall::CallAhead(rmcall::kGetEqual, pos, data, 4, key, 0);
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 1, nullptr, &record), 0);
  EXPECT_EQ(record, Record(1, 1));
}

// The server restarted between two calls, the second a write, outside a transaction and
// at the start of one: the write goes out once, on a new connection, on the record the
// file stood on, and what was answered 0 is all there after the next restart.
TEST_F(RecordManagerTest, AWriteRightAfterARestartIsMadeOnceAndKept) {
  PositionBlock pos{};
  MakeFile(pos, {1});
  const auto restart = [] {
    recmgrtest::KillServer();
    ASSERT_TRUE(recmgrtest::RestartServer().ok()) << recmgrtest::ServerLog();
  };
  restart();
  EXPECT_EQ(Write(rmcall::kInsert, pos, Record(2, 2)), 0);  // 5 had it gone out twice
  ASSERT_EQ(Read(rmcall::kGetEqual, pos, 1), 0);
  restart();
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(1, 11)), 0);
  restart();
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kBeginTransaction), 0);
  EXPECT_EQ(Write(rmcall::kInsert, pos, Record(3, 3)), 0);
  EXPECT_EQ(Write(rmcall::kUpdate, pos, Record(3, 33)), 0);
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kEndTransaction), 0);
  restart();
  for (const auto& [key, count] : {std::pair<int16_t, int16_t>{1, 11}, {2, 2}, {3, 33}}) {
    std::vector<uint8_t> record;
    EXPECT_EQ(Read(rmcall::kGetEqual, pos, key, nullptr, &record), 0) << key;
    EXPECT_EQ(record, Record(key, count)) << key;
  }
  EXPECT_EQ(Read(rmcall::kGetNext, pos, 0), rmcall::kStatusEndOfFile);
}

TEST_F(RecordManagerTest, ATransactionCutByARestartWritesNothingOnItsOwn) {
  PositionBlock pos{};
  MakeFile(pos, {1});
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kBeginTransaction), 0);
  ASSERT_EQ(Write(rmcall::kInsert, pos, Record(2, 2)), 0);
  recmgrtest::KillServer();
  ASSERT_TRUE(recmgrtest::RestartServer().ok());
  EXPECT_EQ(Write(rmcall::kInsert, pos, Record(3, 3)), rmcall::kStatusTransaction);
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 1), rmcall::kStatusTransaction);
  EXPECT_EQ(rmcalltest::Transaction(rmcall::kEndTransaction), rmcall::kStatusTransaction);
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 2), 4);
  EXPECT_EQ(Read(rmcall::kGetEqual, pos, 3), 4);
  // Abort ends a lost transaction as well, and the file goes on.
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kBeginTransaction), 0);
  recmgrtest::KillServer();
  ASSERT_TRUE(recmgrtest::RestartServer().ok());
  EXPECT_EQ(rmcalltest::Transaction(rmcall::kAbortTransaction), 0);
  EXPECT_EQ(Write(rmcall::kInsert, pos, Record(4, 4)), 0);
}

// A server that stops answering (stopped, wedged): past the answer time the call answers
// 20 with the caller's buffers untouched, and goes on once the server is back.
TEST_F(RecordManagerTest, AServerThatStopsAnsweringAnswers20InTime) {
  PositionBlock pos{};
  MakeFile(pos, {1});
  setenv("RECMGR_TIMEOUT_MS", "300", 1);
  kill(recmgrtest::ServerPid(), SIGSTOP);
  std::vector<uint8_t> data(4, 0x77);
  std::vector<uint8_t> key = Key16(1);
  uint16_t length = 4;
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0), rmcall::kStatusInactive);
  EXPECT_EQ(data, std::vector<uint8_t>(4, 0x77));
  // A new connection waits for its greeting no longer either.
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0), rmcall::kStatusInactive);
  kill(recmgrtest::ServerPid(), SIGCONT);
  unsetenv("RECMGR_TIMEOUT_MS");
  EXPECT_EQ(CallRecordManager(rmcall::kGetEqual, pos, data, length, key, 0), 0);
  EXPECT_EQ(data, Record(1, 1));
}

TEST_F(RecordManagerTest, ADiskThatFillsUpAnswers18AndKeepsEarlierWrites) {
  recmgrtest::StopServer();
  ASSERT_TRUE(recmgrtest::StartServer({"--test-page-limit", "8"}).ok());
  Definition definition;
  definition.recordLength = 1000;
  ASSERT_EQ(Create(Path("full"), definition), 0);
  PositionBlock pos{};
  ASSERT_EQ(Open(Path("full"), pos, 1000), 0);
  int16_t status = 0;
  int16_t written = 0;
  while (written < 100) {
    std::vector<uint8_t> r(1000, uint8_t(written));
    protocol::StoreU16(r.data(), uint16_t(written));
    status = Write(rmcall::kInsert, pos, r);
    if (status != 0) break;
    ++written;
  }
  EXPECT_EQ(status, 18);
  EXPECT_GT(written, 0);
  for (int16_t k = 0; k < written; ++k) EXPECT_EQ(Read(rmcall::kGetEqual, pos, k, nullptr, nullptr, 1000), 0);
}

// No server at all: the fixture is not used.
TEST(RecordManagerAbsentTest, OpenAnswers20AndTouchesNoBuffer) {
  ResetCallState();
  setenv("RECMGR_SOCKET", "/nonexistent/recmgr.sock", 1);
  PositionBlock pos;
  pos.fill(0x5A);
  std::vector<uint8_t> data(16, 0x33);
  std::vector<uint8_t> key = NameKey("Question.000");
  const std::vector<uint8_t> keyBefore = key;
  uint16_t length = 1385;
  EXPECT_EQ(CallRecordManager(rmcall::kOpen, pos, data, length, key, 0), rmcall::kStatusInactive);
  EXPECT_EQ(length, 1385);
  EXPECT_EQ(data, std::vector<uint8_t>(16, 0x33));
  EXPECT_EQ(key, keyBefore);
  PositionBlock expected;
  expected.fill(0x5A);
  EXPECT_EQ(pos, expected);
  EXPECT_FALSE(rmcall::MultiUserChecked);
}

constexpr uid_t kOtherUid = 65534;

// Runs fn in a child process with another uid; its exit code (-1 when it did not exit).
int AsOtherUser(const std::function<int()>& fn) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
        setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
      _exit(99);
    }
    _exit(fn());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A listener of another user where the socket should be: it greets like a server and
// would answer anything. The call must answer 46 and send it nothing.
TEST(RecordManagerTrustTest, AListenerOfAnotherUserIsSentNothingAndTheCallAnswers46) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another uid";
  ResetCallState();
  char dir[] = "/tmp/recmgr-trust-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(chmod(dir, 0777), 0);
  const std::string path = std::string(dir) + "/recmgr.sock";
  int received[2];
  ASSERT_EQ(pipe(received), 0);
  const pid_t impostor = fork();
  if (impostor == 0) {
    AsOtherUser([&] {
      const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, path.c_str());
      if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
      chmod(path.c_str(), 0777);
      listen(listener, 4);
      (void)!write(received[1], "L", 1);
      const int fd = accept(listener, nullptr, nullptr);
      channel::WriteAll(fd, protocol::EncodeGreeting(protocol::Greeting{}));
      uint8_t bytes[4096];
      ssize_t total = 0;
      for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) break;
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0) break;
        total += n;
      }
      const char verdict = total == 0 ? 'N' : 'Y';
      (void)!write(received[1], &verdict, 1);
      return 0;
    });
    _exit(0);
  }
  char listening = 0;
  ASSERT_EQ(read(received[0], &listening, 1), 1);
  ASSERT_EQ(listening, 'L');
  setenv("RECMGR_SOCKET", path.c_str(), 1);
  PositionBlock pos{};
  std::vector<uint8_t> data(4);
  std::vector<uint8_t> key = NameKey("/tmp/Question.000");
  uint16_t length = 4;
  EXPECT_EQ(CallRecordManager(rmcall::kOpen, pos, data, length, key, 0), 46);
  char verdict = 0;
  ASSERT_EQ(read(received[0], &verdict, 1), 1);
  EXPECT_EQ(verdict, 'N') << "the impostor received the request";
  waitpid(impostor, nullptr, 0);
  close(received[0]);
  close(received[1]);
  unlink(path.c_str());
  rmdir(dir);
}

// The server is there, but this user may not reach its socket: 46, not 20.
TEST_F(RecordManagerTest, ASocketThisUserMayNotReachAnswers46) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another uid";
  ASSERT_EQ(chmod(recmgrtest::Directory().c_str(), 0755), 0);  // the socket itself is 0600
  EXPECT_EQ(AsOtherUser([&] {
              ResetCallState();
              PositionBlock pos{};
              return Open(Path("Missed.000"), pos);
            }),
            46);
}

class BusyRecordManagerTest : public RecordManagerTest {
 protected:
  std::vector<std::string> ServerArgs() override { return {"--test-busy-answers", "3"}; }
};

int CountBusyAnswers(const std::string& log) {
  int count = 0;
  for (size_t at = log.find("answered busy"); at != std::string::npos; at = log.find("answered busy", at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(BusyRecordManagerTest, BusyAnswersAreRetriedUntilTheRequestIsServed) {
  ASSERT_EQ(Create(Path("Missed.000")), 0);
  EXPECT_EQ(CountBusyAnswers(recmgrtest::ServerLog()), 3);
  EXPECT_TRUE(rmcall::MultiUserChecked);
  EXPECT_TRUE(rmcall::MultiUser);
  EXPECT_NE(rmcall::ProcessId, 0);
  PositionBlock pos{};
  EXPECT_EQ(Open(Path("Missed.000"), pos), 0);
}

TEST_F(BusyRecordManagerTest, UnderAnOldSystemVersionCallsGoOutSingleUser) {
  rmcall::OsMajorVersion = [] { return 2; };
  ASSERT_EQ(Create(Path("Missed.000")), 0);
  PositionBlock pos{};
  ASSERT_EQ(Open(Path("Missed.000"), pos), 0);
  EXPECT_FALSE(rmcall::MultiUser);
  EXPECT_FALSE(rmcall::MultiUserChecked);
  EXPECT_EQ(rmcall::ProcessId, 0);
  EXPECT_EQ(CountBusyAnswers(recmgrtest::ServerLog()), 0);  // single-user requests are never busy

  // The test is made again at the next call.
  rmcall::OsMajorVersion = [] { return 6; };
  EXPECT_EQ(Write(rmcall::kInsert, pos, Record(1, 1)), 0);
  EXPECT_TRUE(rmcall::MultiUserChecked);
  EXPECT_TRUE(rmcall::MultiUser);
  EXPECT_NE(rmcall::ProcessId, 0);
  EXPECT_EQ(CountBusyAnswers(recmgrtest::ServerLog()), 3);
}

TEST(StatusTextTest, EveryStatusHasAPaddedText) {
  EXPECT_STREQ(rmcall::StatusText(1), "Invalid Operation         ");
  EXPECT_STREQ(rmcall::StatusText(20), "Record Manager Inactive   ");
  EXPECT_STREQ(rmcall::StatusText(30), "Not A Record Manager File ");
  EXPECT_STREQ(rmcall::StatusText(45), "Inconsistant Key Flags    ");
  EXPECT_STREQ(rmcall::StatusText(57), "Expanded Memory Error     ");
  EXPECT_STREQ(rmcall::StatusText(80), "Conflict          ");
  EXPECT_STREQ(rmcall::StatusText(85), "File In Use       ");
  EXPECT_STREQ(rmcall::StatusText(93), "Incomp Lock Type  ");
  for (int status : {0, 58, 79, 94, -1, 1000}) {
    EXPECT_STREQ(rmcall::StatusText(status), "Unknown Status            ") << status;
  }
  for (int status = 1; status <= 57; ++status) EXPECT_EQ(std::strlen(rmcall::StatusText(status)), 26u);
  for (int status = 80; status <= 93; ++status) EXPECT_EQ(std::strlen(rmcall::StatusText(status)), 18u);
}

}  // namespace
