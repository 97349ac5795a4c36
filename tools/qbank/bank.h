// A question bank file "Question.000" in a directory, written and read through the
// record manager (storage/rmcall.h); nothing here shows anything.
//
// Failures come back as a Status whose message a person can read: the file, the step and
// the record manager's status number and text, or, when no record manager answers, how
// to start one.
#ifndef EXAMPREP_TOOLS_QBANK_BANK_H_
#define EXAMPREP_TOOLS_QBANK_BANK_H_

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "recmgr/status.h"
#include "storage/questions.h"

namespace bank {

// The bank's path in dir (dir as given, no check that it exists).
std::string BankPath(const std::string& dir);

// Held by an import from before it reads dir's bank until its new bank is in place, so
// that two imports into one directory take turns: an --append that read the bank while
// another was replacing it would put back the bank without the other's questions. An
// advisory lock on the directory itself, which the rename of the bank leaves in place;
// it goes when the lock is destroyed.
struct DirectoryLock {
  int fd = -1;  // -1: not held (a directory that cannot be opened or locked)
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();
};
// Takes dir's lock, waiting while another import holds it; onWait is called once before
// the wait. A directory that cannot be opened or locked is left unlocked (the import
// then fails or goes on as without the lock).
void LockDirectory(const std::string& dir, DirectoryLock* lock, const std::function<void()>& onWait);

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
