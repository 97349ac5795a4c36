// The question bank "Question.000": a record manager file of QuestionRecords keyed by
// the question number, which the program only reads. The module owns the file's
// position block and the one record buffer CurrentQuestion that every read fills;
// callers use its fields right after the read.
//
// Failures to create, open or close are shown in the status pop-up and the program goes
// on; a read that finds nothing shows nothing and leaves CurrentQuestion as it was.
//
// The bank is read only, and a session sees it as it was when the file was opened (a
// bank imported meanwhile is seen at the next start): every question read is kept in
// memory until the file is closed, and answered from there again, with the status,
// record and position the record manager would give. A read in key order that memory
// cannot answer fetches the records after it too, in one batch read; the start-up scan
// fetches only the number and right choice of each question, all in one round trip, and
// the whole bank comes when its first question is asked for, so that paging through
// questions takes no round trip.
#ifndef EXAMPREP_STORAGE_QUESTIONS_H_
#define EXAMPREP_STORAGE_QUESTIONS_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "storage/countedtext.h"

namespace questions {

constexpr int kTextLines = 6;
constexpr int kChoices = 5;
constexpr int kExplanationLines = 7;
constexpr int kTextWidth = 76;         // a text or explanation line
constexpr int kChoiceWidth = 75;

// 1385 bytes, little-endian, fields back to back; exactly the record on disk.
// Arrays count from 0: TextLines[0] is the first line, Choices[0] the first stored
// choice (shown as A in stored order).
struct __attribute__((packed)) QuestionRecord {
  int16_t Number;                                   // the key; its range is the category
  CountedText<kTextWidth> TextLines[kTextLines];
  CountedText<kChoiceWidth> Choices[kChoices];
  int16_t CorrectChoice;                            // 0 to 4: the stored choice that is right
  CountedText<kTextWidth> ExplanationLines[kExplanationLines];
};
static_assert(sizeof(QuestionRecord) == 1385);
static_assert(offsetof(QuestionRecord, TextLines) == 2);
static_assert(offsetof(QuestionRecord, Choices) == 464);
static_assert(offsetof(QuestionRecord, CorrectChoice) == 844);
static_assert(offsetof(QuestionRecord, ExplanationLines) == 846);

constexpr char kFileName[] = "Question.000";
constexpr uint16_t kRecordLength = sizeof(QuestionRecord);

// The 32-byte specification the file is created with: record length 1385, page size
// 2048, one key, the signed 16-bit Number at byte 1, unique and not modifiable.
std::array<uint8_t, 32> FileSpecification();

extern QuestionRecord CurrentQuestion;
extern bool QuestionFileFailed;   // creating or opening failed; the shell clears it first
extern int16_t LastStatus;        // status of the last call, of this file or Missed.000

// Opens the bank in the current directory, creating it empty when it is missing.
void OpenQuestionFile();
void CreateQuestionFile();
void CloseQuestionFile();

// True when found; CurrentQuestion then holds the question.
bool GetQuestion(int16_t number);
// The first question whose number is at least the one given.
bool GetQuestionAtOrAfter(int16_t number);
// The next question in number order after the one last read by GetQuestionAtOrAfter or
// GetNextQuestion; false only at the end of the file.
bool GetNextQuestion(int16_t number);

// Around the start-up scan (LoadBankPools), whose reads in key order use no field but
// Number and CorrectChoice: in between, GetQuestionAtOrAfter and GetNextQuestion answer
// with the status and position the record manager would give but fill only those two
// fields of CurrentQuestion, from the bank's catalogue (fetched in one round trip at
// the scan's first read). EndScan puts the whole of the question the scan read last
// into CurrentQuestion, as the reads one by one would have left it.
void BeginScan();
void EndScan();
// Asks for the catalogue of a scan that will start at first now, so that the record
// manager works on it while the program goes on (rmcall::CallAhead).
void PrepareScan(int16_t first);

}  // namespace questions

#endif  // EXAMPREP_STORAGE_QUESTIONS_H_
