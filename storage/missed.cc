// The missed-questions file: open (creating it when missing), close, insert, update and
// the reads, with FindMissedNear for the question whether the file holds anything.
#include "storage/missed.h"

#include "storage/keyedfile.h"
#include "storage/questions.h"

namespace missed {

MissedRecord CurrentMissed;
bool MissedFileFailed = false;

namespace {

keyedfile::KeyedFile file{
    kFileName, kRecordLength,
    {reinterpret_cast<uint8_t*>(&CurrentMissed), sizeof(CurrentMissed)},
    &MissedFileFailed};

}  // namespace

void OpenMissedFile() { keyedfile::Open(file); }
void CreateMissedFile() { keyedfile::Create(file); }
void CloseMissedFile() { keyedfile::Close(file); }

void InsertMissed(MissedRecord record) {
  CurrentMissed = record;
  keyedfile::Write(file, rmcall::kInsert);
}

void UpdateMissed(MissedRecord record) {
  CurrentMissed = record;
  keyedfile::Write(file, rmcall::kUpdate);
}

bool GetMissed(int16_t number) { return keyedfile::Read(file, rmcall::kGetEqual, number); }

bool GetMissedAtOrAfter(int16_t number) {
  return keyedfile::Read(file, rmcall::kGetGreaterOrEqual, number);
}

bool GetNextMissed(int16_t number) {
  keyedfile::Read(file, rmcall::kGetNext, number);
  return questions::LastStatus != rmcall::kStatusEndOfFile;
}

bool FindMissedNear(int16_t number) {
  if (keyedfile::Read(file, rmcall::kGetLessOrEqual, number)) return true;
  // Nothing at or below: the key buffer still holds number for the second look.
  if (questions::LastStatus == rmcall::kStatusEndOfFile) {
    return keyedfile::Read(file, rmcall::kGetGreaterOrEqual, file.key);
  }
  return false;
}

}  // namespace missed
