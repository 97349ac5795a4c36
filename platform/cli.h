// What every program of the project says about itself on the command line: --help and
// --version, and the short usage for a wrong command line. One version for all of them,
// from the build.
#ifndef EXAMPREP_PLATFORM_CLI_H_
#define EXAMPREP_PLATFORM_CLI_H_

namespace cli {

// The project's version, as the build sets it ("1.0.0").
const char* Version();

// For a program's argument: "--help" writes usage to standard output, "--version"
// writes "PROGRAM VERSION" as one line; both return exit code 0. Any other argument
// returns -1 and writes nothing.
int StandardOption(const char* program, const char* argument, const char* usage);

// A wrong command line: "PROGRAM: MESSAGE" (when message is not null) and the usage on
// standard error; returns exit code 2.
int UsageError(const char* program, const char* usage, const char* message = nullptr);

}  // namespace cli

#endif  // EXAMPREP_PLATFORM_CLI_H_
