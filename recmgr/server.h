// The record manager server: the listening socket and the loop that serves every
// connected client. Each client is checked by its uid before anything it sends is read,
// then greeted and served one request at a time; no client can hold up another.
#ifndef EXAMPREP_RECMGR_SERVER_H_
#define EXAMPREP_RECMGR_SERVER_H_

#include <string>

#include "recmgr/status.h"

namespace server {

struct Options {
  // Tests only: answer this many multi-user requests with busy before serving any.
  int busyAnswers = 0;
  // Tests only: the transaction idle limit in milliseconds (0: the protocol's).
  int transactionIdleMs = 0;
};

// Takes the lock file beside path (path + ".lock", an flock held until Serve ends),
// then binds a Unix stream socket at path (mode 0600) and listens. While another server
// holds the lock, however slow or stopped it is, nothing is touched and an error says
// one runs already; with the lock free a socket file there is stale and is replaced;
// anything else at that path is refused.
recmgr::Status Listen(const std::string& path, int* listenFd);

// Serves until a stop request, SIGTERM or SIGINT; then closes every file, every
// connection and the socket, and removes the socket file and the lock. Out of
// descriptors, it leaves new clients waiting in the backlog (and does not spin) until a
// connection goes or a second has passed.
void Serve(int listenFd, const std::string& path, const Options& options);

}  // namespace server

#endif  // EXAMPREP_RECMGR_SERVER_H_
