// The score history "Scores.Dat": a plain file of 97-byte ScoreRecords in the current
// directory, one per saved exam in the order saved (exam k is record k, counting from
// 1), written only by appending. The file is opened and closed within each operation.
//
// The file is opened without blocking, and anything that is not a plain file (a
// directory, a FIFO, a device) is refused as an open failure. It is created 0600. Open
// failures are reported on a fixed row with "Press any key to continue" and set
// ScoreFileFailed; after a successful open any failure of creating, positioning,
// writing or closing ends the program with the run-time error stop. A save that fails
// part way first cuts the file back to the records it held, so its length is always a
// whole number of records.
#ifndef EXAMPREP_STORAGE_SCORES_H_
#define EXAMPREP_STORAGE_SCORES_H_

#include <cstdint>
#include <functional>

#include "storage/scorefile.h"

namespace scores {

using scorefile::kFileName;
using scorefile::Real6;
using scorefile::ScoreRecord;
using scorefile::FromReal6;
using scorefile::ToReal6;

extern ScoreRecord CurrentScore;   // its Date is the date of the exam just taken
extern int16_t SavedExamNumber;    // 1-based number of the exam just saved, or 32767
extern bool ScoreFileFailed;       // the last operation failed; the caller clears it

// Appends CurrentScore, which the caller has filled from the exam's results, with
// "Updating..." and "Saving Exam Results ..." on row 12, and sets SavedExamNumber.
// Counting the records and writing the new one happen under an exclusive lock on the
// file, so that two sessions saving into one directory at once each get an exam number
// of their own. whileLocked, when given, runs once the record is on the disk and
// SavedExamNumber is set, before the lock is released: what must be written beside the
// record under the same lock. It must not wait for a key.
//
// A lock that another session holds for longer than SaveLockWaitMilliseconds is a
// failed open: "** Disk Error **" and ScoreFileFailed, with nothing written.
void SaveExamResults(const std::function<void()>& whileLocked = nullptr);
extern int SaveLockWaitMilliseconds;  // 10 seconds; tests shorten it
// The number of stored exams plus one, with "Loading information ..." on row 17; when
// ScoreFileFailed is set the value means nothing.
int CountStoredExams();
// The read pattern that CountStoredExams and the score reports share. OpenForReading
// writes "Loading information ..." on row 17 and opens the file; when it is missing or
// empty, or the open fails, it writes "** Incorrect Data Disk **  Press any key to
// continue" or "** Disk Error **  Press any key to continue" there, waits for a key,
// sets ScoreFileFailed, leaves the file closed and returns false. Otherwise the file
// stays open and recordCount holds the records in it. ReadRecord reads record index
// (0-based) into CurrentScore; it and CloseAfterReading end the program with the
// run-time error stop when the file fails them.
bool OpenForReading(int& recordCount);
void ReadRecord(int index);
void CloseAfterReading();

}  // namespace scores

#endif  // EXAMPREP_STORAGE_SCORES_H_
