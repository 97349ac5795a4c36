// Test fixture: a real record manager server for the tests of any module. StartServer
// runs `recmgr run` on a private socket in a fresh temporary directory and points
// RECMGR_SOCKET at it, so every call of the test process reaches that server.
//
//   TEST(...) { ASSERT_TRUE(recmgrtest::StartServer().ok()); ...; recmgrtest::StopServer(); }
//
// One server at a time per test process. After StopServer, RECMGR_SOCKET still names
// the (now absent) socket, so that no call of the test reaches some other server.
#ifndef EXAMPREP_RECMGR_TESTING_H_
#define EXAMPREP_RECMGR_TESTING_H_

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "recmgr/status.h"

namespace recmgrtest {

// Starts the server with these extra arguments after `run` and waits until it answers.
recmgr::Status StartServer(const std::vector<std::string>& extraArgs = {});

// Asks the server to stop, waits for it to end (killing it if it does not), and removes
// the temporary directory with everything in it.
void StopServer();

// Ends the server at once with SIGKILL, as a crash would; the directory stays.
void KillServer();

// Starts the server again on the same socket and directory, with the same arguments.
recmgr::Status RestartServer();

// Whether a server answers at the fixture's socket now.
bool ServerAnswers();

const std::string& Directory();   // the temporary directory; tests keep their files here
const std::string& SocketPath();
pid_t ServerPid();
std::string ServerLog();          // what the server wrote to stderr so far

// The 32-byte file definition that create takes, field by field; the defaults describe
// a file like "Missed.000" (4-byte records keyed by a 2-byte integer at offset 0).
struct Definition {
  uint16_t recordLength = 4;
  uint16_t pageSize = 2048;
  uint16_t keys = 1;
  uint16_t fileFlags = 1;
  uint16_t keyPosition = 1;  // 1-based
  uint16_t keyLength = 2;
  uint16_t keyFlags = 0x100;
  uint8_t keyType = 1;
};
std::vector<uint8_t> DefinitionBytes(const Definition& definition);

// Runs a shell command; returns its exit code (-1 when it did not exit) and what it
// wrote on standard output and standard error.
int RunCommand(const std::string& command, std::string* output);

}  // namespace recmgrtest

#endif  // EXAMPREP_RECMGR_TESTING_H_
