// Writing whole buffers to file descriptors: the one loop that goes on after a partial
// write and after a call that a signal interrupted.
#ifndef EXAMPREP_PLATFORM_FILEIO_H_
#define EXAMPREP_PLATFORM_FILEIO_H_

#include <sys/types.h>

#include <string_view>

namespace fileio {

// Writes all of bytes at the descriptor's position. False on an error, or when a write
// takes nothing; errno then says why.
bool WriteAll(int fd, std::string_view bytes);

// The same at offset of the file, leaving the descriptor's position where it was.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset);

}  // namespace fileio

#endif  // EXAMPREP_PLATFORM_FILEIO_H_
