// Writing whole buffers to file descriptors: the one loop that goes on after a partial
// write and after a call that a signal interrupted. And making a data directory and
// syncing a name made in it.
#ifndef EXAMPREP_PLATFORM_FILEIO_H_
#define EXAMPREP_PLATFORM_FILEIO_H_

#include <sys/types.h>

#include <string>
#include <string_view>

namespace fileio {

// Writes all of bytes at the descriptor's position. False on an error, or when a write
// takes nothing; errno then says why.
bool WriteAll(int fd, std::string_view bytes);

// The same at offset of the file, leaving the descriptor's position where it was.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

// Makes path and every missing directory above it for this user alone (mode 0700): a
// student's scores and missed questions are the student's own. An existing directory
// is left as it is. False with errno set on failure (ENOTDIR when something else
// stands in the way).
bool MakePrivateDirectories(const std::string& path);

// Makes a new name in dir durable (best effort: a directory that cannot be synced is
// left as it is).
void SyncDirectory(const std::string& dir);

}  // namespace fileio

#endif  // EXAMPREP_PLATFORM_FILEIO_H_
