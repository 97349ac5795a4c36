// Encoding and decoding of the record manager's frames. The decoders take nothing on
// trust: every length is checked against the bytes really present and the limits.
#include "recmgr/protocol.h"

#include <algorithm>
#include <cstring>

namespace protocol {
namespace {

// Follows the type byte in a greeting; DecodeGreeting refuses a peer that does not send exactly
// these four bytes.
constexpr uint8_t kMagic[4] = {'R', 'M', 'G', 'R'};

// Request field offsets.
constexpr size_t kReqOperation = 1;
constexpr size_t kReqDataLength = 3;
// The block fills bytes 5 to 132, which is why the next field starts at 133. These offsets count
// from the payload's first byte, the frame type, not from the frame header.
constexpr size_t kReqPositionBlock = 5;
constexpr size_t kReqKeyBufferLength = 133;
constexpr size_t kReqKeyNumber = 134;
constexpr size_t kReqInterfaceId = 135;
constexpr size_t kReqMode = 137;
constexpr size_t kReqProcessId = 138;
// The number of data bytes really sent, as against kReqDataLength, the length the caller declares.
// The first may be smaller but not larger: a server info request declares the maximum and sends
// nothing.
constexpr size_t kReqDataBytes = 140;
constexpr size_t kReqKeyBytes = 142;

// Answer field offsets.
constexpr size_t kAnsBusy = 1;
constexpr size_t kAnsStatus = 2;
constexpr size_t kAnsDataLength = 4;
constexpr size_t kAnsPositionBlock = 6;
constexpr size_t kAnsProcessId = 134;
constexpr size_t kAnsDataBytes = 136;
constexpr size_t kAnsKeyBytes = 138;

// The last field is a two-byte length, so the variable part begins right after it: 142 + 2 = 144
// for a request, 138 + 2 = 140 for an answer. A field added or moved without changing the fixed
// size stops the build here.
static_assert(kReqKeyBytes + 2 == kRequestFixedSize);
static_assert(kAnsKeyBytes + 2 == kAnswerFixedSize);
// An answer with the most data and the longest key must still pass the length check in SplitFrame.
static_assert(kMaxFrameLength >= kAnswerFixedSize + kMaxDataBytes + kMaxKeyBytes);

// The length in the header counts the payload only, not the header itself. The payload starts
// zeroed, and the callers fill it in.
std::vector<uint8_t> StartFrame(size_t payloadLength) {
  std::vector<uint8_t> frame(kFrameHeaderSize + payloadLength, 0);
  StoreU32(frame.data(), uint32_t(payloadLength));
  return frame;
}

}  // namespace

bool OperationSendsData(int16_t operation) {
  return operation == kOpInsert || operation == kOpUpdate || operation == kOpCreate ||
         operation == kOpHello || operation == kOpGetBatchParts || operation == kOpInsertBatch;
}

// How many of the offered bytes need to travel. Operations that only receive data send none. For
// kOpGetBatchParts the buffer may be much larger than the list of parts at its start, so only the
// list goes: a count of 3 in a 100-byte buffer gives 2 + 4 * 3 = 14 bytes. A buffer too short to
// hold a count is sent as it is.
size_t RequestDataBytes(int16_t operation, std::span<const uint8_t> offered) {
  if (!OperationSendsData(operation)) return 0;
  if (operation != kOpGetBatchParts || offered.size() < 2) return offered.size();
  return std::min(offered.size(), 2 + 4 * size_t(LoadU16(offered.data())));
}

std::vector<uint8_t> EncodeGreeting(const Greeting& greeting) {
  std::vector<uint8_t> frame = StartFrame(kGreetingSize);
  uint8_t* p = frame.data() + kFrameHeaderSize;
  p[0] = kFrameGreeting;
  std::memcpy(p + 1, kMagic, sizeof kMagic);
  StoreU16(p + 5, greeting.version);
  p[7] = greeting.multiUser ? kGreetingMultiUser : 0;
  return frame;
}

// Returns an empty vector for a request that DecodeRequest would refuse on the same grounds: more
// data than declared, too long a key, an unknown mode, or a process id in single-user mode. A real
// frame is never empty, so callers can tell the two apart.
std::vector<uint8_t> EncodeRequest(const Request& r) {
  if (r.data.size() > r.dataLength || r.key.size() > kMaxKeyBytes ||
      (r.mode != kModeSingleUser && r.mode != kModeMultiUser) ||
      (r.mode == kModeSingleUser && r.processId != 0)) {
    return {};
  }
  std::vector<uint8_t> frame = StartFrame(kRequestFixedSize + r.data.size() + r.key.size());
  uint8_t* p = frame.data() + kFrameHeaderSize;
  p[0] = kFrameRequest;
  StoreU16(p + kReqOperation, uint16_t(r.operation));
  StoreU16(p + kReqDataLength, r.dataLength);
  std::memcpy(p + kReqPositionBlock, r.positionBlock.data(), kPositionBlockSize);
  p[kReqKeyBufferLength] = kKeyBufferLength;
  p[kReqKeyNumber] = r.keyNumber;
  StoreU16(p + kReqInterfaceId, kInterfaceId);
  p[kReqMode] = r.mode;
  StoreU16(p + kReqProcessId, r.processId);
  StoreU16(p + kReqDataBytes, uint16_t(r.data.size()));
  StoreU16(p + kReqKeyBytes, uint16_t(r.key.size()));
  if (!r.data.empty()) std::memcpy(p + kRequestFixedSize, r.data.data(), r.data.size());
  if (!r.key.empty()) std::memcpy(p + kRequestFixedSize + r.data.size(), r.key.data(), r.key.size());
  return frame;
}

// As with requests, an empty vector means the answer breaks a limit and nothing should be sent.
// Data comes straight after the fixed part and the key after the data, with no padding between
// them.
std::vector<uint8_t> EncodeAnswer(const Answer& a) {
  if (a.data.size() > a.dataLength || a.key.size() > kMaxKeyBytes) return {};
  std::vector<uint8_t> frame = StartFrame(kAnswerFixedSize + a.data.size() + a.key.size());
  uint8_t* p = frame.data() + kFrameHeaderSize;
  p[0] = kFrameAnswer;
  p[kAnsBusy] = a.busy ? 1 : 0;
  StoreU16(p + kAnsStatus, uint16_t(a.status));
  StoreU16(p + kAnsDataLength, a.dataLength);
  std::memcpy(p + kAnsPositionBlock, a.positionBlock.data(), kPositionBlockSize);
  StoreU16(p + kAnsProcessId, a.processId);
  StoreU16(p + kAnsDataBytes, uint16_t(a.data.size()));
  StoreU16(p + kAnsKeyBytes, uint16_t(a.key.size()));
  if (!a.data.empty()) std::memcpy(p + kAnswerFixedSize, a.data.data(), a.data.size());
  if (!a.key.empty()) std::memcpy(p + kAnswerFixedSize + a.data.size(), a.key.data(), a.key.size());
  return frame;
}

// Looks for one whole frame at the start of buffer. The outputs are set only for kFrame; payload
// then points into buffer, so it must be used before those bytes are moved or dropped. frameLength
// is what the caller has to remove to reach the next frame, as more may follow.
FrameResult SplitFrame(std::span<const uint8_t> buffer, std::span<const uint8_t>* payload,
                       size_t* frameLength) {
  if (buffer.size() < kFrameHeaderSize) return FrameResult::kNeedMore;
  const uint32_t length = LoadU32(buffer.data());
  // Checked before waiting for the payload, so that a peer can't make the reader collect bytes for
  // an impossible length. Refusing 0 also means that a payload handed out always has a type byte.
  if (length == 0 || length > kMaxFrameLength) return FrameResult::kMalformed;
  // The type byte is checked as soon as it arrives, so a stream of junk is refused early.
  if (buffer.size() > kFrameHeaderSize) {
    const uint8_t type = buffer[kFrameHeaderSize];
    if (type != kFrameGreeting && type != kFrameRequest && type != kFrameAnswer) {
      return FrameResult::kMalformed;
    }
  }
  if (buffer.size() - kFrameHeaderSize < length) return FrameResult::kNeedMore;
  *payload = buffer.subspan(kFrameHeaderSize, length);
  *frameLength = kFrameHeaderSize + length;
  return FrameResult::kFrame;
}

std::vector<uint8_t> EncodeHello(uint16_t version) {
  std::vector<uint8_t> data(2);
  StoreU16(data.data(), version);
  return data;
}

bool DecodeHello(std::span<const uint8_t> data, uint16_t* version) {
  if (data.size() != 2) return false;
  *version = LoadU16(data.data());
  return true;
}

// Steps through the records of a batch: start with offset 0 and call until it returns false. False
// stands for the end as well as for a damaged entry; with a complete batch header, offset equals
// data.size() only at a proper end. The record count in the header is not consulted, and record
// points into data.
bool NextBatchRecord(std::span<const uint8_t> data, size_t* offset, std::span<const uint8_t>* record) {
  if (*offset == 0) *offset = kBatchHeaderSize;
  if (data.size() < kBatchHeaderSize || *offset + kBatchEntryHeaderSize > data.size()) return false;
  const size_t length = LoadU16(data.data() + *offset);
  const size_t start = *offset + kBatchEntryHeaderSize;
  // The entry header is already known to fit, so this subtraction can't wrap below zero.
  if (length > data.size() - start) return false;
  *record = data.subspan(start, length);
  *offset = start + length;
  return true;
}

// A two-byte count, then offset and length of each part, two bytes each: two parts take 2 + 4 * 2
// = 10 bytes. An empty list encodes as a bare zero count, which DecodeBatchParts refuses.
std::vector<uint8_t> EncodeBatchParts(std::span<const BatchPart> parts) {
  std::vector<uint8_t> data(2 + 4 * parts.size());
  StoreU16(data.data(), uint16_t(parts.size()));
  for (size_t i = 0; i < parts.size(); ++i) {
    StoreU16(data.data() + 2 + 4 * i, parts[i].offset);
    StoreU16(data.data() + 4 + 4 * i, parts[i].length);
  }
  return data;
}

// The size must match the count exactly, so neither a cut-off list nor trailing bytes pass. parts
// is cleared only after these checks and keeps its old contents on failure.
bool DecodeBatchParts(std::span<const uint8_t> data, std::vector<BatchPart>* parts) {
  if (data.size() < 2) return false;
  const size_t count = LoadU16(data.data());
  if (count == 0 || count > kMaxBatchParts || data.size() != 2 + 4 * count) return false;
  parts->clear();
  for (size_t i = 0; i < count; ++i) {
    parts->push_back({LoadU16(data.data() + 2 + 4 * i), LoadU16(data.data() + 4 + 4 * i)});
  }
  return true;
}

// The bytes the parts yield from a record of this length. A part running past the end is cut
// short, one starting at or beyond it adds nothing: for a 50-byte record, parts (0, 20), (40, 20)
// and (60, 5) give 20 + 10 + 0 = 30. Overlapping parts count each time.
size_t BatchPartBytes(std::span<const BatchPart> parts, size_t recordLength) {
  size_t bytes = 0;
  for (const BatchPart& part : parts) {
    if (part.offset < recordLength) bytes += std::min<size_t>(part.length, recordLength - part.offset);
  }
  return bytes;
}

// Walks entries like NextBatchRecord, with the same start at offset 0 and the same double meaning
// of false. Each entry carries two numbers: the length reported for the record and the count of
// bytes that follow here. Only the second is used to find the next entry.
bool NextBatchPart(std::span<const uint8_t> data, size_t* offset, uint16_t* recordLength,
                   std::span<const uint8_t>* bytes) {
  if (*offset == 0) *offset = kBatchHeaderSize;
  if (data.size() < kBatchHeaderSize || *offset + kBatchPartEntryHeaderSize > data.size()) return false;
  const uint16_t length = LoadU16(data.data() + *offset);
  const size_t count = LoadU16(data.data() + *offset + 2);
  const size_t start = *offset + kBatchPartEntryHeaderSize;
  if (count > data.size() - start) return false;
  *recordLength = length;
  *bytes = data.subspan(start, count);
  *offset = start + count;
  return true;
}

std::vector<uint8_t> EncodeBatchRecords(std::span<const std::span<const uint8_t>> records) {
  size_t size = kBatchHeaderSize;
  for (const std::span<const uint8_t>& record : records) size += kBatchEntryHeaderSize + record.size();
  // The total is worked out before anything is built, so a batch is encoded whole or not at all.
  // An empty result means no records, more than the two-byte count can hold, or too many bytes.
  if (records.empty() || records.size() > UINT16_MAX || size > kMaxDataBytes) return {};
  std::vector<uint8_t> data(kBatchHeaderSize, 0);
  data.reserve(size);
  StoreU16(data.data(), uint16_t(records.size()));
  for (const std::span<const uint8_t>& record : records) {
    const size_t at = data.size();
    data.resize(at + kBatchEntryHeaderSize);
    StoreU16(data.data() + at, uint16_t(record.size()));
    data.insert(data.end(), record.begin(), record.end());
  }
  return data;
}

namespace {

void AppendU16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}

void AppendText(std::vector<uint8_t>* out, const std::string& text) {
  AppendU16(out, uint16_t(text.size()));
  out->insert(out->end(), text.begin(), text.end());
}

}  // namespace

// Fits as many files as capacity allows. filesOpen is written as given while the listed count
// covers only the entries that fitted, so the reader can tell how many were left out. Paths and
// names are cut to kMaxKeyBytes.
std::vector<uint8_t> EncodeServerInfo(const ServerInfo& info, size_t capacity) {
  // The fixed size includes the length field of the socket path, which AppendText writes itself;
  // hence the 2 taken off.
  std::vector<uint8_t> out(kServerInfoFixedSize - 2, 0);
  StoreU32(out.data(), info.pid);
  StoreU16(out.data() + 4, info.version);
  StoreU32(out.data() + 6, info.secondsRunning);
  StoreU16(out.data() + 10, info.filesOpen);
  AppendText(&out, info.socketPath.substr(0, kMaxKeyBytes));
  uint16_t listed = 0;
  for (const ServerInfo::File& file : info.files) {
    const std::string name = file.name.substr(0, kMaxKeyBytes);
    // An entry costs 2 bytes for handles, 2 for the name's length and the name: 24 bytes for a
    // name of 20. The list ends at the first one that does not fit, and before the two-byte count
    // could wrap.
    if (out.size() + 4 + name.size() > capacity || listed == 0xFFFF) break;
    AppendU16(&out, file.handles);
    AppendText(&out, name);
    ++listed;
  }
  StoreU16(out.data() + 12, listed);
  // The loop bounds only the files; the fixed part and the path alone may already be too long.
  if (out.size() > capacity) return {};
  return out;
}

// Decodes into a local value and moves it out at the end, so info is untouched on failure.
bool DecodeServerInfo(std::span<const uint8_t> data, ServerInfo* info) {
  if (data.size() < kServerInfoFixedSize) return false;
  const uint8_t* p = data.data();
  ServerInfo decoded;
  decoded.pid = LoadU32(p);
  decoded.version = LoadU16(p + 4);
  decoded.secondsRunning = LoadU32(p + 6);
  decoded.filesOpen = LoadU16(p + 10);
  const uint16_t listed = LoadU16(p + 12);
  size_t at = 14;
  // Reads one length-prefixed text at the cursor and moves past it; the path and the file names
  // share it, so the calls must follow the order of encoding.
  auto text = [&](std::string* out) {
    if (at + 2 > data.size()) return false;
    const size_t n = LoadU16(p + at);
    at += 2;
    if (n > data.size() - at) return false;
    out->assign(p + at, p + at + n);
    at += n;
    return true;
  };
  if (!text(&decoded.socketPath)) return false;
  for (uint16_t i = 0; i < listed; ++i) {
    ServerInfo::File file;
    if (at + 2 > data.size()) return false;
    file.handles = LoadU16(p + at);
    at += 2;
    if (!text(&file.name)) return false;
    decoded.files.push_back(std::move(file));
  }
  if (at != data.size()) return false;
  *info = std::move(decoded);
  return true;
}

uint8_t PayloadType(std::span<const uint8_t> payload) {
  return payload.empty() ? 0 : payload[0];
}

bool DecodeGreeting(std::span<const uint8_t> payload, Greeting* greeting) {
  if (payload.size() != kGreetingSize || payload[0] != kFrameGreeting) return false;
  if (std::memcmp(payload.data() + 1, kMagic, sizeof kMagic) != 0) return false;
  // An unknown flag bit makes the greeting invalid. The version, by contrast, is passed on without
  // judgement for the caller to compare.
  if ((payload[7] & ~kGreetingMultiUser) != 0) return false;
  greeting->version = LoadU16(payload.data() + 5);
  greeting->multiUser = (payload[7] & kGreetingMultiUser) != 0;
  return true;
}

// All checks come before the first write to request, so a refused payload leaves it as it was. The
// size test must stay first, because the fixed fields are read right after it.
bool DecodeRequest(std::span<const uint8_t> payload, Request* request) {
  if (payload.size() < kRequestFixedSize || payload[0] != kFrameRequest) return false;
  const uint8_t* p = payload.data();
  const uint16_t dataLength = LoadU16(p + kReqDataLength);
  const uint8_t mode = p[kReqMode];
  const uint16_t processId = LoadU16(p + kReqProcessId);
  const size_t dataBytes = LoadU16(p + kReqDataBytes);
  const size_t keyBytes = LoadU16(p + kReqKeyBytes);
  if (p[kReqKeyBufferLength] != kKeyBufferLength) return false;
  if (LoadU16(p + kReqInterfaceId) != kInterfaceId) return false;
  if (mode != kModeSingleUser && mode != kModeMultiUser) return false;
  if (mode == kModeSingleUser && processId != 0) return false;
  if (dataBytes > dataLength || keyBytes > kMaxKeyBytes) return false;
  // The lengths must account for the payload exactly: 10 data bytes and a 5-byte key need 144 + 10
  // + 5 = 159 bytes, no more and no fewer.
  if (payload.size() != kRequestFixedSize + dataBytes + keyBytes) return false;

  request->operation = int16_t(LoadU16(p + kReqOperation));
  request->dataLength = dataLength;
  std::memcpy(request->positionBlock.data(), p + kReqPositionBlock, kPositionBlockSize);
  request->keyNumber = p[kReqKeyNumber];
  request->mode = mode;
  request->processId = processId;
  request->data.assign(p + kRequestFixedSize, p + kRequestFixedSize + dataBytes);
  request->key.assign(p + kRequestFixedSize + dataBytes,
                      p + kRequestFixedSize + dataBytes + keyBytes);
  return true;
}

// Follows the same pattern as DecodeRequest: fixed size and type first, then the lengths, then the
// copies. The data and key are copied out, so the answer outlives the receive buffer.
bool DecodeAnswer(std::span<const uint8_t> payload, Answer* answer) {
  if (payload.size() < kAnswerFixedSize || payload[0] != kFrameAnswer) return false;
  const uint8_t* p = payload.data();
  const uint16_t dataLength = LoadU16(p + kAnsDataLength);
  const size_t dataBytes = LoadU16(p + kAnsDataBytes);
  const size_t keyBytes = LoadU16(p + kAnsKeyBytes);
  // Only 0 and 1 are accepted, the two values EncodeAnswer writes.
  if (p[kAnsBusy] > 1) return false;
  if (dataBytes > dataLength || keyBytes > kMaxKeyBytes) return false;
  if (payload.size() != kAnswerFixedSize + dataBytes + keyBytes) return false;

  answer->busy = p[kAnsBusy] == 1;
  answer->status = int16_t(LoadU16(p + kAnsStatus));
  answer->dataLength = dataLength;
  std::memcpy(answer->positionBlock.data(), p + kAnsPositionBlock, kPositionBlockSize);
  answer->processId = LoadU16(p + kAnsProcessId);
  answer->data.assign(p + kAnswerFixedSize, p + kAnswerFixedSize + dataBytes);
  answer->key.assign(p + kAnswerFixedSize + dataBytes, p + kAnswerFixedSize + dataBytes + keyBytes);
  return true;
}

}  // namespace protocol
