// The layout of the score history "Scores.Dat": a plain file of 97-byte ScoreRecords, one
// per saved exam in the order saved (exam k is record k, counting from 1), and the 6-byte
// real its percentages are stored in; reading the whole file, and the sums of the
// all-exams report. Nothing here shows anything, so that the tools that read the history
// link no screen runtime; storage/scores.h is the program's side.
#ifndef EXAMPREP_STORAGE_SCOREFILE_H_
#define EXAMPREP_STORAGE_SCOREFILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recmgr/status.h"

#include "storage/countedtext.h"
#include "storage/pools.h"

namespace scorefile {

// The blanks the record holds for "not in the exam": the same markers the fields use.
constexpr int16_t kBlankCount = 32767;
constexpr double kBlankReal = 1.0E37;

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

// --- Reading, for the tools ----------------------------------------------------------------

// Every whole record of dir/Scores.Dat in file order: exam k is (*records)[k - 1]. A tail
// shorter than a record is no record, as for the program, which neither counts nor reads
// it. A missing file is Ok with no records. The file is opened read-only without
// blocking; what is not a plain file is refused.
recmgr::Status ReadAll(const std::string& dir, std::vector<ScoreRecord>* records);

// --- The all-exams sums ------------------------------------------------------------------

// The sums over saved exams, by category (1 to 8; index 0 unused) and in total, 32-bit so
// that no number of exams makes a sum wrap or read as the blank 32767. A category that no
// exam held has Questions 0.
struct ExamSums {
  int32_t Questions[pools::kCategories + 1] = {};
  int32_t Correct[pools::kCategories + 1] = {};
  int32_t QuestionCount = 0;
  int32_t TotalCorrect = 0;
};

// Adds one exam: per category its counts unless blank, and its two totals.
void AddToSums(ExamSums& sums, const ScoreRecord& record);

// The percentage of part in whole, computed in reals as (part / whole) * 100; the real
// blank when whole is 0. The all-exams report's percentages, from the sums.
double Percentage(int32_t part, int32_t whole);

}  // namespace scorefile

#endif  // EXAMPREP_STORAGE_SCOREFILE_H_
