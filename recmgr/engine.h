// The record manager's engine: the open files, each an SQLite database, and the
// operations on them. The server hands it every decoded request together with the
// connection it came on; files and positions belong to that connection.
#ifndef EXAMPREP_RECMGR_ENGINE_H_
#define EXAMPREP_RECMGR_ENGINE_H_

#include <cstdint>
#include <vector>

#include "recmgr/protocol.h"

namespace engine {

using ClientId = uint64_t;

// Carries out one request and fills the answer's status, data length, position block,
// data and key, and the busy flag when another client's transaction holds the file.
// Every record and transaction operation is answered here; hello, server info and the
// process id are the server's business.
void Execute(ClientId client, const protocol::Request& request, protocol::Answer* answer);

// Aborts the client's transaction and closes every file it opened (it went away).
void CloseClient(ClientId client);

// Aborts every transaction and closes every open file of every client.
void CloseAll();

// Throws away the transactions whose client has been silent for the idle limit
// (protocol::kTransactionIdleSeconds), and closes the files kept open after their last
// close for long enough; MillisecondsToNextExpiry says when to call it next (-1: never).
//
// A file whose last handle goes with nothing written through it stays open for some
// minutes (engine.cc says how long, and how many at most), so that the next open of it,
// as long as the file at its path is still exactly the one left, costs next to nothing;
// a file replaced or changed meanwhile is opened and checked afresh.
void ExpireIdle();
int MillisecondsToNextExpiry();

// The files open to clients by name, with how many handles each has.
std::vector<protocol::ServerInfo::File> OpenFiles();

// Tests only: every file opened from now on may grow to at most this many database
// pages (0: no limit), so that a full disk can be reproduced.
void SetPageLimitForTesting(int pages);

// Tests only: the transaction idle limit in place of kTransactionIdleSeconds.
void SetTransactionIdleLimitForTesting(int milliseconds);

// Tests only: how long a file stays open after its last close (0: it is closed at once).
void SetLingerLimitForTesting(int milliseconds);

}  // namespace engine

#endif  // EXAMPREP_RECMGR_ENGINE_H_
