// The round trip of a get-equal through the record manager server, against two
// baselines measured in the same run: a bare echo of frames of the same sizes over the
// same kind of socket (the cost of the transport alone), and the same lookup done by
// SQLite in this process (the cost of the engine alone). Prints both ratios at the end.
//
//   build/run/bin/recmgr_bench            (any build tree with Google Benchmark)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "recmgr/channel.h"
#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall.h"

namespace {

constexpr uint16_t kRecordLength = 1385;   // a question record
constexpr int kRecords = 2000;

std::string filePath;
rmcall::PositionBlock positionBlock{};

std::vector<uint8_t> Name(const std::string& path) {
  std::vector<uint8_t> n(path.begin(), path.end());
  n.push_back(0);
  return n;
}

// A question-bank-sized file in the fixture server's directory, filled once.
bool PrepareFile() {
  if (!recmgrtest::StartServer().ok()) return false;
  filePath = recmgrtest::Directory() + "/Question.000";
  recmgrtest::Definition fields;
  fields.recordLength = kRecordLength;
  std::vector<uint8_t> definition = recmgrtest::DefinitionBytes(fields);
  std::vector<uint8_t> key = Name(filePath);
  uint16_t length = uint16_t(definition.size());
  rmcall::PositionBlock none{};
  if (rmcall::CallRecordManager(rmcall::kCreate, none, definition, length, key, 0) != 0) return false;
  std::vector<uint8_t> record(kRecordLength, 'x');
  length = kRecordLength;
  if (rmcall::CallRecordManager(rmcall::kOpen, positionBlock, record, length, key, 0) != 0) return false;
  for (int k = 1; k <= kRecords; ++k) {
    protocol::StoreU16(record.data(), uint16_t(k));
    length = kRecordLength;
    std::vector<uint8_t> keyBuffer(2);
    if (rmcall::CallRecordManager(rmcall::kInsert, positionBlock, record, length, keyBuffer, 0) != 0) {
      return false;
    }
  }
  return true;
}

void BM_GetEqualThroughServer(benchmark::State& state) {
  std::mt19937 random(1);
  std::vector<uint8_t> record(kRecordLength);
  std::vector<uint8_t> key(2);
  for (auto _ : state) {
    protocol::StoreU16(key.data(), uint16_t(1 + random() % kRecords));
    uint16_t length = kRecordLength;
    if (rmcall::CallRecordManager(rmcall::kGetEqual, positionBlock, record, length, key, 0) != 0) {
      state.SkipWithError("get-equal failed");
      break;
    }
  }
}

// A child process that answers every request frame with an answer frame of the size a
// get-equal answer has, without looking at it.
pid_t echoPid = -1;
int echoFd = -1;

bool StartEcho() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  protocol::Answer answer;
  answer.dataLength = kRecordLength;
  answer.data.assign(kRecordLength, 'x');
  answer.key = {1, 0};
  const std::vector<uint8_t> reply = protocol::EncodeAnswer(answer);
  echoPid = fork();
  if (echoPid == 0) {
    close(pair[0]);
    std::vector<uint8_t> payload;
    while (channel::ReadFrame(pair[1], -1, &payload) && channel::WriteAll(pair[1], reply)) {
    }
    _exit(0);
  }
  close(pair[1]);
  echoFd = pair[0];
  return echoPid > 0;
}

void BM_EchoSameSizes(benchmark::State& state) {
  protocol::Request request;
  request.operation = protocol::kOpGetEqual;
  request.dataLength = kRecordLength;
  request.key = {1, 0};
  protocol::Answer answer;
  for (auto _ : state) {
    if (!channel::Exchange(echoFd, request, &answer)) {
      state.SkipWithError("echo failed");
      break;
    }
  }
}

// The engine's own work: the same prepared lookup on a copy of the file, in process.
void BM_GetEqualSqliteInProcess(benchmark::State& state) {
  const std::string copy = recmgrtest::Directory() + "/copy.db";
  sqlite3* db = nullptr;
  sqlite3_open(copy.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
               "CREATE TABLE IF NOT EXISTS rec(k INTEGER PRIMARY KEY, v BLOB NOT NULL);",
               nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO rec(k, v) VALUES (?1, ?2)", -1, &insert, nullptr);
  std::vector<uint8_t> record(kRecordLength, 'x');
  for (int k = 1; k <= kRecords; ++k) {
    sqlite3_bind_int64(insert, 1, k);
    sqlite3_bind_blob(insert, 2, record.data(), int(record.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

  sqlite3_stmt* get = nullptr;
  sqlite3_prepare_v3(db, "SELECT k, v FROM rec WHERE k = ?1", -1, SQLITE_PREPARE_PERSISTENT, &get, nullptr);
  std::mt19937 random(1);
  for (auto _ : state) {
    sqlite3_bind_int64(get, 1, 1 + random() % kRecords);
    if (sqlite3_step(get) != SQLITE_ROW) {
      state.SkipWithError("lookup failed");
      break;
    }
    const void* bytes = sqlite3_column_blob(get, 1);
    std::memcpy(record.data(), bytes, size_t(sqlite3_column_bytes(get, 1)));
    benchmark::DoNotOptimize(record.data());
    sqlite3_reset(get);
  }
  sqlite3_finalize(get);
  sqlite3_close(db);
}

BENCHMARK(BM_GetEqualThroughServer);
BENCHMARK(BM_EchoSameSizes);
BENCHMARK(BM_GetEqualSqliteInProcess);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!PrepareFile() || !StartEcho()) {
    std::fprintf(stderr, "recmgr_bench: could not set up the server or the echo\n%s\n",
                 recmgrtest::ServerLog().c_str());
    recmgrtest::StopServer();
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double server = reporter.times["BM_GetEqualThroughServer"];
  const double echo = reporter.times["BM_EchoSameSizes"];
  const double local = reporter.times["BM_GetEqualSqliteInProcess"];
  if (server > 0 && echo > 0 && local > 0) {
    std::printf("get-equal through recmgr / bare echo of the same frames: %.2f\n", server / echo);
    std::printf("get-equal through recmgr / the same lookup in SQLite in process: %.1f\n", server / local);
  }
  close(echoFd);
  waitpid(echoPid, nullptr, 0);
  recmgrtest::StopServer();
  return 0;
}
