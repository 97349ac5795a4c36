// The byte layout of the answer history "History.Dat" (storage/history.h is its
// contract). All numbers are little-endian; offsets count from 0.
//
//   file    = header record*
//   header  = 16 bytes: magic, version, header size, reserved
//   record  = length (u32) CRC (u32) body
//   body    = exam part (20 bytes) answer* (5 bytes each)
//
// Each record carries its own length and a CRC-32 over its length field and body, so
// that a record cut short or damaged (a crash while appending, a bad sector) is found.
// The first record that does not check out ends the history: it and everything after
// it are the damaged tail, which readers ignore and the next append overwrites.
#ifndef EXAMPREP_STORAGE_HISTORYFILE_H_
#define EXAMPREP_STORAGE_HISTORYFILE_H_

#include <cstddef>
#include <cstdint>

namespace historyfile {

// --- The file header ---------------------------------------------------------------------

constexpr size_t kHeaderSize = 16;
constexpr char kMagic[8] = {'E', 'X', 'H', 'I', 'S', 'T', '\r', '\n'};
constexpr uint16_t kVersion = 1;

constexpr size_t kHeaderMagic = 0;       // 8 bytes
constexpr size_t kHeaderVersion = 8;     // u16: kVersion; a newer one is not read or written
constexpr size_t kHeaderSizeField = 10;  // u16: kHeaderSize, where the first record begins
constexpr size_t kHeaderReserved = 12;   // 4 bytes, zero

// --- A record ----------------------------------------------------------------------------

constexpr size_t kRecordLength = 0;  // u32: the bytes of the body that follows
constexpr size_t kRecordCrc = 4;     // u32: CRC-32 of the 4 length bytes, then the body
constexpr size_t kRecordPrefixSize = 8;

// CRC-32 as in zlib and PNG: reflected polynomial EDB88320, initial value and final
// exclusive-or FFFFFFFF. "123456789" gives CBF43926.
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;

// The body's exam part.
constexpr size_t kExamNumber = 0;      // i16: the exam's number in "Scores.Dat", from 1
constexpr size_t kExamDate = 2;        // 6 bytes: MMDDYY, as the score record holds it
constexpr size_t kExamFlags = 8;       // u8: kFlagMissedExam, kFlagTimed
constexpr size_t kExamReserved = 9;    // u8: zero
constexpr size_t kSecondsUsed = 10;    // i32: timed exams: time taken; untimed: 0
constexpr size_t kSecondsAllowed = 14; // i32: timed exams: 45 a question; untimed: 0
constexpr size_t kAnswerCount = 18;    // u16: the answers that follow
constexpr size_t kExamPartSize = 20;

constexpr uint8_t kFlagMissedExam = 0x01;  // the exam was the missed-questions exam
constexpr uint8_t kFlagTimed = 0x02;
constexpr uint8_t kKnownExamFlags = kFlagMissedExam | kFlagTimed;

// One answer, in exam order.
constexpr size_t kAnswerNumber = 0;    // i16: the question's number in the bank
constexpr size_t kAnswerCategory = 2;  // u8: 1 to 8
constexpr size_t kAnswerChoice = 3;    // u8: the stored choice given, 0 to 4, or kNoChoice
constexpr size_t kAnswerFlags = 4;     // u8: kFlagRight, kFlagSure
constexpr size_t kAnswerSize = 5;

constexpr uint8_t kNoChoice = 0xFF;
constexpr uint8_t kFlagRight = 0x01;
constexpr uint8_t kFlagSure = 0x02;  // confirmed with Enter; clear: guessed, or no answer
constexpr uint8_t kKnownAnswerFlags = kFlagRight | kFlagSure;

// An exam has at most 180 positions; a length beyond that is damage, not a record.
constexpr size_t kMaxAnswers = 180;
constexpr size_t kMaxBodySize = kExamPartSize + kMaxAnswers * kAnswerSize;

}  // namespace historyfile

#endif  // EXAMPREP_STORAGE_HISTORYFILE_H_
