// The outcome of a step in the record manager's own code (setting up the socket,
// starting the server, the test fixture): ok, or an error with a message for a person.
// Record-manager statuses (the numbers a request answers) are plain integers instead.
#ifndef EXAMPREP_RECMGR_STATUS_H_
#define EXAMPREP_RECMGR_STATUS_H_

#include <string>
#include <utility>

namespace recmgr {

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}
  bool failed_ = false;
  std::string message_;
};

}  // namespace recmgr

#endif  // EXAMPREP_RECMGR_STATUS_H_
