// Open, create, close, read and write for the program's two keyed record files.
#include "storage/keyedfile.h"

#include <cstring>
#include <vector>

#include "storage/questions.h"

namespace keyedfile {

namespace {

// The file name as open, create and close take it: its characters and a zero byte.
std::vector<uint8_t> NameKey(const KeyedFile& file) {
  std::vector<uint8_t> name(std::strlen(file.name) + 1, 0);
  std::memcpy(name.data(), file.name, name.size() - 1);
  return name;
}

std::span<uint8_t> KeyBuffer(KeyedFile& file) {
  return {reinterpret_cast<uint8_t*>(&file.key), sizeof(file.key)};
}

int16_t OpenOnce(KeyedFile& file) {
  std::vector<uint8_t> name = NameKey(file);
  file.dataLength = file.recordLength;
  return rmcall::CallRecordManager(rmcall::kOpen, file.positionBlock, file.record,
                                   file.dataLength, name, 0);
}

}  // namespace

void Open(KeyedFile& file) {
  int16_t& status = questions::LastStatus;
  status = OpenOnce(file);
  if (status == rmcall::kStatusFileNotFound) {
    Create(file);
    if (!*file.failed) status = OpenOnce(file);
  } else if (status != rmcall::kStatusOk) {
    rmcall::ShowStatusError(status);
    *file.failed = true;
  }
}

void Create(KeyedFile& file) {
  std::array<uint8_t, 32> spec = Specification(file.recordLength);
  std::vector<uint8_t> name = NameKey(file);
  file.dataLength = spec.size();
  questions::LastStatus = rmcall::CallRecordManager(rmcall::kCreate, file.positionBlock, spec,
                                                    file.dataLength, name, 0);
  if (questions::LastStatus != rmcall::kStatusOk) {
    rmcall::ShowStatusError(questions::LastStatus);
    *file.failed = true;
  }
}

void Close(KeyedFile& file) {
  std::vector<uint8_t> name = NameKey(file);
  questions::LastStatus = rmcall::CallRecordManager(rmcall::kClose, file.positionBlock,
                                                    file.record, file.dataLength, name, 0);
  if (questions::LastStatus != rmcall::kStatusOk) rmcall::ShowStatusError(questions::LastStatus);
}

bool Read(KeyedFile& file, int16_t operation, int16_t number) {
  file.key = number;
  // The record manager fills the record buffer only when it finds a record, so a read
  // that fails leaves the module's buffer as it was.
  questions::LastStatus = rmcall::CallRecordManager(operation, file.positionBlock, file.record,
                                                    file.dataLength, KeyBuffer(file), 0);
  return questions::LastStatus == rmcall::kStatusOk;
}

void Write(KeyedFile& file, int16_t operation) {
  file.dataLength = file.recordLength;
  questions::LastStatus = rmcall::CallRecordManager(operation, file.positionBlock, file.record,
                                                    file.dataLength, KeyBuffer(file), 0);
  if (questions::LastStatus != rmcall::kStatusOk) rmcall::ShowStatusError(questions::LastStatus);
}

namespace {

// Begin, end and abort carry no data, key or position block.
bool Transact(int16_t operation, bool showFailure) {
  rmcall::PositionBlock none{};
  uint16_t length = 0;
  questions::LastStatus = rmcall::CallRecordManager(operation, none, {}, length, {}, 0);
  if (questions::LastStatus == rmcall::kStatusOk) return true;
  if (showFailure) rmcall::ShowStatusError(questions::LastStatus);
  return false;
}

}  // namespace

bool BeginTransaction() { return Transact(rmcall::kBeginTransaction, true); }
bool EndTransaction() { return Transact(rmcall::kEndTransaction, true); }
bool AbortTransaction() { return Transact(rmcall::kAbortTransaction, false); }

}  // namespace keyedfile
