// The client side of the record manager's socket, shared by everything that talks to
// the server (the call in storage/, recstop, `recmgr status`, the test fixture): where
// the socket is, connecting and reading the greeting, one request and its answer.
#ifndef EXAMPREP_RECMGR_CHANNEL_H_
#define EXAMPREP_RECMGR_CHANNEL_H_

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

#include "recmgr/protocol.h"
#include "recmgr/status.h"

namespace channel {

// The socket's place: $RECMGR_SOCKET when set (it must be absolute, so that the server
// and every client mean the same place whatever their current directories), else
// $XDG_RUNTIME_DIR/recmgr.sock (when that is absolute), else
// /tmp/recmgr-UID/recmgr.sock. That last directory must belong to this user and be
// closed to everyone else; the server creates it (createDirectory) with mode 0700,
// a client only checks it. An error says why the place cannot be used.
recmgr::Status SocketPath(bool createDirectory, std::string* path);

// How long a client waits for the greeting or for an answer before it gives the server
// up: $RECMGR_TIMEOUT_MS when set (tests make it short), else kDefaultAnswerTimeoutMs.
constexpr int kDefaultAnswerTimeoutMs = 10000;
int AnswerTimeoutMs();

enum class ConnectResult {
  kConnected,     // *fd is open, the greeting read and the version agreed
  kAbsent,        // nothing answers there, or not in time
  kRefused,       // a server answers but refuses this user (status 46)
  kDenied,        // this user may not connect to the socket (status 46)
  kNotTrusted,    // the listener is neither this user nor root; nothing was sent (46)
  kIncompatible,  // a server whose greeting this code does not know
};

// What the server said about itself on connect.
struct Peer {
  bool multiUser = false;
  // The protocol version of this connection: the lower of protocol::kVersion and the
  // server's (1 for a server that knows no hello). For kIncompatible, the version field
  // of the greeting that was not understood.
  uint16_t version = 0;
  uid_t uid = 0;  // for kNotTrusted: the listener's
};

// Connects to the socket at path, sends the hello (see protocol.h), reads the server's
// first frame and agrees on the version, waiting at most timeoutMs in all. *fd and
// *peer are set only for kConnected (and peer->version for kIncompatible, peer->uid for
// kNotTrusted).
ConnectResult Connect(const std::string& path, int timeoutMs, int* fd, Peer* peer);

// Writes all bytes, retrying after interruptions. False when the connection broke or,
// with timeoutMs >= 0, when the bytes did not all go within that time.
bool WriteAll(int fd, std::span<const uint8_t> bytes, int timeoutMs = -1);

// Reads exactly one frame's payload. timeoutMs < 0 waits as long as it takes.
// False on a broken connection, a malformed frame or the time running out.
bool ReadFrame(int fd, int timeoutMs, std::vector<uint8_t>* payload);

// Sends one request and reads its answer, within AnswerTimeoutMs(). False when the
// connection broke, the time ran out (then *timedOut, when given, is set) or the answer
// was malformed; the connection is then of no further use.
bool Exchange(int fd, const protocol::Request& request, protocol::Answer* answer,
              bool* timedOut = nullptr);
// The two halves of Exchange, for a request whose answer is read later.
bool SendRequest(int fd, const protocol::Request& request);
bool ReceiveAnswer(int fd, protocol::Answer* answer, bool* timedOut = nullptr);

}  // namespace channel

#endif  // EXAMPREP_RECMGR_CHANNEL_H_
