// The score history "Scores.Dat": a plain file of 97-byte ScoreRecords in the current
// directory, one per saved exam in the order saved (exam k is record k, counting from
// 1), written only by appending. The file is opened and closed within each operation.
//
// Open failures are reported on a fixed row with "Press any key to continue" and set
// ScoreFileFailed; after a successful open any failure of creating, positioning,
// writing or closing ends the program with the run-time error stop. A save that fails
// part way first cuts the file back to the records it held, so its length is always a
// whole number of records.
#ifndef EXAMPREP_STORAGE_SCORES_H_
#define EXAMPREP_STORAGE_SCORES_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "storage/countedtext.h"
#include "storage/pools.h"

namespace scores {

using Real6 = std::array<uint8_t, 6>;

// The 6-byte real: byte 0 the exponent biased by 129 (0 is the value 0), bytes 1 to 5 a
// 39-bit fraction, least significant byte first, with the sign in the top bit of byte 5.
// 100 is 87 00 00 00 00 48; 1.0E37, the blank, is FB BB 1A C2 BD 70.
Real6 ToReal6(double value);
double FromReal6(const Real6& bytes);

constexpr char kFileName[] = "Scores.Dat";

// 97 bytes, little-endian, fields back to back. The per-category arrays count from 0:
// category c is at [c - 1].
struct __attribute__((packed)) ScoreRecord {
  CountedText<6> Date;                  // MMDDYY
  int16_t QuestionsPerCategory[pools::kCategories];  // 32767 when the category was not in the exam
  int16_t CorrectPerCategory[pools::kCategories];    // 32767 likewise
  Real6 PercentPerCategory[pools::kCategories];      // the real blank likewise
  int16_t QuestionCount;
  int16_t CorrectCount;
  Real6 Percent;
};
static_assert(sizeof(ScoreRecord) == 97);
static_assert(offsetof(ScoreRecord, QuestionsPerCategory) == 7);
static_assert(offsetof(ScoreRecord, CorrectPerCategory) == 23);
static_assert(offsetof(ScoreRecord, PercentPerCategory) == 39);
static_assert(offsetof(ScoreRecord, QuestionCount) == 87);
static_assert(offsetof(ScoreRecord, CorrectCount) == 89);
static_assert(offsetof(ScoreRecord, Percent) == 91);

extern ScoreRecord CurrentScore;   // its Date is the date of the exam just taken
extern int16_t SavedExamNumber;    // 1-based number of the exam just saved, or 32767
extern bool ScoreFileFailed;       // the last operation failed; the caller clears it

// Fills CurrentScore (all but Date) from the results in exam::ExamState and appends it,
// with "Updating..." and "Saving Exam Results ..." on row 12.
void SaveExamResults();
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
