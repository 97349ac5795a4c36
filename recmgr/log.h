// The server's log: one line per event worth keeping (start, stop, refused peers,
// damaged files, I/O errors, transactions the server threw away), never file contents.
// Lines go to standard error ("recmgr: TEXT"; under systemd, the journal) until
// UseFile points the log at a file, where each line carries its time and the pid.
#ifndef EXAMPREP_RECMGR_LOG_H_
#define EXAMPREP_RECMGR_LOG_H_

#include <cstddef>
#include <string>

#include "recmgr/status.h"

namespace rmlog {

// A file grows to about this size; then it becomes PATH.1 (replacing the one before) and
// a new file is begun, so the log never takes more than twice this.
constexpr size_t kDefaultLimit = 1024 * 1024;

// Where `recmgr start` logs: $XDG_STATE_HOME/examprep/recmgr.log when that is absolute,
// else $HOME/.local/state/examprep/recmgr.log.
recmgr::Status DefaultPath(std::string* path);

// Makes the missing directories of path (mode 0700), opens the file for appending (made
// 0600) and sends every later line there. limit bounds it as above.
recmgr::Status UseFile(const std::string& path, size_t limit = kDefaultLimit);

// Writes the formatted text as one line.
void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rmlog

#endif  // EXAMPREP_RECMGR_LOG_H_
