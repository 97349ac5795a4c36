// Reading a record manager file in key order many records per round trip: one batch read
// (rmcall::kGetBatch) fetches as many records as the caller's buffer holds, and First and
// Next then hand them out one at a time with exactly the statuses and records that
// get-greater-or-equal and get-next would give, call by call.
//
//   static uint8_t buffer[rmbatch::kLargestAnswer];
//   rmbatch::Batch batch{buffer};
//   std::span<const uint8_t> record;
//   for (int16_t s = rmbatch::First(pos, batch, key, &record); s == 0;
//        s = rmbatch::Next(pos, batch, &record)) { ... }
//
// A record handed out stays valid until the next call on the batch. Each fetch goes on
// from the key after the last record handed out, so other calls on the same file in
// between (a get-equal) change nothing. The file's position is left on the last record
// fetched, which may lie beyond the last one handed out.
//
// With parts given (protocol::EncodeBatchParts), only those byte ranges of each record
// are fetched and handed out (the batch read of parts), with the record's whole length
// in recordLength: a scan of two fields of a few hundred records is then one round trip.
#ifndef EXAMPREP_STORAGE_RMBATCH_H_
#define EXAMPREP_STORAGE_RMBATCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "storage/rmcall.h"

namespace rmbatch {

constexpr size_t kLargestAnswer = 65535;

struct Batch {
  std::span<uint8_t> buffer;        // the caller's; its size bounds one answer
  std::span<const uint8_t> parts{}; // the parts to read of each record; empty: whole records
  uint16_t recordLength = 0;        // the whole length of the record last handed out
  uint16_t length = 0;              // bytes of the last answer in it
  size_t offset = 0;                // where the next record's entry starts
  uint16_t left = 0;                // records of the last answer not handed out yet
  bool endOfFile = false;           // no record follows the last answer's
  std::array<uint8_t, 4> lastKey{}; // the last answer's last key, little-endian
  size_t keyLength = 0;             // 2 or 4: the file's key, as First was given it
};

// The first record whose key is greater than or equal to key (the file's key bytes).
// Returns the status get-greater-or-equal would; *record is set on 0.
int16_t First(rmcall::PositionBlock& positionBlock, Batch& batch, std::span<const uint8_t> key,
              std::span<const uint8_t>* record);

// Sends the read that First(positionBlock, batch, key) will make ahead of it
// (rmcall::CallAhead), so that the record manager has its answer ready by then.
void Ahead(rmcall::PositionBlock& positionBlock, Batch& batch, std::span<const uint8_t> key);

// The record after the last one handed out; returns the status get-next would. After a
// status other than 0, call First again before Next.
int16_t Next(rmcall::PositionBlock& positionBlock, Batch& batch, std::span<const uint8_t>* record);

}  // namespace rmbatch

#endif  // EXAMPREP_STORAGE_RMBATCH_H_
