// A question bank file "Question.000" in a directory, written and read through the
// record manager (storage/rmcall.h); nothing here shows anything.
//
// Failures come back as a Status whose message a person can read: the file, the step and
// the record manager's status number and text, or, when no record manager answers, how
// to start one.
#ifndef EXAMPREP_TOOLS_QBANK_BANK_H_
#define EXAMPREP_TOOLS_QBANK_BANK_H_

#include <span>
#include <string>
#include <vector>

#include "recmgr/status.h"
#include "storage/questions.h"

namespace bank {

// The bank's path in dir (dir as given, no check that it exists).
std::string BankPath(const std::string& dir);

// What stands at dir/Question.000 before it is replaced.
struct Inspection {
  enum Kind { kAbsent, kBank, kNotABank } kind = kAbsent;
  long questions = 0;  // kBank: how many it holds
  std::string why;     // kNotABank: what it is instead, for a person
};

// Looks at dir/Question.000: nothing there; a question bank (record-manager file of
// 1385-byte records) and its size; or something else (not a plain file, not a
// record-manager file, a damaged one, records of another length). A failure to ask
// (no record manager, access denied) is an error.
recmgr::Status Inspect(const std::string& dir, Inspection* inspection);

// Replaces dir/Question.000 by a bank of exactly these records: builds a new file
// beside it (create, open, the inserts in one transaction, close) and renames it over
// the old one only when all of that succeeded: the rename is the moment the new bank
// becomes real. On any failure the old bank (or its absence) is
// left as it was and the new file is removed. SIGINT, SIGTERM and SIGHUP while it
// builds remove the new file too; new files that a process no longer running left
// behind in dir (a kill it could not catch) are removed first.
recmgr::Status Replace(const std::string& dir, std::span<const questions::QuestionRecord> records);

// Reads every record of dir/Question.000 in ascending number order.
recmgr::Status ReadAll(const std::string& dir, std::vector<questions::QuestionRecord>* records);

}  // namespace bank

#endif  // EXAMPREP_TOOLS_QBANK_BANK_H_
