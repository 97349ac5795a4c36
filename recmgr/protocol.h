// The wire protocol between the record manager server and its clients, over a Unix
// stream socket. Everything here is the contract of both sides; the server, the call in
// storage/, recstop and the test fixture all speak it through these procedures.
//
// Every message is a frame: a 4-byte little-endian payload length, then the payload.
// The payload's first byte says what it is. All integers are little-endian.
//
//   On connect the server sends one frame: a greeting (version, multi-user flag), or,
//   for a client it refuses, an answer with status 46 and then it closes.
//   Then the client sends requests, one at a time, and reads one answer to each.
//
// Versions. Version 1 is the base: the greeting, the request and the answer below, and
// the record operations 0 to 25. Version 2 adds operations only (transactions, the batch
// reads, the batch insert, server info, hello); no frame layout changes. The greeting is the one version 1
// defined, byte for byte, and its version field always says kGreetingVersion (1): a
// version-1 client checks that field and those bytes exactly, so it is still greeted and
// served by any later server. A client that speaks more sends hello (kOpHello) as its
// first request, which may go before the greeting is read (a server reads requests only
// once it has greeted); a server of version 2 or later answers 0 with its own version,
// a version-1 server answers 1 (an operation it does not know), and the connection then
// speaks the lower of the two versions. Operations of a version the server does not
// speak answer 1.
//
// Greeting payload (kGreetingSize bytes):
//   0 u8 kFrameGreeting   1 "RMGR"   5 u16 version (kGreetingVersion)
//   7 u8 flags (bit 0: multi-user)
//
// Request payload: the fields of the interrupt interface's parameter block, then the
// bytes of the data buffer and of the key buffer that the request carries.
//   0 u8  kFrameRequest
//   1 u16 operation code
//   3 u16 data length: bytes offered in the data buffer
//   5 128 position block
// 133 u8  key buffer length, always 255
// 134 u8  key number
// 135 u16 interface identifier 6176h
// 137 u8  mode: 0 single-user, 1 multi-user
// 138 u16 process id (0 single-user, or multi-user before the server assigned one)
// 140 u16 count of data bytes that follow (at most the data length)
// 142 u16 count of key bytes that follow (at most kMaxKeyBytes)
// 144 data bytes, then key bytes
//
// Answer payload:
//   0 u8  kFrameAnswer
//   1 u8  1 when the server is busy and the request must be sent again, else 0
//   2 u16 status
//   4 u16 data length the record manager reports
//   6 128 position block
// 134 u16 process id of the client
// 136 u16 count of data bytes that follow (at most the data length)
// 138 u16 count of key bytes that follow (at most kMaxKeyBytes)
// 140 data bytes, then key bytes
//
// A frame whose length is zero or above kMaxFrameLength, whose payload type is unknown,
// whose counts do not add up to its length, or whose fixed fields hold values outside
// their ranges is malformed; the server closes a connection that sends one.
//
// Operations of version 2:
//
// Hello (kOpHello). Request data: u16 the client's highest version. Answer: status 0,
// data u16 the server's highest version. Never busy; sent single-user, before the
// client knows whether the server runs multi-user.
//
// Transactions: begin (kOpBegin), end (kOpEnd), abort (kOpAbort), one at a time per
// connection; none of them carries data, key or position block.
//   - A file joins the transaction at the first request of this connection that reads or
//     writes its records after begin. From then until end or abort, the requests of
//     other connections that read or write that file's records are answered busy
//     (multi-user; single-user requests, which are never answered busy, get 85): so a
//     read-then-update inside a transaction cannot meet a second process in between.
//     Open is served as usual; a close of a file that joined the transaction answers 41.
//   - Writes inside are seen by this connection at once and by the others only after
//     end. End makes them durable together: one synchronous commit per file that
//     joined, and answers 0 only when every file committed. Each file's writes are all
//     or nothing; across files the commits are made one after the other, so a crash or a
//     failing disk in the middle of end can leave the earlier files committed and the
//     later ones not (end then answers the failure's status: 18, 2).
//   - Abort throws the writes away; so does a connection that drops, a stop request, and
//     the server when the transaction's connection sends nothing for
//     kTransactionIdleSeconds (a transaction cannot hold files for ever). After such an
//     abort by the server, or when the engine lost the transaction on a disk error,
//     every request of the connection but end and abort answers 36 until the client
//     ends (answers 36) or aborts (answers 0) it: no write of the lost transaction's
//     caller is ever made on its own.
//   - Begin inside a transaction answers 37; end or abort outside one answers 39.
//     Create is not part of a transaction (it builds and renames a whole file).
//
// Batch read (kOpGetBatch): many records in key order in one answer. With a key in the
// key buffer it starts at the first record whose key is greater than or equal to it (as
// get-greater-or-equal); with no key bytes at all it goes on after the current record (as
// get-next). It returns as many whole records as fit the data length offered and leaves
// the position on the last one returned, so that get-next, and the next batch, go on
// after it; the key buffer receives that record's key. Answer data:
//   0 u16 count of records in this answer (at least 1)
//   2 u8  flags: bit 0 (kBatchEndOfFile) when no record follows the last one here
//   3     count entries: u16 record length, then the record's bytes
// and the data length is the bytes used. Status 9 when no record lies there (the
// position then stands after the last record), 22 when the first record does not fit
// the data length offered (the position is not moved), 8 for no current record, 2 when
// the file gives a key out of order (it is damaged; the batch ends before that record).
//
// Batch read of parts (kOpGetBatchParts): the batch read above, handing out of each
// record only some byte ranges of it (a scan that needs two fields of each record moves
// a few bytes of it, not the whole record). The request names the ranges in its data:
//   0 u16 count of parts (1 to kMaxBatchParts)
//   2     count entries: u16 offset in the record, u16 length
// (EncodeBatchParts), and is otherwise the batch read's: the key buffer where it starts
// or no key bytes, the data length the room the answer may take. Answer data:
//   0 u16 count of records in this answer (at least 1)
//   2 u8  flags: bit 0 (kBatchEndOfFile) when no record follows the last one here
//   3     count entries: u16 the record's whole length, u16 count of bytes that follow,
//         then the bytes of each part in turn, each cut off at the end of the record
// The position and statuses are the batch read's, and 22 for a malformed list of parts.
//
// Batch insert (kOpInsertBatch): many records in one request, all or none. The data is
// laid out as a batch read's answer data with its flags 0 (EncodeBatchRecords), the data
// length is its size. Each record is checked and inserted as an insert would be, in
// order; when one fails none of them stays in, and the status is that record's (22 for
// data that does not hold what its counts say). Outside a transaction the batch is
// written with one synchronous commit; inside one it is a part of it. Answer data: u16,
// the count of records inserted (all of them) or, on a failure, the place (from 0) of
// the record that failed (the count, when the commit failed); data length 2. A batch
// refused whole before any record is tried (malformed data, a key number other than 0,
// a read-only file, or a status the file's handle gives every request) has no answer
// data. On success the position is on the last record, whose key the key buffer
// receives; on a failure it has not moved.
//
// Server info (kOpServerInfo): which server answers. No position block, key or data
// sent. Answer data (as much as fits the data length offered; the files that do not fit
// are left out, the count of those listed says so):
//   0 u32 process id          4 u16 highest protocol version    6 u32 seconds running
//  10 u16 files open         12 u16 files listed below          14 u16 socket path length
//  16     socket path bytes, then per file listed: u16 handles, u16 name length, name
#ifndef EXAMPREP_RECMGR_PROTOCOL_H_
#define EXAMPREP_RECMGR_PROTOCOL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace protocol {

// The highest protocol version this code speaks (see Versions above). The greeting
// always carries kGreetingVersion.
constexpr uint16_t kVersion = 2;
constexpr uint16_t kGreetingVersion = 1;

constexpr int kPositionBlockSize = 128;
using PositionBlock = std::array<uint8_t, kPositionBlockSize>;

constexpr uint8_t kKeyBufferLength = 255;   // the parameter block's key buffer length byte
constexpr uint16_t kInterfaceId = 0x6176;
// Keys of this store are short; open and create carry an absolute file name instead.
constexpr size_t kMaxKeyBytes = 4096;
constexpr size_t kMaxDataBytes = 65535;

constexpr uint8_t kFrameGreeting = 1;
constexpr uint8_t kFrameRequest = 2;
constexpr uint8_t kFrameAnswer = 3;

constexpr size_t kFrameHeaderSize = 4;
constexpr size_t kGreetingSize = 8;
constexpr size_t kRequestFixedSize = 144;
constexpr size_t kAnswerFixedSize = 140;
constexpr size_t kMaxFrameLength = kRequestFixedSize + kMaxDataBytes + kMaxKeyBytes;

constexpr uint8_t kGreetingMultiUser = 1;

constexpr uint8_t kModeSingleUser = 0;
constexpr uint8_t kModeMultiUser = 1;

// Operation codes.
constexpr int16_t kOpOpen = 0;
constexpr int16_t kOpClose = 1;
constexpr int16_t kOpInsert = 2;
constexpr int16_t kOpUpdate = 3;
constexpr int16_t kOpGetEqual = 5;
constexpr int16_t kOpGetNext = 6;
constexpr int16_t kOpGetGreaterOrEqual = 9;
constexpr int16_t kOpGetLessOrEqual = 11;
constexpr int16_t kOpCreate = 14;
constexpr int16_t kOpStop = 25;
// Version 2.
constexpr int16_t kOpBegin = 19;
constexpr int16_t kOpEnd = 20;
constexpr int16_t kOpAbort = 21;
constexpr int16_t kOpGetBatch = 60;
constexpr int16_t kOpServerInfo = 61;
constexpr int16_t kOpHello = 62;
constexpr int16_t kOpGetBatchParts = 63;
constexpr int16_t kOpInsertBatch = 64;

// A transaction whose connection has sent nothing for this long is aborted.
constexpr int kTransactionIdleSeconds = 10;

constexpr size_t kBatchHeaderSize = 3;
constexpr size_t kBatchEntryHeaderSize = 2;
constexpr uint8_t kBatchEndOfFile = 1;
constexpr size_t kBatchPartEntryHeaderSize = 4;
constexpr size_t kMaxBatchParts = 8;
constexpr size_t kServerInfoFixedSize = 16;

// Statuses the server answers.
constexpr int16_t kStatusOk = 0;
constexpr int16_t kStatusInvalidOperation = 1;
constexpr int16_t kStatusIoError = 2;
constexpr int16_t kStatusNoOpen = 3;
constexpr int16_t kStatusKeyNotFound = 4;
constexpr int16_t kStatusDuplicate = 5;
constexpr int16_t kStatusInvalidKeyNumber = 6;
constexpr int16_t kStatusInvalidPositioning = 8;
constexpr int16_t kStatusEndOfFile = 9;
constexpr int16_t kStatusModifiable = 10;
constexpr int16_t kStatusInvalidFileName = 11;
constexpr int16_t kStatusFileNotFound = 12;
constexpr int16_t kStatusDiskFull = 18;
constexpr int16_t kStatusInactive = 20;
constexpr int16_t kStatusKeyBuffer = 21;
constexpr int16_t kStatusRecordBuffer = 22;
constexpr int16_t kStatusPageSize = 24;
constexpr int16_t kStatusCreateIoError = 25;
constexpr int16_t kStatusNumberOfKeys = 26;
constexpr int16_t kStatusKeyPosition = 27;
constexpr int16_t kStatusRecordLength = 28;
constexpr int16_t kStatusKeyLength = 29;
constexpr int16_t kStatusNotRecordManagerFile = 30;
constexpr int16_t kStatusAccessDenied = 46;
constexpr int16_t kStatusTransaction = 36;
constexpr int16_t kStatusBeginTransaction = 37;
constexpr int16_t kStatusEndAbort = 39;
constexpr int16_t kStatusTransactionOpenClose = 41;
constexpr int16_t kStatusKeyType = 49;
constexpr int16_t kStatusInvalidInterface = 53;
constexpr int16_t kStatusFileInUse = 85;

// Whether a request of this operation carries the data buffer's bytes to the server:
// only those that read it (insert, update, create, hello, the batch read of parts and
// the batch insert). The others send the length alone.
bool OperationSendsData(int16_t operation);
// How many of the bytes offered in the data buffer go with the request: all of them for
// the operations above, but for the batch read of parts only its list of parts (the
// first bytes, as many as their count says), whose data length is the answer's room.
size_t RequestDataBytes(int16_t operation, std::span<const uint8_t> offered);

struct Greeting {
  uint16_t version = kGreetingVersion;
  bool multiUser = true;
};

struct Request {
  int16_t operation = 0;
  uint16_t dataLength = 0;
  PositionBlock positionBlock{};
  uint8_t keyNumber = 0;
  uint8_t mode = kModeSingleUser;
  uint16_t processId = 0;
  std::vector<uint8_t> data;
  std::vector<uint8_t> key;
};

struct Answer {
  bool busy = false;
  int16_t status = 0;
  uint16_t dataLength = 0;
  PositionBlock positionBlock{};
  uint16_t processId = 0;
  std::vector<uint8_t> data;
  std::vector<uint8_t> key;
};

// Whole frames, header included, ready to send. A request or answer whose byte counts
// break the limits above is not encoded (the result is empty): callers keep to them.
std::vector<uint8_t> EncodeGreeting(const Greeting& greeting);
std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeAnswer(const Answer& answer);

// Splitting a byte stream into frames. kNeedMore: the buffer holds no whole frame yet
// (but what it holds is a valid beginning); kFrame: *payload is the first frame's
// payload and *frameLength its length with the header; kMalformed: the stream is bad.
enum class FrameResult { kNeedMore, kFrame, kMalformed };
FrameResult SplitFrame(std::span<const uint8_t> buffer, std::span<const uint8_t>* payload,
                       size_t* frameLength);

// Payload decoders: true when every field is valid; the output is filled only then.
bool DecodeGreeting(std::span<const uint8_t> payload, Greeting* greeting);
bool DecodeRequest(std::span<const uint8_t> payload, Request* request);
bool DecodeAnswer(std::span<const uint8_t> payload, Answer* answer);

// The data of a hello request and of its answer: one version number.
std::vector<uint8_t> EncodeHello(uint16_t version);
bool DecodeHello(std::span<const uint8_t> data, uint16_t* version);

// One record of a batch answer's data: *offset starts at 0; each call hands out the next
// record and moves *offset on. False at the end of the records or when the data does not
// hold what its counts say (then nothing is handed out).
bool NextBatchRecord(std::span<const uint8_t> data, size_t* offset, std::span<const uint8_t>* record);

// The byte ranges a batch read of parts hands out of each record.
struct BatchPart {
  uint16_t offset = 0;
  uint16_t length = 0;
};
std::vector<uint8_t> EncodeBatchParts(std::span<const BatchPart> parts);
// True when data is a valid list of 1 to kMaxBatchParts parts, exactly.
bool DecodeBatchParts(std::span<const uint8_t> data, std::vector<BatchPart>* parts);
// The bytes the parts take of a record of this length.
size_t BatchPartBytes(std::span<const BatchPart> parts, size_t recordLength);
// One record of a batch read of parts, as NextBatchRecord hands out whole ones: its
// whole length and the bytes of its parts.
bool NextBatchPart(std::span<const uint8_t> data, size_t* offset, uint16_t* recordLength,
                   std::span<const uint8_t>* bytes);

// The data of a batch insert: the records, each at most kMaxDataBytes long. Empty when
// they are none or do not fit one request (kMaxDataBytes).
std::vector<uint8_t> EncodeBatchRecords(std::span<const std::span<const uint8_t>> records);

struct ServerInfo {
  uint32_t pid = 0;
  uint16_t version = 0;
  uint32_t secondsRunning = 0;
  uint16_t filesOpen = 0;
  std::string socketPath;
  struct File {
    uint16_t handles = 0;
    std::string name;
  };
  std::vector<File> files;  // as many as fit
};
// Encodes into at most capacity bytes, leaving out the files that do not fit.
std::vector<uint8_t> EncodeServerInfo(const ServerInfo& info, size_t capacity);
bool DecodeServerInfo(std::span<const uint8_t> data, ServerInfo* info);

// The first byte of a payload, or 0 for an empty one.
uint8_t PayloadType(std::span<const uint8_t> payload);

// Little-endian fields, for the frame code and for the file layouts of the server.
inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace protocol

#endif  // EXAMPREP_RECMGR_PROTOCOL_H_
