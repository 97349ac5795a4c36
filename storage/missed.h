// The missed-questions pool "Missed.000": a record manager file of MissedRecords keyed by
// question number, telling how often each question was answered wrongly in saved exams.
// Entries are never deleted and counts never go down.
//
// Recording a wrong answer: GetMissed(n); when found, CurrentMissed.TimesMissed + 1 and
// UpdateMissed(CurrentMissed) at once; otherwise InsertMissed({n, 1}).
#ifndef EXAMPREP_STORAGE_MISSED_H_
#define EXAMPREP_STORAGE_MISSED_H_

#include <array>
#include <cstdint>

namespace missed {

struct __attribute__((packed)) MissedRecord {
  int16_t Number;       // the key, numbered as in the question bank
  int16_t TimesMissed;  // 1 when inserted, plus 1 for each later saved miss
};
static_assert(sizeof(MissedRecord) == 4);

constexpr char kFileName[] = "Missed.000";
constexpr uint16_t kRecordLength = sizeof(MissedRecord);

std::array<uint8_t, 32> FileSpecification();

extern MissedRecord CurrentMissed;
extern bool MissedFileFailed;  // creating or opening failed; the shell clears it first
// The status of the last call is questions::LastStatus, shared by both files.

void OpenMissedFile();   // creates the file empty when it is missing
void CreateMissedFile();
void CloseMissedFile();

// Both copy the record into CurrentMissed first and show a failure in the pop-up.
void InsertMissed(MissedRecord record);
void UpdateMissed(MissedRecord record);  // the entry last read

bool GetMissed(int16_t number);
bool GetMissedAtOrAfter(int16_t number);
bool GetNextMissed(int16_t number);  // false only at the end of the file
// The greatest entry at or below number, else the smallest at or above it. With 1 it
// tells whether the file holds any entry at all.
bool FindMissedNear(int16_t number);

}  // namespace missed

#endif  // EXAMPREP_STORAGE_MISSED_H_
