// The one record of the practice exam being set up, taken and scored. Every step of an
// exam works on it in turn: setup fills the request, picking the questions and their
// answer layouts, the runner and the timer the answers, scoring the counts and the
// review list. It lives for the whole run; the next exam overwrites it, and the score
// reports use its result fields as working storage.
//
// Arrays count from 1, as exam positions and categories do; index 0 is never used.
// Blank markers are those of the fields: fields::kEmptyInteger (32767) for a count not
// entered or not requested, fields::kEmptyReal (1.0E37) for a percentage with no value.
#ifndef EXAMPREP_EXAM_STATE_H_
#define EXAMPREP_EXAM_STATE_H_

#include <cstdint>
#include <string>

#include "storage/pools.h"

namespace exam {

constexpr int kPositions = 180;     // room in every per-position array
constexpr int kMaxQuestions = 160;  // the most an exam may hold
constexpr int kSecondsPerQuestion = 45;

// Every bank-versus-missed decision tests ExamTitle against one of these.
constexpr char kBankExamTitle[] = "Basic Science Exam";
constexpr char kMissedExamTitle[] = "Questions Missed Exam";

// How the five choices are laid out at one exam position.
struct AnswerOrder {
  int16_t CorrectPosition;  // display letter of the right choice: 0 = A ... 4 = E
  int16_t ChoiceAt[6];      // [1..5]: the stored choice (1 to 5) shown as A ... E
};

struct ExamRecord {
  std::string ExamTitle;  // at most 50 characters
  bool Timed;
  int16_t QuestionCount;                         // N, 1 to 160; blank until entered
  int16_t Requested[pools::kCategories + 1];     // blank = category not requested
  int16_t BankTotal;                             // non-blank Counts of BankPool summed
  int16_t QuestionNumbers[kPositions + 1];
  AnswerOrder AnswerOrders[kPositions + 1];
  char Answers[kPositions + 1];                  // 'A' to 'E', or ' ' unanswered
  int16_t GuessCount;                            // guessed confirmations, repeats included
  int16_t GuessedPositions[kPositions + 1];
  int16_t GuessedNumbers[kPositions + 1];
  // The answer standing at each position was last confirmed with the Space bar: typing a
  // letter or Backspace clears it, a guessed confirmation sets it, and moving on sets
  // nothing. Only the answer history reads it.
  bool Guessed[kPositions + 1];
  int16_t UnansweredCursor;
  bool EndRequested;
  bool ExamAborted;
  int32_t ExamEndTime;                           // seconds since midnight
  int32_t TimeLeft;
  int16_t TotalCorrect;
  int16_t WrongCount;                            // wrong or unanswered positions
  // Entries 1..WrongCount: wrong or unanswered positions in exam order; then
  // WrongCount+1..WrongCount+GuessCount: the guessed confirmations in order made.
  int16_t ReviewNumbers[kPositions + 1];
  int16_t ReviewPositions[kPositions + 1];
  int16_t CorrectByCategory[pools::kCategories + 1];
  double PercentByCategory[pools::kCategories + 1];
  double OverallPercent;
};

extern ExamRecord ExamState;

// True when ExamTitle names the missed-questions exam.
bool IsMissedExam();
// The pool ExamTitle selects: MissedPool for the missed-questions exam, else BankPool.
pools::CategoryPools& SelectedPool();

}  // namespace exam

#endif  // EXAMPREP_EXAM_STATE_H_
