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
  // Whether Serve removes the socket file at the end: not one handed over (Adopt).
  bool removeSocket = true;
};

// Takes the lock file beside path (path + ".lock", an flock held until Serve ends),
// then binds a Unix stream socket at path (mode 0600) and listens. While another server
// holds the lock, however slow or stopped it is, nothing is touched and an error says
// one runs already; with the lock free a socket file there is stale and is replaced;
// anything else at that path is refused.
recmgr::Status Listen(const std::string& path, int* listenFd);

// Socket activation: when LISTEN_PID names this process and LISTEN_FDS is 1, takes the
// listening Unix socket at descriptor 3 as *listenFd, its place as *path, and the lock
// beside it. *listenFd stays as it was when nothing was handed over; an error says what
// was handed over wrongly, or that another server holds the lock.
recmgr::Status Adopt(int* listenFd, std::string* path);

// Serves until a stop request, SIGTERM or SIGINT; then closes every file, every
// connection and the socket, and removes the socket file (see Options) and the lock.
// Logs its start, its stop and what goes wrong (recmgr/log.h). Out of
// descriptors, it leaves new clients waiting in the backlog (and does not spin) until a
// connection goes or a second has passed.
void Serve(int listenFd, const std::string& path, const Options& options);

}  // namespace server

#endif  // EXAMPREP_RECMGR_SERVER_H_
