// Test fixture for every module that reads the data files: a private record manager
// (recmgrtest) with its temporary directory as the current directory, and small banks
// and missed-questions files written into it through the program's own call.
//
//   ASSERT_TRUE(testbank::Start().ok());
//   testbank::WriteBank(testbank::Numbers(1, 40));
//   testbank::OpenFiles();              // as start-up does: open both, load BankPool
//   ...
//   testbank::Stop();                   // closes the files and stops the server
#ifndef EXAMPREP_STORAGE_TESTBANK_H_
#define EXAMPREP_STORAGE_TESTBANK_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "recmgr/status.h"
#include "storage/questions.h"

namespace testbank {

// serverArgs go to `recmgr run` (for instance "--test-page-limit", "8").
recmgr::Status Start(const std::vector<std::string>& serverArgs = {});
void Stop();

// Question n: text lines "Question n" and "second line of n", choices "Choice 1 of n"
// to "Choice 5 of n", the right one correctChoice (by default n % 5), and explanation
// lines "Explanation of n" and "more about n".
questions::QuestionRecord MakeQuestion(int16_t number, int16_t correctChoice = -1);

std::vector<int16_t> Numbers(int16_t first, int16_t last);  // first..last inclusive

// Creates Question.000 (or Missed.000) in the current directory, replacing any earlier
// one, holding exactly these records. The program's own handle must not be open on it.
void WriteBank(const std::vector<int16_t>& numbers);
void WriteRecords(const std::vector<questions::QuestionRecord>& records);
void WriteMissed(const std::vector<std::pair<int16_t, int16_t>>& numberAndTimes);

// What start-up does with the files: clear the failure flags, InitCategoryRanges, open
// Question.000 and Missed.000, LoadBankPools. CloseFiles closes both.
void OpenFiles();
void CloseFiles();

}  // namespace testbank

#endif  // EXAMPREP_STORAGE_TESTBANK_H_
