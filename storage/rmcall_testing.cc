// The call with ready buffers, for tests.
#include "storage/rmcall_testing.h"

#include <algorithm>

#include "recmgr/protocol.h"

namespace rmcalltest {
namespace {

// Wraps the one record manager call in a function per kind of operation, each building the data,
// length and key buffers for it. A position block passes from Open through Write and Read to
// Close, while Create and Transaction use a temporary one. Statuses come back unchecked for the
// test to compare. This pointer is taken at start-up, so ResetCallState can undo a test's
// replacement.
int (*const systemVersion)() = rmcall::OsMajorVersion;

}  // namespace

void ServerTest::SetUp() {
  ResetCallState();
  // A fatal failure here skips the test body, but TearDown still runs and calls StopServer.
  ASSERT_TRUE(recmgrtest::StartServer(ServerArgs()).ok()) << recmgrtest::ServerLog();
}

void ServerTest::TearDown() { recmgrtest::StopServer(); }

std::string ServerTest::Path(const std::string& name) { return recmgrtest::Directory() + "/" + name; }

void ResetCallState() {
  rmcall::ProcessId = 0;
  rmcall::MultiUser = false;
  rmcall::MultiUserChecked = false;
  rmcall::OsMajorVersion = systemVersion;
}

std::vector<uint8_t> NameKey(const std::string& path) {
  std::vector<uint8_t> key(path.begin(), path.end());
  key.push_back(0);
  return key;
}

std::vector<uint8_t> Key16(int16_t key) {
  std::vector<uint8_t> bytes(2);
  // The cast keeps the bit pattern: key -1 is stored as FF FF.
  protocol::StoreU16(bytes.data(), uint16_t(key));
  return bytes;
}

std::vector<uint8_t> Record(int16_t key, int16_t count) {
  std::vector<uint8_t> record(4);
  protocol::StoreU16(&record[0], uint16_t(key));
  protocol::StoreU16(&record[2], uint16_t(count));
  return record;
}

int16_t Create(const std::string& path, const recmgrtest::Definition& definition) {
  rmcall::PositionBlock pos{};
  std::vector<uint8_t> data = recmgrtest::DefinitionBytes(definition);
  uint16_t length = uint16_t(data.size());
  std::vector<uint8_t> key = NameKey(path);
  return rmcall::CallRecordManager(rmcall::kCreate, pos, data, length, key, 0);
}

int16_t Open(const std::string& path, rmcall::PositionBlock& pos) {
  std::vector<uint8_t> data(4);
  uint16_t length = 4;
  std::vector<uint8_t> key = NameKey(path);
  return rmcall::CallRecordManager(rmcall::kOpen, pos, data, length, key, 0);
}

int16_t Close(rmcall::PositionBlock& pos) {
  std::vector<uint8_t> data(4), key(1);
  uint16_t length = 0;
  return rmcall::CallRecordManager(rmcall::kClose, pos, data, length, key, 0);
}

int16_t Transaction(int16_t operation) {
  rmcall::PositionBlock pos{};
  uint16_t length = 0;
  return rmcall::CallRecordManager(operation, pos, {}, length, {}, 0);
}

int16_t Write(int16_t operation, rmcall::PositionBlock& pos, std::vector<uint8_t> record) {
  uint16_t length = uint16_t(record.size());
  // The key buffer goes in as two zero bytes; the record carries its own key.
  std::vector<uint8_t> key(2);
  return rmcall::CallRecordManager(operation, pos, record, length, key, 0);
}

int16_t Read(int16_t operation, rmcall::PositionBlock& pos, int16_t key,
             std::vector<uint8_t>* record, uint16_t capacity) {
  // Bytes the call leaves untouched stay EE, distinguishable from returned zeros.
  std::vector<uint8_t> data(capacity, 0xEE);
  std::vector<uint8_t> keyBuffer = Key16(key);
  uint16_t length = capacity;
  const int16_t status = rmcall::CallRecordManager(operation, pos, data, length, keyBuffer, 0);
  // The call may change length, so the copy is capped: length 6 with capacity 4 copies 4 bytes.
  // This happens whatever the status.
  if (record != nullptr) record->assign(data.begin(), data.begin() + std::min<size_t>(length, capacity));
  return status;
}

}  // namespace rmcalltest
