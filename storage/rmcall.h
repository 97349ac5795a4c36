// The program's single gateway to the record manager: CallRecordManager carries one
// request to the record manager server and returns its status. The server is found at
// its socket (see recmgr/channel.h); when none answers there, the call answers 20
// ("Record Manager Inactive") and touches none of the caller's buffers.
//
// ShowStatusError is the one place where a failed request is shown to the student; it
// stands apart (rmcall_popup.cc, in the storage library) so that the call itself and
// StatusText link no screen runtime (library examprep_rmcall).
//
// One connection per process, opened by the first call and kept. The listener must be
// this user or root (else 46, and nothing is sent); a socket this user may not reach
// answers 46 too. An answer that does not come within channel::AnswerTimeoutMs() (a
// stopped or wedged server) answers 20, and the connection is given up.
//
// A connection that breaks (the server restarted) is opened again once, at the next
// call, and every file the process had open is opened again on it and put back on its
// current record: the caller's position blocks go on naming their files. A transaction
// that was open on the old connection is lost with it; until the caller ends it (36)
// or aborts it (0), every call answers 36 and nothing is sent. A forked child starts
// afresh: no connection, no files, no transaction of its parent's.
//
// The first call also settles whether the record manager runs multi-user; multi-user
// requests carry the ProcessId the first of them obtained, and a busy answer is sent
// again after a short wait, as often as it takes.
#ifndef EXAMPREP_STORAGE_RMCALL_H_
#define EXAMPREP_STORAGE_RMCALL_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace rmcall {

constexpr int kPositionBlockSize = 128;
// Opaque to the program: all zero before the open, then handed unchanged to every call
// on that file.
using PositionBlock = std::array<uint8_t, kPositionBlockSize>;

// Operation codes.
constexpr int16_t kOpen = 0;
constexpr int16_t kClose = 1;
constexpr int16_t kInsert = 2;
constexpr int16_t kUpdate = 3;
constexpr int16_t kGetEqual = 5;
constexpr int16_t kGetNext = 6;
constexpr int16_t kGetGreaterOrEqual = 9;
constexpr int16_t kGetLessOrEqual = 11;
constexpr int16_t kCreate = 14;
constexpr int16_t kStop = 25;
// Transactions (per process): the writes between begin and end become visible and
// durable together at end; abort, or a process that ends inside one, throws them away.
// Meanwhile other processes' requests on the files it touched wait (busy answers).
// recmgr/protocol.h tells the whole contract.
constexpr int16_t kBeginTransaction = 19;
constexpr int16_t kEndTransaction = 20;
constexpr int16_t kAbortTransaction = 21;
// Many records in key order in one answer, whole or some bytes of each; storage/rmbatch.h
// reads them. Many records inserted in one request, all or none. recmgr/protocol.h
// lays them out.
constexpr int16_t kGetBatch = 60;
constexpr int16_t kGetBatchParts = 63;
constexpr int16_t kInsertBatch = 64;

// The statuses the program tests; every other non-zero status is a failure.
constexpr int16_t kStatusOk = 0;
constexpr int16_t kStatusKeyNotFound = 4;  // get-equal found no such key
constexpr int16_t kStatusEndOfFile = 9;
constexpr int16_t kStatusFileNotFound = 12;
constexpr int16_t kStatusInactive = 20;
// Transactions: begin inside one (37), end or abort outside one (39), a transaction the
// record manager threw away (36), a close of a file inside one (41).
constexpr int16_t kStatusTransaction = 36;
constexpr int16_t kStatusBeginTransaction = 37;
constexpr int16_t kStatusEndAbort = 39;
constexpr int16_t kStatusTransactionOpenClose = 41;

// Sends one request. dataLength is in and out: the bytes offered in dataBuffer, and on
// return the length the record manager reports (a read: the record's length). For open,
// close and create the key buffer holds the file name followed by a zero byte; a
// relative name is made absolute against the current directory. Only the low byte of
// keyNumber is sent. Nothing beyond either span is ever read or written.
int16_t CallRecordManager(int16_t operation, PositionBlock& positionBlock,
                          std::span<uint8_t> dataBuffer, uint16_t& dataLength,
                          std::span<uint8_t> keyBuffer, int16_t keyNumber);

// Sends a read now and answers it later, so that the record manager works on it while
// the program does something else (draws the welcome screen): the next call of exactly
// this request (operation, position block, data, data length, key and key number) gets
// its answer without sending anything; any other call first waits for it and drops it
// (the file's position is then where that read left it, so send ahead only a read that
// the next call will make), and only a read, whose answer may go unused, is sent so. Nothing is sent while no
// connection is open or a transaction is lost, or for an operation that writes.
void CallAhead(int16_t operation, PositionBlock& positionBlock, std::span<const uint8_t> dataBuffer,
               uint16_t dataLength, std::span<const uint8_t> keyBuffer, int16_t keyNumber);

extern uint16_t ProcessId;       // 0 until the first multi-user request obtained one
extern bool MultiUser;           // the record manager runs multi-user
extern bool MultiUserChecked;    // MultiUser is settled

// The text shown for a status, blank-padded: 26 characters for 1 to 57 and for statuses
// without an entry ("Unknown Status"), 18 characters for 80 to 93.
const char* StatusText(int status);
// A status for a message of a tool: "record manager status N (its text, unpadded)".
std::string DescribeStatus(int status);

// Shows the "ERROR CODE" pop-up for a status: a 32x7 box at row 9, column 25 with the
// number and its text, over a saved screen; returns when a key closes it (any key, taken
// whole), with the screen exactly as it was.
void ShowStatusError(int status);

// The operating system's major version, which the multi-user test reads (below 3 the
// record manager is taken as single-user and the test is made again at the next call).
// Tests replace it.
extern int (*OsMajorVersion)();

}  // namespace rmcall

#endif  // EXAMPREP_STORAGE_RMCALL_H_
