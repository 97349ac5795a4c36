// A private record manager and small data files for tests.
#include "storage/testbank.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "recmgr/testing.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/rmcall.h"

namespace testbank {

namespace {

// Empty until Start has succeeded, which is how Stop knows whether there is a directory to go back
// to.
std::filesystem::path savedDirectory;
// Set by OpenFiles and cleared by CloseFiles, so Stop closes the files only when a test has left
// them open.
bool filesOpen = false;

// Throws instead of returning the status: the writers return nothing, so a failed call ends the
// test at once, with the step and its status in the message.
void Check(int16_t status, const char* what) {
  if (status != rmcall::kStatusOk) {
    throw std::runtime_error(std::string(what) + " failed with status " + std::to_string(status));
  }
}

// Writes a whole keyed file with its own position block, so the program's handles on
// other files stay where they are.
void WriteFile(const char* name, const std::vector<uint8_t>& spec,
               const std::vector<std::vector<uint8_t>>& records) {
  // No earlier file is no error here; any other failure to remove it throws.
  std::filesystem::remove(name);
  rmcall::PositionBlock block{};
  // The + 1 keeps the terminating zero in the key buffer: a name of 10 characters gives 11 bytes.
  std::vector<uint8_t> nameKey(name, name + std::strlen(name) + 1);
  std::vector<uint8_t> definition = spec;
  uint16_t length = uint16_t(definition.size());
  Check(rmcall::CallRecordManager(rmcall::kCreate, block, definition, length, nameKey, 0),
        "create");
  // With no records there is no front() to measure, so a 4-byte buffer serves for the open and the
  // close.
  std::vector<uint8_t> buffer(records.empty() ? 4 : records.front().size());
  length = uint16_t(buffer.size());
  Check(rmcall::CallRecordManager(rmcall::kOpen, block, buffer, length, nameKey, 0), "open");
  for (std::vector<uint8_t> record : records) {
    // The key is the record's first two bytes, so a record must have at least two.
    std::vector<uint8_t> key(record.begin(), record.begin() + 2);
    length = uint16_t(record.size());
    Check(rmcall::CallRecordManager(rmcall::kInsert, block, record, length, key, 0), "insert");
  }
  Check(rmcall::CallRecordManager(rmcall::kClose, block, buffer, length, nameKey, 0), "close");
}

// Copies the object's memory as it stands, padding included, so T must be trivially copyable.
template <typename T>
std::vector<uint8_t> Bytes(const T& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

}  // namespace

// If the server does not start, the current directory stays as it was and savedDirectory is not
// set.
recmgr::Status Start(const std::vector<std::string>& serverArgs) {
  recmgr::Status status = recmgrtest::StartServer(serverArgs);
  if (!status.ok()) return status;
  savedDirectory = std::filesystem::current_path();
  std::filesystem::current_path(recmgrtest::Directory());
  return status;
}

// The files are closed first, while the server that handles the close still runs. This also works
// after a failed Start.
void Stop() {
  if (filesOpen) CloseFiles();
  if (!savedDirectory.empty()) std::filesystem::current_path(savedDirectory);
  recmgrtest::StopServer();
}

questions::QuestionRecord MakeQuestion(int16_t number, int16_t correctChoice) {
  questions::QuestionRecord q;
  // Lines and fields not set below stay zero, and no stray memory reaches the file through Bytes.
  std::memset(&q, 0, sizeof(q));
  q.Number = number;
  const std::string n = std::to_string(number);
  q.TextLines[0].assign("Question " + n);
  q.TextLines[1].assign("second line of " + n);
  for (int c = 0; c < questions::kChoices; ++c) {
    q.Choices[c].assign("Choice " + std::to_string(c + 1) + " of " + n);
  }
  // Choices count from 0: by default question 7 gets 2, which is "Choice 3 of 7". An explicit 0 is
  // kept, as only a negative value asks for the default.
  q.CorrectChoice = correctChoice >= 0 ? correctChoice : int16_t(number % 5);
  q.ExplanationLines[0].assign("Explanation of " + n);
  q.ExplanationLines[1].assign("more about " + n);
  return q;
}

std::vector<int16_t> Numbers(int16_t first, int16_t last) {
  std::vector<int16_t> numbers;
  // The counter is an int so that the loop ends even when last is 32767, which an int16_t could
  // not pass. A first above last gives an empty list.
  for (int n = first; n <= last; ++n) numbers.push_back(int16_t(n));
  return numbers;
}

void WriteBank(const std::vector<int16_t>& numbers) {
  std::vector<questions::QuestionRecord> records;
  for (int16_t n : numbers) records.push_back(MakeQuestion(n));
  WriteRecords(records);
}

// An empty list still creates the file, with no records in it.
void WriteRecords(const std::vector<questions::QuestionRecord>& records) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const auto& r : records) bytes.push_back(Bytes(r));
  const auto spec = questions::FileSpecification();
  WriteFile(questions::kFileName, {spec.begin(), spec.end()}, bytes);
}

void WriteMissed(const std::vector<std::pair<int16_t, int16_t>>& numberAndTimes) {
  std::vector<std::vector<uint8_t>> bytes;
  for (auto [number, times] : numberAndTimes) bytes.push_back(Bytes(missed::MissedRecord{number, times}));
  const auto spec = missed::FileSpecification();
  WriteFile(missed::kFileName, {spec.begin(), spec.end()}, bytes);
}

// The flags are cleared before the opens, so afterwards they tell of this opening and not of an
// earlier test's.
void OpenFiles() {
  questions::QuestionFileFailed = false;
  missed::MissedFileFailed = false;
  pools::InitCategoryRanges();
  questions::OpenQuestionFile();
  missed::OpenMissedFile();
  pools::LoadBankPools();
  filesOpen = true;
}

void CloseFiles() {
  questions::CloseQuestionFile();
  missed::CloseMissedFile();
  filesOpen = false;
}

}  // namespace testbank
