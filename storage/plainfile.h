// The plain data files of the data directory ("Scores.Dat", "History.Dat") as the
// programs and tools open them: never blocking on what stands in a file's place (a FIFO,
// a device), and refusing anything that is not a plain file. Nothing here shows
// anything.
#ifndef EXAMPREP_STORAGE_PLAINFILE_H_
#define EXAMPREP_STORAGE_PLAINFILE_H_

#include <string>
#include <sys/types.h>

#include "recmgr/status.h"

namespace plainfile {

// Opens path with flags (O_NONBLOCK and O_CLOEXEC are added; mode is for O_CREAT). On
// failure returns -1 with *status saying why and *openError the open's errno, or 0 when
// the open succeeded and the file was refused as not plain.
int Open(const std::string& path, int flags, mode_t mode, recmgr::Status* status, int* openError);

// Reads from the descriptor's position to the end of the file.
recmgr::Status ReadToEnd(int fd, const std::string& path, std::string* bytes);

// Reads the whole file, read-only. A missing file is Ok with no bytes and *missing set.
recmgr::Status ReadWhole(const std::string& path, std::string* bytes, bool* missing);

}  // namespace plainfile

#endif  // EXAMPREP_STORAGE_PLAINFILE_H_
