// What the question bank and the missed-questions file share: a record manager file of
// fixed records keyed by a signed 16-bit number at offset 0 (the definition counts
// positions from 1), with its position block, its one record buffer, its key buffer and
// its failure flag. Both modules are thin layers over these procedures; every call stores
// its status in questions::LastStatus.
#ifndef EXAMPREP_STORAGE_KEYEDFILE_H_
#define EXAMPREP_STORAGE_KEYEDFILE_H_

#include <array>
#include <cstdint>
#include <span>

#include "storage/rmcall.h"

namespace keyedfile {

struct KeyedFile {
  const char* name;                 // in the current directory
  uint16_t recordLength;
  std::span<uint8_t> record;        // the module's record buffer
  bool* failed;                     // the module's failure flag
  rmcall::PositionBlock positionBlock{};
  uint16_t dataLength = 0;
  int16_t key = 0;
};

// The 32-byte creation specification of such a file.
std::array<uint8_t, 32> Specification(uint16_t recordLength);

// Open; when the file is missing, create it empty and open it again (that second
// open's status is not shown). Other failures: the status pop-up and the flag.
void Open(KeyedFile& file);
void Create(KeyedFile& file);
void Close(KeyedFile& file);  // a failure is shown
// Sets the key to number and issues a read; true when the status is 0.
bool Read(KeyedFile& file, int16_t operation, int16_t number);
// Insert or update from the record buffer; a failure is shown.
void Write(KeyedFile& file, int16_t operation);

// A record manager transaction over this process's files: the writes between begin and
// end are seen by other processes, and made durable, all together at the end (one sync),
// and abort throws them away. While one is open, other processes' requests on the files
// it touched wait. Each stores its status in questions::LastStatus and is true when that
// is 0; begin and end show a failure in the pop-up, abort shows nothing.
bool BeginTransaction();
bool EndTransaction();
bool AbortTransaction();

}  // namespace keyedfile

#endif  // EXAMPREP_STORAGE_KEYEDFILE_H_
