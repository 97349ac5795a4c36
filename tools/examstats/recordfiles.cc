// Reading the missed-questions pool and question texts through the record manager call.
#include "tools/examstats/recordfiles.h"

#include <climits>
#include <cstring>
#include <span>

#include "storage/questions.h"
#include "storage/rmbatch.h"
#include "storage/rmcall.h"

namespace recordfiles {

namespace {

// One record manager file as this tool reads it: its own position block and buffers.
struct File {
  std::string path;
  rmcall::PositionBlock positionBlock{};
  std::vector<uint8_t> record;
  // Holds the room offered before a call and is read afterwards as the length of the record that
  // came back.
  uint16_t dataLength = 0;
  int16_t key = 0;
};

int16_t Call(File& file, int16_t operation) {
  // The key is handed over as the raw bytes of the integer, in the machine's own byte order.
  std::span<uint8_t> key(reinterpret_cast<uint8_t*>(&file.key), sizeof file.key);
  std::vector<uint8_t> name;
  // Open and close pass the zero-terminated path in place of the numeric key. The name lives in
  // this function so that the span stays valid until the call returns.
  if (operation == rmcall::kOpen || operation == rmcall::kClose) {
    name.assign(file.path.begin(), file.path.end());
    name.push_back(0);
    key = name;
  }
  // Every call offers the whole record's room, so that a record of another length shows.
  file.dataLength = static_cast<uint16_t>(file.record.size());
  return rmcall::CallRecordManager(operation, file.positionBlock, file.record, file.dataLength,
                                   key, 0);
}

// Sorts a status into an outcome. File not found means kNoFile only at the "open" step; the same
// status during a read is a failure, with a message such as "cannot read data/Missed.000: " and
// the status text.
Reading Failure(const File& file, const std::string& step, int16_t status) {
  if (status == rmcall::kStatusInactive) return {Outcome::kNoRecordManager, {}};
  if (status == rmcall::kStatusFileNotFound && step == "open") return {Outcome::kNoFile, {}};
  return {Outcome::kFailed, "cannot " + step + " " + file.path + ": " + rmcall::DescribeStatus(status)};
}

// Reports file.dataLength, so the caller must have the offending length there before calling.
Reading WrongLength(const File& file, const char* what) {
  return {Outcome::kFailed, file.path + " is not " + what + ": it holds records of " +
                                std::to_string(file.dataLength) + " bytes"};
}

// Opens the file; on failure the reading that says why.
bool Open(File& file, Reading* reading) {
  const int16_t status = Call(file, rmcall::kOpen);
  if (status == rmcall::kStatusOk) return true;
  *reading = Failure(file, "open", status);
  return false;
}

// Closes the file; a failure to close spoils a reading that went well so far.
void Close(File& file, Reading* reading) {
  const int16_t status = Call(file, rmcall::kClose);
  if (status != rmcall::kStatusOk && reading->outcome == Outcome::kRead) {
    *reading = Failure(file, "close", status);
  }
}

}  // namespace

// Entries read before a failure stay in the vector, so the outcome must be checked to know whether
// the list is complete.
Reading ReadMissed(const std::string& dir, std::vector<missed::MissedRecord>* entries) {
  entries->clear();
  File file;
  file.path = dir + "/" + missed::kFileName;
  // Needed before Open too, since Call offers this buffer's size with every operation.
  file.record.resize(missed::kRecordLength);
  Reading reading;
  if (!Open(file, &reading)) return reading;
  // Many entries a round trip, in number order from the lowest.
  std::vector<uint8_t> buffer(rmbatch::kLargestAnswer);
  rmbatch::Batch batch{buffer};
  // The smallest 16-bit key, so that no entry can lie before the starting point.
  const int16_t lowest = INT16_MIN;
  std::span<const uint8_t> record;
  int16_t status = rmbatch::First(file.positionBlock, batch,
                                  {reinterpret_cast<const uint8_t*>(&lowest), sizeof lowest}, &record);
  for (; status == rmcall::kStatusOk; status = rmbatch::Next(file.positionBlock, batch, &record)) {
    if (record.size() != missed::kRecordLength) {
      // Batch reads do not go through Call, so the length is set here by hand for WrongLength to
      // report.
      file.dataLength = static_cast<uint16_t>(record.size());
      reading = WrongLength(file, "a missed-questions file");
      break;
    }
    missed::MissedRecord entry;
    // The length check above guarantees enough bytes; copying avoids reading the struct through a
    // pointer into the buffer that may not be aligned for it.
    std::memcpy(&entry, record.data(), sizeof entry);
    entries->push_back(entry);
  }
  // End of file is the normal way out of the loop. A wrong length has already changed the outcome
  // and keeps its own message.
  if (reading.outcome == Outcome::kRead && status != rmcall::kStatusOk &&
      status != rmcall::kStatusEndOfFile) {
    reading = Failure(file, "read", status);
  }
  // Reached on every path after a successful open, the failed ones included.
  Close(file, &reading);
  return reading;
}

Reading FirstLines(const std::string& dir, const std::vector<int16_t>& numbers,
                   std::map<int16_t, std::string>* lines) {
  lines->clear();
  File file;
  file.path = dir + "/" + questions::kFileName;
  file.record.resize(questions::kRecordLength);
  Reading reading;
  // With nothing to look up the bank is not opened, so its absence cannot show as an outcome; the
  // reading stays kRead with an empty map.
  if (numbers.empty()) return reading;
  if (!Open(file, &reading)) return reading;
  for (const int16_t number : numbers) {
    file.key = number;
    const int16_t status = Call(file, rmcall::kGetEqual);
    // A number missing from the bank is skipped and the remaining ones are still read; any other
    // bad status ends the loop.
    if (status == rmcall::kStatusKeyNotFound) continue;
    if (status != rmcall::kStatusOk) {
      reading = Failure(file, "read", status);
      break;
    }
    // Checked before the copy, which takes a whole QuestionRecord from the buffer and would
    // otherwise mix in bytes this read did not deliver.
    if (file.dataLength != questions::kRecordLength) {
      reading = WrongLength(file, "a question bank");
      break;
    }
    questions::QuestionRecord question;
    std::memcpy(&question, file.record.data(), sizeof question);
    (*lines)[number] = std::string(question.TextLines[0].text());
  }
  Close(file, &reading);
  return reading;
}

}  // namespace recordfiles
