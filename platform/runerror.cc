// The run-time error stop.
#include "platform/runerror.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace runerror {

void Stop(int code, std::string_view place) {
  // Closed first, because the message written to stdout has to reach the terminal after the
  // console has let go of it.
  console::Close(true);
  const std::string message =
      "Runtime error " + std::to_string(code) + " at " + std::string(place) + ".\n";
  fputs(message.c_str(), stdout);
  fflush(stdout);
  std::exit(code);
}

int OpenErrorNumber(int errnoValue) {
  switch (errnoValue) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES: case EPERM: case EROFS: return kAccessDenied;
    // Other errno values pass through unchanged: EMFILE, 24 on Linux, gives 24.
    default: return errnoValue;
  }
}

}  // namespace runerror
