// What examstats reads through the record manager (storage/rmcall.h): every entry of the
// missed-questions pool "Missed.000" and the first text line of some questions of the
// bank "Question.000". Only open, reads and close are sent: neither file is created or
// changed, and a missing file stays missing.
#ifndef EXAMPREP_TOOLS_EXAMSTATS_RECORDFILES_H_
#define EXAMPREP_TOOLS_EXAMSTATS_RECORDFILES_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "storage/missed.h"

namespace recordfiles {

// How a reading went.
enum class Outcome {
  kRead,             // the file was read
  kNoRecordManager,  // no record manager answers (status 20)
  kNoFile,           // the file does not exist (status 12)
  kFailed,           // anything else; the message says what
};

struct Reading {
  Outcome outcome = Outcome::kRead;
  std::string message;  // for kFailed: the file, the step, the status and its text
};

// Every entry of dir/Missed.000, in number order.
Reading ReadMissed(const std::string& dir, std::vector<missed::MissedRecord>* entries);

// The first text line (CP437, as stored) of each of numbers that dir/Question.000 holds;
// a number the bank lacks gets no entry.
Reading FirstLines(const std::string& dir, const std::vector<int16_t>& numbers,
                   std::map<int16_t, std::string>* lines);

}  // namespace recordfiles

#endif  // EXAMPREP_TOOLS_EXAMSTATS_RECORDFILES_H_
