// --help, --version and the usage error of every program.
#include "platform/cli.h"

#include <cstdio>
#include <cstring>

namespace cli {

// Text the user asked for goes to standard output with code 0 and a complaint goes to standard
// error with code 2, so redirected output stays free of a wrong call's usage.
const char* Version() { return EXAMPREP_VERSION; }

int StandardOption(const char* program, const char* argument, const char* usage) {
  if (std::strcmp(argument, "--help") == 0) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (std::strcmp(argument, "--version") == 0) {
    std::printf("%s %s\n", program, Version());
    return 0;
  }
  return -1;
}

int UsageError(const char* program, const char* usage, const char* message) {
  if (message != nullptr) std::fprintf(stderr, "%s: %s\n", program, message);
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace cli
