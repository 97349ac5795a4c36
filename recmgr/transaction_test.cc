// Transactions against a real server: what end makes visible and durable, what abort,
// a dropped client and the idle limit throw away, the busy answers other clients get
// meanwhile, and two processes updating the same record at once.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "recmgr/channel.h"
#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall.h"
#include "storage/rmcall_testing.h"

namespace {

using rmcall::PositionBlock;
using rmcalltest::Key16;
using rmcalltest::Record;
using rmcalltest::Transaction;

// A second client on a connection of its own that speaks the protocol directly, so that
// a test sees the busy answers the call would retry.
class RawClient {
 public:
  RawClient() {
    channel::Peer peer;
    EXPECT_EQ(channel::Connect(recmgrtest::SocketPath(), 5000, &fd_, &peer),
              channel::ConnectResult::kConnected);
  }
  ~RawClient() { close(fd_); }

  protocol::Answer Send(int16_t operation, const PositionBlock& pos, std::vector<uint8_t> key,
                        uint8_t mode = protocol::kModeMultiUser) {
    protocol::Request request;
    request.operation = operation;
    request.dataLength = 4;
    request.positionBlock = pos;
    request.key = std::move(key);
    request.mode = mode;
    request.processId = mode == protocol::kModeMultiUser ? processId_ : 0;
    protocol::Answer answer;
    EXPECT_TRUE(channel::Exchange(fd_, request, &answer));
    if (mode == protocol::kModeMultiUser) processId_ = answer.processId;
    return answer;
  }

  PositionBlock Open(const std::string& path) {
    const protocol::Answer answer = Send(protocol::kOpOpen, PositionBlock{}, rmcalltest::NameKey(path));
    EXPECT_EQ(answer.status, 0);
    return answer.positionBlock;
  }

 private:
  int fd_ = -1;
  uint16_t processId_ = 0;
};

class TransactionTest : public rmcalltest::ServerTest {
 protected:
  // A created and opened file holding these records (count = key).
  void MakeFile(const std::string& name, PositionBlock& pos, std::initializer_list<int16_t> keys) {
    ASSERT_EQ(rmcalltest::Create(Path(name)), 0);
    ASSERT_EQ(rmcalltest::Open(Path(name), pos), 0);
    for (int16_t k : keys) ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos, Record(k, k)), 0);
  }

  std::vector<uint8_t> Stored(PositionBlock& pos, int16_t key) {
    std::vector<uint8_t> record;
    if (rmcalltest::Read(rmcall::kGetEqual, pos, key, &record) != 0) return {};
    return record;
  }
};

TEST_F(TransactionTest, EndMakesTheWritesOfEveryFileVisibleAndDurableTogether) {
  PositionBlock a{}, b{};
  MakeFile("A", a, {1});
  MakeFile("B", b, {});
  RawClient other;
  PositionBlock otherA = other.Open(Path("A"));
  PositionBlock otherB = other.Open(Path("B"));

  ASSERT_EQ(Transaction(rmcall::kBeginTransaction), 0);
  // Before the transaction touches a file, the others are served as usual.
  EXPECT_FALSE(other.Send(protocol::kOpGetEqual, otherB, Key16(7)).busy);
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, a, Record(2, 2)), 0);
  ASSERT_EQ(rmcalltest::Read(rmcall::kGetEqual, a, 1), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kUpdate, a, Record(1, 10)), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, b, Record(7, 7)), 0);
  EXPECT_EQ(Stored(a, 2), Record(2, 2));  // its own writes are seen at once

  // The others wait: busy for multi-user requests, 85 for single-user ones; opening is
  // served.
  for (PositionBlock* block : {&otherA, &otherB}) {
    const protocol::Answer multi = other.Send(protocol::kOpGetEqual, *block, Key16(1));
    EXPECT_TRUE(multi.busy);
    const protocol::Answer single =
        other.Send(protocol::kOpGetEqual, *block, Key16(1), protocol::kModeSingleUser);
    EXPECT_FALSE(single.busy);
    EXPECT_EQ(single.status, protocol::kStatusFileInUse);
  }
  EXPECT_EQ(other.Send(protocol::kOpOpen, PositionBlock{}, rmcalltest::NameKey(Path("A"))).status, 0);

  ASSERT_EQ(Transaction(rmcall::kEndTransaction), 0);
  const protocol::Answer seen = other.Send(protocol::kOpGetEqual, otherB, Key16(7));
  EXPECT_FALSE(seen.busy);
  EXPECT_EQ(seen.status, 0);
  EXPECT_EQ(seen.data, Record(7, 7));

  // Durable: a crash right after the answer loses none of it.
  recmgrtest::KillServer();
  ASSERT_TRUE(recmgrtest::RestartServer().ok());
  PositionBlock a2{}, b2{};
  ASSERT_EQ(rmcalltest::Open(Path("A"), a2), 0);
  ASSERT_EQ(rmcalltest::Open(Path("B"), b2), 0);
  EXPECT_EQ(Stored(a2, 1), Record(1, 10));
  EXPECT_EQ(Stored(a2, 2), Record(2, 2));
  EXPECT_EQ(Stored(b2, 7), Record(7, 7));
}

TEST_F(TransactionTest, AbortAndAClientThatDiesInsideThrowTheWritesAway) {
  PositionBlock a{};
  MakeFile("A", a, {1});
  ASSERT_EQ(Transaction(rmcall::kBeginTransaction), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, a, Record(2, 2)), 0);
  ASSERT_EQ(rmcalltest::Read(rmcall::kGetEqual, a, 1), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kUpdate, a, Record(1, 10)), 0);
  ASSERT_EQ(Transaction(rmcall::kAbortTransaction), 0);
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, a, 2), 4);
  EXPECT_EQ(Stored(a, 1), Record(1, 1));

  // A process killed inside its transaction: the parent's reads wait (busy) until the
  // server sees the connection drop, then find nothing of it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    PositionBlock own{};
    const bool done = rmcalltest::Open(Path("A"), own) == 0 &&
                      Transaction(rmcall::kBeginTransaction) == 0 &&
                      rmcalltest::Write(rmcall::kInsert, own, Record(3, 3)) == 0 &&
                      rmcalltest::Read(rmcall::kGetEqual, own, 1) == 0 &&
                      rmcalltest::Write(rmcall::kUpdate, own, Record(1, 30)) == 0;
    (void)!write(ready[1], done ? "y" : "n", 1);
    pause();
    _exit(0);
  }
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  EXPECT_EQ(done, 'y');
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, a, 3), 4);
  EXPECT_EQ(Stored(a, 1), Record(1, 1));
}

TEST_F(TransactionTest, ControlsOutOfPlaceAnswerTheirStatuses) {
  PositionBlock a{};
  MakeFile("A", a, {1});
  const struct {
    const char* what;
    int16_t operation;
    int16_t status;
  } steps[] = {
      {"end outside", rmcall::kEndTransaction, 39},
      {"abort outside", rmcall::kAbortTransaction, 39},
      {"begin", rmcall::kBeginTransaction, 0},
      {"begin inside", rmcall::kBeginTransaction, 37},
      {"a read joins the file", rmcall::kGetEqual, 0},
      {"close of a file inside", rmcall::kClose, 41},
      {"end", rmcall::kEndTransaction, 0},
      {"end again", rmcall::kEndTransaction, 39},
      {"close after it", rmcall::kClose, 0},
  };
  for (const auto& step : steps) {
    int16_t status;
    if (step.operation == rmcall::kGetEqual) {
      status = rmcalltest::Read(step.operation, a, 1);
    } else if (step.operation == rmcall::kClose) {
      status = rmcalltest::Close(a);
    } else {
      status = Transaction(step.operation);
    }
    EXPECT_EQ(status, step.status) << step.what;
  }
}

// Two processes each add one to the same count many times, reading and updating inside
// a transaction: no increment is lost.
TEST_F(TransactionTest, ReadThenUpdateByTwoProcessesAtOnceLosesNothing) {
  constexpr int kRounds = 150;
  PositionBlock a{};
  MakeFile("A", a, {});
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, a, Record(1, 0)), 0);
  pid_t children[2];
  for (pid_t& child : children) {
    child = fork();
    if (child == 0) {
      PositionBlock own{};
      if (rmcalltest::Open(Path("A"), own) != 0) _exit(1);
      for (int i = 0; i < kRounds; ++i) {
        std::vector<uint8_t> record;
        if (Transaction(rmcall::kBeginTransaction) != 0 ||
            rmcalltest::Read(rmcall::kGetEqual, own, 1, &record) != 0) {
          _exit(2);
        }
        const int16_t count = int16_t(protocol::LoadU16(&record[2]));
        if (rmcalltest::Write(rmcall::kUpdate, own, Record(1, int16_t(count + 1))) != 0 ||
            Transaction(rmcall::kEndTransaction) != 0) {
          _exit(3);
        }
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Stored(a, 1), Record(1, 2 * kRounds));
}

class FullDiskTransactionTest : public TransactionTest {
 protected:
  std::vector<std::string> ServerArgs() override { return {"--test-page-limit", "8"}; }
};

// The disk fills up half-way: after the 18, abort leaves the file as it was before.
TEST_F(FullDiskTransactionTest, AbortAfterAFullDiskLeavesNothingOfTheTransaction) {
  recmgrtest::Definition definition;
  definition.recordLength = 1000;
  ASSERT_EQ(rmcalltest::Create(Path("full"), definition), 0);
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(Path("full"), pos), 0);
  auto insert = [&](int16_t key) {
    std::vector<uint8_t> record(1000, uint8_t(key));
    protocol::StoreU16(record.data(), uint16_t(key));
    return rmcalltest::Write(rmcall::kInsert, pos, record);
  };
  ASSERT_EQ(insert(0), 0);
  ASSERT_EQ(Transaction(rmcall::kBeginTransaction), 0);
  int16_t status = 0;
  int16_t key = 1;
  while (status == 0 && key < 100) status = insert(key++);
  EXPECT_EQ(status, 18);
  EXPECT_NE(insert(key), 0);  // nothing of it is written on its own afterwards
  EXPECT_EQ(Transaction(rmcall::kAbortTransaction), 0);
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, 0, nullptr, 1000), 0);
  for (int16_t k = 1; k <= key; ++k) EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, k, nullptr, 1000), 4) << k;
}

class IdleTransactionTest : public TransactionTest {
 protected:
  std::vector<std::string> ServerArgs() override { return {"--test-transaction-idle-ms", "500"}; }
};

TEST_F(IdleTransactionTest, ASilentTransactionIsThrownAwayAndItsClientTold) {
  PositionBlock a{};
  MakeFile("A", a, {1});
  RawClient other;
  const PositionBlock otherA = other.Open(Path("A"));
  ASSERT_EQ(Transaction(rmcall::kBeginTransaction), 0);
  ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, a, Record(5, 5)), 0);
  EXPECT_TRUE(other.Send(protocol::kOpGetEqual, otherA, Key16(1)).busy);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  // The file is free again, and the write is gone.
  const protocol::Answer free = other.Send(protocol::kOpGetEqual, otherA, Key16(5));
  EXPECT_FALSE(free.busy);
  EXPECT_EQ(free.status, 4);
  // Its client learns it at the next request; nothing is written on its own until it
  // ends or aborts the lost transaction.
  EXPECT_EQ(rmcalltest::Write(rmcall::kInsert, a, Record(6, 6)), 36);
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, a, 1), 36);
  EXPECT_EQ(Transaction(rmcall::kEndTransaction), 36);
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, a, 6), 4);
  EXPECT_NE(recmgrtest::ServerLog().find("thrown away"), std::string::npos);

  ASSERT_EQ(Transaction(rmcall::kBeginTransaction), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(Transaction(rmcall::kAbortTransaction), 0);
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetEqual, a, 1), 0);
}

}  // namespace
