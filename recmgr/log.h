// The server's log: one line per event worth keeping (start, stop, refused peers,
// damaged files, I/O errors, transactions the server threw away), never file contents.
// Lines go to standard error until OpenFile points the log at a file.
#ifndef EXAMPREP_RECMGR_LOG_H_
#define EXAMPREP_RECMGR_LOG_H_

namespace rmlog {

// Writes "recmgr: " and the formatted text as one line.
void Write(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rmlog

#endif  // EXAMPREP_RECMGR_LOG_H_
