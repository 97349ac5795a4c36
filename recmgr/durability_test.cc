// Crash tests: the server is killed with SIGKILL at random moments during a stream of
// inserts and updates through the real call, alone or in transactions; after each
// restart every file must open and hold every write that was answered. A write cut off
// by the kill may or may not have happened, but nothing else; a transaction is there
// whole or not at all. recmgr/README.md says how to run them longer.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall.h"
#include "storage/rmcall_testing.h"

namespace {

using rmcall::CallRecordManager;
using rmcall::PositionBlock;

constexpr int kAnsweredWritesWanted = 1000;

// Kills per test: RECMGR_KILLS for a longer run, else a few seconds' worth.
const int kKillsWanted = [] {
  const char* text = std::getenv("RECMGR_KILLS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 8;
}();

struct TestFile {
  TestFile(std::string p, uint16_t length) : path(std::move(p)), recordLength(length) {}
  std::string path;
  uint16_t recordLength;
  PositionBlock pos{};
  std::map<int16_t, uint16_t> versions;  // key -> version of the last answered write
};

std::vector<uint8_t> Record(int16_t key, uint16_t version, uint16_t length) {
  std::vector<uint8_t> r(length);
  for (size_t i = 4; i < r.size(); ++i) r[i] = uint8_t(version + i);
  protocol::StoreU16(&r[0], uint16_t(key));
  protocol::StoreU16(&r[2], version);
  return r;
}

std::vector<uint8_t> Name(const std::string& path) {
  std::vector<uint8_t> n(path.begin(), path.end());
  n.push_back(0);
  return n;
}

int16_t OpenFile(TestFile& f) {
  f.pos = PositionBlock{};
  std::vector<uint8_t> data(f.recordLength);
  std::vector<uint8_t> key = Name(f.path);
  uint16_t length = f.recordLength;
  return CallRecordManager(rmcall::kOpen, f.pos, data, length, key, 0);
}

// Creates and opens the two files of the program, like "Missed.000" and "Question.000".
void CreateFiles(std::vector<TestFile>* files) {
  *files = {{recmgrtest::Directory() + "/Missed.000", 4}, {recmgrtest::Directory() + "/Question.000", 1385}};
  for (TestFile& f : *files) {
    PositionBlock pos{};
    recmgrtest::Definition fields;
    fields.recordLength = f.recordLength;
    std::vector<uint8_t> definition = recmgrtest::DefinitionBytes(fields);
    std::vector<uint8_t> key = Name(f.path);
    uint16_t length = uint16_t(definition.size());
    ASSERT_EQ(CallRecordManager(rmcall::kCreate, pos, definition, length, key, 0), 0);
    ASSERT_EQ(OpenFile(f), 0);
  }
}

// Kills the server a few milliseconds from now, from another thread.
std::thread ArmKill(std::mt19937& random, int longestUs) {
  const pid_t victim = recmgrtest::ServerPid();
  const int delayUs = std::uniform_int_distribution<int>(500, longestUs)(random);
  return std::thread([victim, delayUs] {
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(victim, SIGKILL);
  });
}

// The record stored under key, if any (nullopt also when the call failed).
std::optional<std::vector<uint8_t>> Lookup(TestFile& f, int16_t key, int16_t* status) {
  std::vector<uint8_t> data(f.recordLength);
  std::vector<uint8_t> keyBuffer(2);
  protocol::StoreU16(keyBuffer.data(), uint16_t(key));
  uint16_t length = f.recordLength;
  *status = CallRecordManager(rmcall::kGetEqual, f.pos, data, length, keyBuffer, 0);
  if (*status != 0) return std::nullopt;
  return data;
}

// Writes this version of key: an insert, or for a key written before the read that makes
// it current and the update. *writeSent: the write itself went out (so it may have been
// made, whatever the status).
int16_t WriteVersion(TestFile& f, int16_t key, uint16_t version, bool* writeSent) {
  const bool exists = f.versions.count(key) != 0;
  int16_t status = 0;
  *writeSent = false;
  if (exists) {
    Lookup(f, key, &status);
    if (status != 0) return status;
  }
  std::vector<uint8_t> record = Record(key, version, f.recordLength);
  std::vector<uint8_t> keyBuffer(2);
  uint16_t length = f.recordLength;
  *writeSent = true;
  return CallRecordManager(exists ? rmcall::kUpdate : rmcall::kInsert, f.pos, record, length, keyBuffer, 0);
}

TEST(DurabilityTest, AnsweredWritesSurviveKillsAtRandomMoments) {
  ASSERT_TRUE(recmgrtest::StartServer().ok());
  std::vector<TestFile> files;
  ASSERT_NO_FATAL_FAILURE(CreateFiles(&files));

  std::mt19937 random(20240601);
  int answered = 0;
  int found = 0;
  int kills = 0;
  while (answered < kAnsweredWritesWanted || kills < kKillsWanted) {
    // Arm a kill a few milliseconds ahead, then write until the server is gone.
    std::thread killer = ArmKill(random, 40000);
    std::vector<std::pair<TestFile*, int16_t>> writtenThisRound;
    struct InDoubt {
      TestFile* file;
      int16_t key;
      uint16_t version;
    };
    std::optional<InDoubt> inDoubt;
    for (;;) {
      TestFile& f = files[std::uniform_int_distribution<size_t>(0, files.size() - 1)(random)];
      const int16_t key = int16_t(std::uniform_int_distribution<int>(-2000, 2000)(random));
      const uint16_t version = f.versions.count(key) != 0 ? uint16_t(f.versions[key] + 1) : 1;
      bool writeSent = false;
      const int16_t status = WriteVersion(f, key, version, &writeSent);
      if (status != 0) {
        ASSERT_EQ(status, rmcall::kStatusInactive);
        if (writeSent) inDoubt = InDoubt{&f, key, version};
        break;
      }
      f.versions[key] = version;
      writtenThisRound.emplace_back(&f, key);
      ++answered;
    }
    killer.join();
    recmgrtest::KillServer();
    ++kills;
    ASSERT_TRUE(recmgrtest::RestartServer().ok()) << recmgrtest::ServerLog();

    for (TestFile& f : files) ASSERT_EQ(OpenFile(f), 0) << f.path;
    if (inDoubt) {
      int16_t status = 0;
      const auto stored = Lookup(*inDoubt->file, inDoubt->key, &status);
      const uint16_t length = inDoubt->file->recordLength;
      if (stored && *stored == Record(inDoubt->key, inDoubt->version, length)) {
        inDoubt->file->versions[inDoubt->key] = inDoubt->version;  // it made it to disk
      } else if (inDoubt->version == 1) {
        EXPECT_EQ(status, 4) << "an unanswered insert left something else behind";
      } else {
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*stored, Record(inDoubt->key, uint16_t(inDoubt->version - 1), length));
      }
    }
    for (const auto& [file, key] : writtenThisRound) {
      int16_t status = 0;
      const auto stored = Lookup(*file, key, &status);
      if (stored && *stored == Record(key, file->versions[key], file->recordLength)) ++found;
    }
    ASSERT_EQ(found, answered) << "after kill " << kills;
  }

  // Every record of both files, once more after the last restart.
  int records = 0;
  for (TestFile& f : files) {
    for (const auto& [key, version] : f.versions) {
      int16_t status = 0;
      const auto stored = Lookup(f, key, &status);
      ASSERT_TRUE(stored.has_value()) << key;
      EXPECT_EQ(*stored, Record(key, version, f.recordLength));
      ++records;
    }
  }
  std::printf("answered writes: %d, answered writes found after restarts: %d, kills: %d, records: %d\n",
              answered, found, kills, records);
  EXPECT_EQ(found, answered);
  recmgrtest::StopServer();
}

// The same with transactions of several writes over both files: after each kill every
// transaction whose end was answered is there whole, one cut off before its end left
// nothing, and one cut off during its end is, file by file, there whole or not at all.
TEST(DurabilityTest, TransactionsSurviveKillsWholeOrNotAtAll) {
  constexpr int kCommitsWanted = 150;
  ASSERT_TRUE(recmgrtest::StartServer().ok());
  std::vector<TestFile> files;
  ASSERT_NO_FATAL_FAILURE(CreateFiles(&files));

  struct Staged {
    TestFile* file;
    int16_t key;
    uint16_t version;
  };
  std::mt19937 random(20240603);
  int commits = 0, kills = 0, inDoubtKept = 0, inDoubtLost = 0;
  while (commits < kCommitsWanted || kills < kKillsWanted) {
    std::thread killer = ArmKill(random, 30000);
    std::vector<Staged> staged;
    bool endSent = false;
    for (bool alive = true; alive;) {
      staged.clear();
      endSent = false;
      if (rmcalltest::Transaction(rmcall::kBeginTransaction) != 0) break;
      const int writes = std::uniform_int_distribution<int>(1, 8)(random);
      for (int w = 0; w < writes && alive; ++w) {
        TestFile& f = files[std::uniform_int_distribution<size_t>(0, files.size() - 1)(random)];
        const int16_t key = int16_t(std::uniform_int_distribution<int>(-300, 300)(random));
        // A key written earlier in this transaction is left for the next one.
        bool again = false;
        for (const Staged& s : staged) again = again || (s.file == &f && s.key == key);
        if (again) continue;
        const uint16_t version = f.versions.count(key) != 0 ? uint16_t(f.versions[key] + 1) : 1;
        bool writeSent = false;
        if (WriteVersion(f, key, version, &writeSent) != 0) {
          alive = false;
          break;
        }
        staged.push_back({&f, key, version});
      }
      if (!alive) break;
      endSent = true;
      if (rmcalltest::Transaction(rmcall::kEndTransaction) != 0) break;
      for (const Staged& s : staged) s.file->versions[s.key] = s.version;
      ++commits;
    }
    killer.join();
    recmgrtest::KillServer();
    ++kills;
    ASSERT_TRUE(recmgrtest::RestartServer().ok()) << recmgrtest::ServerLog();
    rmcalltest::Transaction(rmcall::kAbortTransaction);  // the call's transaction was lost with the server
    for (TestFile& f : files) ASSERT_EQ(OpenFile(f), 0) << f.path;

    for (TestFile& f : files) {
      size_t present = 0, mine = 0;
      for (const Staged& s : staged) {
        if (s.file != &f) continue;
        ++mine;
        int16_t status = 0;
        const auto stored = Lookup(f, s.key, &status);
        if (stored && *stored == Record(s.key, s.version, f.recordLength)) ++present;
      }
      if (mine == 0) continue;
      if (!endSent) {
        EXPECT_EQ(present, 0u) << "a transaction cut before its end left writes in " << f.path;
      } else if (present == mine) {
        for (const Staged& s : staged) {
          if (s.file == &f) f.versions[s.key] = s.version;
        }
        ++inDoubtKept;
      } else {
        EXPECT_EQ(present, 0u) << "a transaction cut during its end is half in " << f.path;
        ++inDoubtLost;
      }
    }
    // Everything else is as the answered ends left it.
    for (TestFile& f : files) {
      for (const auto& [key, version] : f.versions) {
        int16_t status = 0;
        const auto stored = Lookup(f, key, &status);
        ASSERT_TRUE(stored.has_value()) << f.path << " " << key << " after kill " << kills;
        ASSERT_EQ(*stored, Record(key, version, f.recordLength)) << f.path << " " << key;
      }
    }
  }
  std::printf("transactions answered: %d, kills: %d, cut during end: kept %d, lost %d\n", commits,
              kills, inDoubtKept, inDoubtLost);
  recmgrtest::StopServer();
}

}  // namespace
