// Batch reads handed out record by record.
#include "storage/rmbatch.h"

#include <algorithm>

#include "recmgr/protocol.h"

namespace rmbatch {
namespace {

// The key after this one (a signed little-endian integer of the batch's width); false
// when it is the largest such key.
bool Increment(Batch& batch) {
  const size_t top = batch.keyLength - 1;
  bool largest = batch.lastKey[top] == 0x7F;
  for (size_t i = 0; i < top && largest; ++i) largest = batch.lastKey[i] == 0xFF;
  if (largest) return false;
  for (size_t i = 0; i < batch.keyLength; ++i) {
    if (++batch.lastKey[i] != 0) break;
  }
  return true;
}

// The key a batch starts from.
void StartAt(Batch& batch, std::span<const uint8_t> key) {
  batch.keyLength = std::min(key.size(), batch.lastKey.size());
  batch.lastKey.fill(0);
  std::copy_n(key.begin(), batch.keyLength, batch.lastKey.begin());
}

// A batch read in parts sends its list of parts from the start of the buffer the answer
// comes back in. False when the list does not fit the buffer.
bool PutParts(Batch& batch) {
  if (batch.parts.size() > std::min(batch.buffer.size(), kLargestAnswer)) return false;
  std::copy(batch.parts.begin(), batch.parts.end(), batch.buffer.begin());
  return true;
}

int16_t Operation(const Batch& batch) { return batch.parts.empty() ? rmcall::kGetBatch : rmcall::kGetBatchParts; }

// One batch read from the key in batch.lastKey on.
int16_t Fetch(rmcall::PositionBlock& positionBlock, Batch& batch) {
  batch.length = 0;
  batch.offset = 0;
  batch.left = 0;
  batch.endOfFile = false;
  uint16_t length = uint16_t(std::min(batch.buffer.size(), kLargestAnswer));
  std::array<uint8_t, 4> key = batch.lastKey;
  if (!PutParts(batch)) return protocol::kStatusRecordBuffer;
  const int16_t status = rmcall::CallRecordManager(Operation(batch), positionBlock, batch.buffer, length,
                                                   std::span(key).first(batch.keyLength), 0);
  if (status != rmcall::kStatusOk) return status;
  if (length < protocol::kBatchHeaderSize || length > batch.buffer.size()) return protocol::kStatusIoError;
  batch.length = length;
  batch.left = protocol::LoadU16(batch.buffer.data());
  batch.endOfFile = (batch.buffer[2] & protocol::kBatchEndOfFile) != 0;
  batch.lastKey = key;  // the call wrote back the last record's key
  return batch.left > 0 ? rmcall::kStatusOk : protocol::kStatusIoError;
}

int16_t Take(Batch& batch, std::span<const uint8_t>* record) {
  const std::span<const uint8_t> answer = batch.buffer.first(batch.length);
  const bool taken = batch.parts.empty()
                         ? protocol::NextBatchRecord(answer, &batch.offset, record)
                         : protocol::NextBatchPart(answer, &batch.offset, &batch.recordLength, record);
  if (!taken) {
    batch.left = 0;
    return protocol::kStatusIoError;
  }
  if (batch.parts.empty()) batch.recordLength = uint16_t(record->size());
  --batch.left;
  return rmcall::kStatusOk;
}

}  // namespace

int16_t First(rmcall::PositionBlock& positionBlock, Batch& batch, std::span<const uint8_t> key,
              std::span<const uint8_t>* record) {
  StartAt(batch, key);
  const int16_t status = Fetch(positionBlock, batch);
  return status == rmcall::kStatusOk ? Take(batch, record) : status;
}

void Ahead(rmcall::PositionBlock& positionBlock, Batch& batch, std::span<const uint8_t> key) {
  StartAt(batch, key);
  if (!PutParts(batch)) return;
  const uint16_t length = uint16_t(std::min(batch.buffer.size(), kLargestAnswer));
  rmcall::CallAhead(Operation(batch), positionBlock, batch.buffer, length,
                    std::span(batch.lastKey).first(batch.keyLength), 0);
}

int16_t Next(rmcall::PositionBlock& positionBlock, Batch& batch, std::span<const uint8_t>* record) {
  if (batch.left > 0) return Take(batch, record);
  if (batch.keyLength == 0) return protocol::kStatusInvalidPositioning;
  if (batch.endOfFile || !Increment(batch)) return rmcall::kStatusEndOfFile;
  const int16_t status = Fetch(positionBlock, batch);
  return status == rmcall::kStatusOk ? Take(batch, record) : status;
}

}  // namespace rmbatch
