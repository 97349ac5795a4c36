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
// Greeting payload (kGreetingSize bytes):
//   0 u8 kFrameGreeting   1 "RMGR"   5 u16 version   7 u8 flags (bit 0: multi-user)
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
#ifndef EXAMPREP_RECMGR_PROTOCOL_H_
#define EXAMPREP_RECMGR_PROTOCOL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace protocol {

// Bumped whenever a frame's layout or meaning changes; both sides must agree.
constexpr uint16_t kVersion = 1;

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
constexpr int16_t kStatusKeyType = 49;
constexpr int16_t kStatusInvalidInterface = 53;
constexpr int16_t kStatusFileInUse = 85;

// Whether a request of this operation carries the data buffer's bytes to the server:
// only those that read it (insert, update, create). The others send the length alone.
bool OperationSendsData(int16_t operation);

struct Greeting {
  uint16_t version = kVersion;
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
