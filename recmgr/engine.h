// The record manager's engine: the open files, each an SQLite database, and the
// operations on them. The server hands it every decoded request together with the
// connection it came on; files and positions belong to that connection.
#ifndef EXAMPREP_RECMGR_ENGINE_H_
#define EXAMPREP_RECMGR_ENGINE_H_

#include <cstdint>

#include "recmgr/protocol.h"

namespace engine {

using ClientId = uint64_t;

// Carries out one request and fills the answer's status, data length, position block,
// data and key. Every operation code is answered; the busy flag and process id are the
// server's business.
void Execute(ClientId client, const protocol::Request& request, protocol::Answer* answer);

// Closes every file the client opened (it went away).
void CloseClient(ClientId client);

// Closes every open file of every client.
void CloseAll();

// Tests only: every file opened from now on may grow to at most this many database
// pages (0: no limit), so that a full disk can be reproduced.
void SetPageLimitForTesting(int pages);

}  // namespace engine

#endif  // EXAMPREP_RECMGR_ENGINE_H_
