// The server's log lines.
#include "recmgr/log.h"

#include <cstdarg>
#include <cstdio>

namespace rmlog {

void Write(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "recmgr: %s\n", line);
}

}  // namespace rmlog
