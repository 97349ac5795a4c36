// Batch reads against a real server: record by record they give what the one-by-one
// scan of get-greater-or-equal and get-next gives, over a table of files and buffers;
// and the batch read's own answer: its layout, where it leaves the position, its errors.
#include "storage/rmbatch.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall.h"
#include "storage/rmcall_testing.h"

namespace {

using rmcall::CallRecordManager;
using rmcall::PositionBlock;

using BatchTest = rmcalltest::ServerTest;

// A record of the given length whose key (keyLength bytes at offset 0) is key.
std::vector<uint8_t> MakeRecord(int32_t key, size_t keyLength, size_t length) {
  std::vector<uint8_t> record(length, uint8_t(key * 7));
  for (size_t i = 0; i < keyLength; ++i) record[i] = uint8_t(uint32_t(key) >> (8 * i));
  return record;
}

std::vector<uint8_t> KeyOf(int32_t key, size_t keyLength) {
  return std::vector<uint8_t>(MakeRecord(key, keyLength, keyLength));
}

using Scan = std::vector<std::pair<int16_t, std::vector<uint8_t>>>;  // status and record per step

// The one-by-one scan: get-greater-or-equal, then get-next until a status other than 0.
Scan OneByOne(PositionBlock& pos, int32_t first, size_t keyLength) {
  Scan scan;
  std::vector<uint8_t> data(protocol::kMaxDataBytes);
  std::vector<uint8_t> key = KeyOf(first, keyLength);
  int16_t operation = rmcall::kGetGreaterOrEqual;
  for (;;) {
    uint16_t length = uint16_t(data.size());
    const int16_t status = CallRecordManager(operation, pos, data, length, key, 0);
    scan.emplace_back(status, status == 0 ? std::vector<uint8_t>(data.begin(), data.begin() + length)
                                          : std::vector<uint8_t>());
    if (status != 0) return scan;
    operation = rmcall::kGetNext;
  }
}

Scan Batched(PositionBlock& pos, int32_t first, size_t keyLength, size_t bufferSize) {
  Scan scan;
  std::vector<uint8_t> buffer(bufferSize);
  rmbatch::Batch batch{buffer};
  std::span<const uint8_t> record;
  const std::vector<uint8_t> key = KeyOf(first, keyLength);
  for (int16_t status = rmbatch::First(pos, batch, key, &record);;
       status = rmbatch::Next(pos, batch, &record)) {
    scan.emplace_back(status, status == 0 ? std::vector<uint8_t>(record.begin(), record.end())
                                          : std::vector<uint8_t>());
    if (status != 0) return scan;
  }
}

TEST_F(BatchTest, BatchesGiveWhatTheOneByOneScanGives) {
  constexpr size_t kEntry4 = protocol::kBatchEntryHeaderSize + 4;
  struct Case {
    const char* what;
    std::vector<int32_t> keys;
    size_t keyLength;
    std::vector<size_t> lengths;  // record lengths, used in turn
    int32_t first;
    size_t buffer;
  } cases[] = {
      {"empty file", {}, 2, {4}, -32768, 65535},
      {"one record", {5}, 2, {4}, -32768, 65535},
      {"start past the last record", {5, 6}, 2, {4}, 7, 65535},
      {"start in the middle, between keys", {1, 3, 5, 7, 9}, 2, {4}, 4, 65535},
      {"records exactly filling the buffer", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, {4},
       -32768, protocol::kBatchHeaderSize + 5 * kEntry4},
      {"a file that exactly fills one buffer", {1, 2, 3, 4, 5}, 2, {4}, -32768,
       protocol::kBatchHeaderSize + 5 * kEntry4},
      {"one record per batch", {-3, 0, 3}, 2, {4}, -32768, protocol::kBatchHeaderSize + kEntry4},
      {"many batches of question-sized records",
       [] {
         std::vector<int32_t> keys;
         for (int32_t k = 1001; k <= 1300; ++k) keys.push_back(k);
         return keys;
       }(),
       2, {1385}, 1000, 65535},
      {"the smallest and largest keys", {-32768, -1, 32767}, 2, {4}, -32768, protocol::kBatchHeaderSize + kEntry4},
      {"variable lengths", {1, 2, 3, 4, 5, 6, 7}, 2, {4, 40, 9, 100}, -32768, 120},
      {"4-byte keys", {-70000, 1, 70000, 2147483647}, 4, {12}, -2147483647 - 1,
       protocol::kBatchHeaderSize + 2 * (protocol::kBatchEntryHeaderSize + 12)},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recmgrtest::Definition definition;
    definition.keyLength = uint16_t(c.keyLength);
    definition.recordLength = uint16_t(c.lengths[0]);
    for (size_t length : c.lengths) definition.recordLength = std::min(definition.recordLength, uint16_t(length));
    const std::string path = Path("bank" + std::to_string(file++));
    ASSERT_EQ(rmcalltest::Create(path, definition), 0);
    PositionBlock pos{};
    ASSERT_EQ(rmcalltest::Open(path, pos), 0);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos,
                                  MakeRecord(c.keys[i], c.keyLength, c.lengths[i % c.lengths.size()])),
                0);
    }
    const Scan expected = OneByOne(pos, c.first, c.keyLength);
    EXPECT_EQ(Batched(pos, c.first, c.keyLength, c.buffer), expected);
    EXPECT_EQ(expected.back().first, rmcall::kStatusEndOfFile);
  }
}

TEST_F(BatchTest, TheAnswerHoldsWholeRecordsAndLeavesThePositionOnTheLastOne) {
  ASSERT_EQ(rmcalltest::Create(Path("A")), 0);
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(Path("A"), pos), 0);
  for (int16_t k = 1; k <= 6; ++k) ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos, rmcalltest::Record(k, k)), 0);

  // Room for two records and a half: two come back, the key buffer holds the last key.
  std::vector<uint8_t> data(protocol::kBatchHeaderSize + 2 * 6 + 3, 0xEE);
  std::vector<uint8_t> key = rmcalltest::Key16(2);
  uint16_t length = uint16_t(data.size());
  ASSERT_EQ(CallRecordManager(rmcall::kGetBatch, pos, data, length, key, 0), 0);
  const std::vector<uint8_t> expected = {2, 0, 0, 4, 0, 2, 0, 2, 0, 4, 0, 3, 0, 3, 0};
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + length), expected);
  EXPECT_EQ(key, rmcalltest::Key16(3));
  // get-next goes on after the last one returned ...
  std::vector<uint8_t> record;
  ASSERT_EQ(rmcalltest::Read(rmcall::kGetNext, pos, 0, &record), 0);
  EXPECT_EQ(record, rmcalltest::Record(4, 4));
  // ... and so does a batch with no key, to the end, which its flag announces.
  length = uint16_t(data.size());
  ASSERT_EQ(CallRecordManager(rmcall::kGetBatch, pos, data, length, {}, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + length),
            (std::vector<uint8_t>{2, 0, protocol::kBatchEndOfFile, 4, 0, 5, 0, 5, 0, 4, 0, 6, 0, 6, 0}));
  length = uint16_t(data.size());
  EXPECT_EQ(CallRecordManager(rmcall::kGetBatch, pos, data, length, {}, 0), rmcall::kStatusEndOfFile);

  struct Case {
    const char* what;
    uint16_t offered;
    std::vector<uint8_t> key;
    int16_t status;
  } errors[] = {
      {"no room for one record", uint16_t(protocol::kBatchHeaderSize + 5), rmcalltest::Key16(1), 22},
      {"a key shorter than the file's", 64, {1}, 21},
      {"nothing at or after the key", 64, rmcalltest::Key16(7), 9},
  };
  for (const Case& c : errors) {
    std::vector<uint8_t> guarded(64, 0x55);
    length = c.offered;
    std::vector<uint8_t> k = c.key;
    EXPECT_EQ(CallRecordManager(rmcall::kGetBatch, pos, guarded, length, k, 0), c.status) << c.what;
    EXPECT_EQ(guarded, std::vector<uint8_t>(64, 0x55)) << c.what;
  }
  // A fresh handle has no position to go on from.
  PositionBlock fresh{};
  ASSERT_EQ(rmcalltest::Open(Path("A"), fresh), 0);
  length = uint16_t(data.size());
  EXPECT_EQ(CallRecordManager(rmcall::kGetBatch, fresh, data, length, {}, 0), 8);
}

TEST_F(BatchTest, OtherReadsOnTheFileBetweenBatchesChangeNothing) {
  ASSERT_EQ(rmcalltest::Create(Path("A")), 0);
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(Path("A"), pos), 0);
  for (int16_t k = 1; k <= 9; ++k) ASSERT_EQ(rmcalltest::Write(rmcall::kInsert, pos, rmcalltest::Record(k, k)), 0);
  std::vector<uint8_t> buffer(protocol::kBatchHeaderSize + 2 * 6);
  rmbatch::Batch batch{buffer};
  std::span<const uint8_t> record;
  std::vector<int16_t> keys;
  for (int16_t s = rmbatch::First(pos, batch, rmcalltest::Key16(1), &record); s == 0;
       s = rmbatch::Next(pos, batch, &record)) {
    keys.push_back(int16_t(protocol::LoadU16(record.data())));
    ASSERT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, 9), 0);  // moves the file's position away
  }
  EXPECT_EQ(keys, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
