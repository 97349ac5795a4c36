// Test helpers: the record manager call with the buffers filled for the common cases,
// for the tests of the call, of transactions and batches and of reconnecting. Files are
// like "Missed.000" unless a definition says otherwise: 4-byte records, a 2-byte key at
// offset 0 and a 2-byte count.
#ifndef EXAMPREP_STORAGE_RMCALL_TESTING_H_
#define EXAMPREP_STORAGE_RMCALL_TESTING_H_

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "recmgr/testing.h"
#include "storage/rmcall.h"

namespace rmcalltest {

// A fixture: each test starts with the call as a fresh process has it and a server of
// its own (started with ServerArgs), whose directory holds the test's files.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual std::vector<std::string> ServerArgs() { return {}; }
  static std::string Path(const std::string& name);  // in the server's directory
};

// The call's module state as a fresh process has it.
void ResetCallState();

std::vector<uint8_t> NameKey(const std::string& path);  // the name and its zero byte
std::vector<uint8_t> Key16(int16_t key);
std::vector<uint8_t> Record(int16_t key, int16_t count);

int16_t Create(const std::string& path, const recmgrtest::Definition& definition = {});
int16_t Open(const std::string& path, rmcall::PositionBlock& pos);
int16_t Close(rmcall::PositionBlock& pos);
// Begin, end or abort: no position block, data or key.
int16_t Transaction(int16_t operation);
int16_t Write(int16_t operation, rmcall::PositionBlock& pos, std::vector<uint8_t> record);
// A read by a 2-byte key; *record gets what came back (as long as the data length says).
int16_t Read(int16_t operation, rmcall::PositionBlock& pos, int16_t key,
             std::vector<uint8_t>* record = nullptr, uint16_t capacity = 4);

}  // namespace rmcalltest

#endif  // EXAMPREP_STORAGE_RMCALL_TESTING_H_
