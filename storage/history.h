// The answer history "History.Dat": beside "Scores.Dat" in the data directory, one record
// per saved exam with every question's answer (given or not, right or not, sure or
// guessed), which the score history throws away. examprep appends a record at each
// confirmed save, under the same lock as the score record; examstats reads them. Exams
// saved before the file existed simply have none. Its byte layout is in
// storage/historyfile.h. Nothing here shows anything.
#ifndef EXAMPREP_STORAGE_HISTORY_H_
#define EXAMPREP_STORAGE_HISTORY_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recmgr/status.h"

namespace history {

constexpr char kFileName[] = "History.Dat";

// One exam position as the student left it.
struct Answer {
  int16_t number = 0;   // the question's number in the bank
  uint8_t category = 0; // 1 to 8, from the number's range
  int8_t choice = -1;   // the stored choice given (0 to 4, as in the bank), or -1: none
  bool right = false;
  bool sure = false;    // confirmed sure (Enter) rather than guessed (Space)

  bool operator==(const Answer&) const = default;
};

struct Exam {
  int16_t examNumber = 0;   // the number the exam got in "Scores.Dat" (1-based)
  char date[6] = {};        // MMDDYY, as the score record
  bool missedExam = false;  // the title was the missed-questions exam's
  bool timed = false;
  int32_t secondsUsed = 0;     // timed exams: time taken; untimed: 0
  int32_t secondsAllowed = 0;  // timed exams: 45 a question; untimed: 0
  std::vector<Answer> answers; // in exam order

  bool operator==(const Exam&) const = default;
};

// Appends exam to dir/History.Dat, created with mode 0600 when missing, and makes it
// durable before returning. A damaged or short tail left by an earlier failure is cut
// off first (the new record takes its place), as the score history does with its own.
// The caller holds the save lock of the data directory. On failure nothing of this
// record stays in the file. Refused, with the file untouched: more than 180 answers, an
// answer whose category is not 1 to 8 or whose choice is not -1 to 4, something in the
// file's place that is not a plain file, or a file that is not an answer history of
// this version.
recmgr::Status Append(const std::string& dir, const Exam& exam);

// Every whole, undamaged record of dir/History.Dat, oldest first. A damaged or short
// tail is ignored; when ignoredTail is given it receives the tail's length in bytes (0
// when there is none). A missing file is no history: Ok with an empty list. The file is
// only read, and something that is not a plain file is refused without blocking, as is a
// file that is not an answer history or has a version this program does not know.
recmgr::Status ReadAll(const std::string& dir, std::vector<Exam>* exams,
                       size_t* ignoredTail = nullptr);

// The records' check, CRC-32 as zlib computes it; crc carries it across pieces:
// Crc32(b, Crc32(a)) is the CRC of a followed by b.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace history

#endif  // EXAMPREP_STORAGE_HISTORY_H_
