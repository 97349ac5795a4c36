// Batch reads against a real server: record by record they give what the one-by-one
// scan of get-greater-or-equal and get-next gives, whole or in parts, over a table of
// files and buffers; the batch read's own answer: its layout, where it leaves the
// position, its errors; and the batch insert: all of its records or none.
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

// The parts that Parted reads of each record: the key, four bytes from offset 3 (cut off
// in the short records) and two from offset 50 (only in the long ones).
std::vector<protocol::BatchPart> TestParts(size_t keyLength) {
  return {{0, uint16_t(keyLength)}, {3, 4}, {50, 2}};
}

// The scan in parts, each record as its whole length (2 bytes) and then its parts' bytes.
Scan Parted(PositionBlock& pos, int32_t first, size_t keyLength, size_t bufferSize) {
  Scan scan;
  std::vector<uint8_t> buffer(bufferSize);
  const std::vector<uint8_t> parts = protocol::EncodeBatchParts(TestParts(keyLength));
  rmbatch::Batch batch{buffer, parts};
  std::span<const uint8_t> record;
  const std::vector<uint8_t> key = KeyOf(first, keyLength);
  for (int16_t status = rmbatch::First(pos, batch, key, &record);;
       status = rmbatch::Next(pos, batch, &record)) {
    std::vector<uint8_t> entry;
    if (status == 0) {
      entry = {uint8_t(batch.recordLength), uint8_t(batch.recordLength >> 8)};
      entry.insert(entry.end(), record.begin(), record.end());
    }
    scan.emplace_back(status, entry);
    if (status != 0) return scan;
  }
}

// What Parted gives, from the whole records.
Scan InParts(const Scan& whole, size_t keyLength) {
  Scan scan;
  for (const auto& [status, record] : whole) {
    std::vector<uint8_t> entry;
    if (status == 0) {
      entry = {uint8_t(record.size()), uint8_t(record.size() >> 8)};
      for (const protocol::BatchPart& part : TestParts(keyLength)) {
        for (size_t i = part.offset; i < size_t(part.offset) + part.length && i < record.size(); ++i) {
          entry.push_back(record[i]);
        }
      }
    }
    scan.emplace_back(status, entry);
  }
  return scan;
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
    // The list of parts goes out in the buffer: room for it, and for a record or two.
    EXPECT_EQ(Parted(pos, c.first, c.keyLength, std::max<size_t>(c.buffer, 20)), InParts(expected, c.keyLength));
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

  // In parts: the list goes out at the start of the buffer; each record comes back as
  // its length, the count of bytes, then those of its parts (the second one cut off).
  std::vector<uint8_t> parts = protocol::EncodeBatchParts(std::vector<protocol::BatchPart>{{2, 2}, {3, 9}});
  std::copy(parts.begin(), parts.end(), data.begin());
  key = rmcalltest::Key16(5);
  length = uint16_t(data.size());
  ASSERT_EQ(CallRecordManager(rmcall::kGetBatchParts, pos, data, length, key, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + length),
            (std::vector<uint8_t>{2, 0, protocol::kBatchEndOfFile, 4, 0, 3, 0, 5, 0, 0, 4, 0, 3, 0, 6, 0, 0}));
  EXPECT_EQ(key, rmcalltest::Key16(6));
  // No part, or more than there may be: room enough for the answer, yet 22.
  for (size_t count : {size_t(0), protocol::kMaxBatchParts + 1}) {
    std::vector<uint8_t> buffer(64);
    parts = protocol::EncodeBatchParts(std::vector<protocol::BatchPart>(count, {0, 2}));
    std::copy(parts.begin(), parts.end(), buffer.begin());
    std::vector<uint8_t> k = rmcalltest::Key16(1);
    length = uint16_t(buffer.size());
    EXPECT_EQ(CallRecordManager(rmcall::kGetBatchParts, pos, buffer, length, k, 0), 22) << count;
  }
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

// A batch insert of the data; *said gets the first two bytes of the answer's data (the
// count inserted, or the place that failed), or -1 when it has none.
int16_t InsertBatch(PositionBlock& pos, std::vector<uint8_t> data, int* said) {
  uint16_t length = uint16_t(data.size());
  std::vector<uint8_t> key(2);
  const int16_t status = CallRecordManager(rmcall::kInsertBatch, pos, data, length, key, 0);
  *said = length == 2 ? int(protocol::LoadU16(data.data())) : -1;
  return status;
}

std::vector<uint8_t> Records(std::initializer_list<std::vector<uint8_t>> records) {
  std::vector<std::span<const uint8_t>> spans(records.begin(), records.end());
  return protocol::EncodeBatchRecords(spans);
}

// The keys of the file, in order.
std::vector<int16_t> Keys(PositionBlock& pos) {
  std::vector<int16_t> keys;
  for (const auto& [status, record] : OneByOne(pos, -32768, 2)) {
    if (status == 0) keys.push_back(int16_t(protocol::LoadU16(record.data())));
  }
  return keys;
}

TEST_F(BatchTest, ABatchInsertPutsInAllItsRecordsOrNone) {
  using rmcalltest::Record;
  ASSERT_EQ(rmcalltest::Create(Path("A")), 0);
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(Path("A"), pos), 0);
  int said = 0;
  ASSERT_EQ(InsertBatch(pos, Records({Record(1, 1), Record(2, 2), Record(3, 3)}), &said), 0);
  EXPECT_EQ(said, 3);
  EXPECT_EQ(rmcalltest::Read(rmcall::kGetNext, pos, 0), rmcall::kStatusEndOfFile);  // on the last

  std::vector<uint8_t> countTooHigh = Records({Record(4, 4)});
  countTooHigh[0] = 2;
  std::vector<uint8_t> flagged = Records({Record(4, 4)});
  flagged[2] = 1;
  const struct {
    const char* what;
    std::vector<uint8_t> data;
    int16_t status;
    int said;  // the place that failed; -1: the data was refused whole
  } failures[] = {
      {"a key already there", Records({Record(4, 4), Record(2, 0), Record(5, 5)}), 5, 1},
      {"a key twice in the batch", Records({Record(4, 4), Record(5, 5), Record(4, 0)}), 5, 2},
      {"a record shorter than the file's", Records({Record(4, 4), {5, 0, 1}}), 22, 1},
      {"counts that do not add up", countTooHigh, 22, -1},
      {"flags", flagged, 22, -1},
  };
  for (const auto& f : failures) {
    ASSERT_EQ(rmcalltest::Read(rmcall::kGetEqual, pos, 2), 0);
    EXPECT_EQ(InsertBatch(pos, f.data, &said), f.status) << f.what;
    if (f.said >= 0) {
      EXPECT_EQ(said, f.said) << f.what;
    }
    std::vector<uint8_t> record;
    EXPECT_EQ(rmcalltest::Read(rmcall::kGetNext, pos, 0, &record), 0) << f.what;  // still after 2
    EXPECT_EQ(record, Record(3, 3)) << f.what;
    EXPECT_EQ(Keys(pos), (std::vector<int16_t>{1, 2, 3})) << f.what;
  }
  // What a batch answered 0 for is on disk.
  recmgrtest::KillServer();
  ASSERT_TRUE(recmgrtest::RestartServer().ok()) << recmgrtest::ServerLog();
  EXPECT_EQ(Keys(pos), (std::vector<int16_t>{1, 2, 3}));
}

TEST_F(BatchTest, ABatchInsertInsideATransactionIsAPartOfIt) {
  using rmcalltest::Record;
  ASSERT_EQ(rmcalltest::Create(Path("A")), 0);
  PositionBlock pos{};
  ASSERT_EQ(rmcalltest::Open(Path("A"), pos), 0);
  int said = 0;
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kBeginTransaction), 0);
  EXPECT_EQ(InsertBatch(pos, Records({Record(1, 1), Record(2, 2)}), &said), 0);
  EXPECT_EQ(InsertBatch(pos, Records({Record(3, 3), Record(1, 0)}), &said), 5);  // this one goes whole
  EXPECT_EQ(InsertBatch(pos, Records({Record(4, 4)}), &said), 0);
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kEndTransaction), 0);
  EXPECT_EQ(Keys(pos), (std::vector<int16_t>{1, 2, 4}));

  ASSERT_EQ(rmcalltest::Transaction(rmcall::kBeginTransaction), 0);
  EXPECT_EQ(InsertBatch(pos, Records({Record(5, 5)}), &said), 0);
  ASSERT_EQ(rmcalltest::Transaction(rmcall::kAbortTransaction), 0);
  EXPECT_EQ(Keys(pos), (std::vector<int16_t>{1, 2, 4}));
}

}  // namespace
