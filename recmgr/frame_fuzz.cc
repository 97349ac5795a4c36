// libFuzzer target for the server's frame decoder: the input is a byte stream as a
// client could send it. Every frame the splitter takes must lie inside the input, and
// every payload a decoder accepts must encode back to exactly the same bytes; the data
// of a decoded answer is read as a batch (whole records and parts) and as server info
// without leaving it, and that of a request as a list of parts and a batch insert.
#include <cstdint>
#include <cstring>
#include <span>

#include "recmgr/protocol.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckRoundTrip(std::span<const uint8_t> frame, const std::vector<uint8_t>& encoded) {
  Check(encoded.size() == frame.size() && std::memcmp(encoded.data(), frame.data(), frame.size()) == 0);
}

// The readers of a batch answer's and a server info answer's data stay inside it.
void CheckAnswerData(const std::vector<uint8_t>& data) {
  const std::span<const uint8_t> all(data);
  size_t offset = 0;
  std::span<const uint8_t> record;
  while (protocol::NextBatchRecord(all, &offset, &record)) {
    Check(record.data() >= data.data() && record.data() + record.size() <= data.data() + data.size());
    Check(offset <= data.size());
  }
  offset = 0;
  uint16_t recordLength = 0;
  while (protocol::NextBatchPart(all, &offset, &recordLength, &record)) {
    Check(record.data() >= data.data() && record.data() + record.size() <= data.data() + data.size());
    Check(offset <= data.size());
  }
  protocol::ServerInfo info;
  if (protocol::DecodeServerInfo(all, &info)) {
    size_t bytes = protocol::kServerInfoFixedSize + info.socketPath.size();
    for (const protocol::ServerInfo::File& file : info.files) bytes += 4 + file.name.size();
    Check(bytes == data.size());
  }
}

// A request's data read as a list of parts and as a batch insert's records.
void CheckRequestData(const protocol::Request& request) {
  Check(protocol::RequestDataBytes(request.operation, request.data) <= request.data.size());
  std::vector<protocol::BatchPart> parts;
  if (protocol::DecodeBatchParts(request.data, &parts)) {
    Check(!parts.empty() && parts.size() <= protocol::kMaxBatchParts);
    CheckRoundTrip(request.data, protocol::EncodeBatchParts(parts));
    for (const size_t length : {size_t(0), size_t(1), size_t(1385), size_t(65535)}) {
      Check(protocol::BatchPartBytes(parts, length) <= parts.size() * length);
    }
  }
  CheckAnswerData(request.data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> rest(data, size);
  for (;;) {
    std::span<const uint8_t> payload;
    size_t frameLength = 0;
    if (protocol::SplitFrame(rest, &payload, &frameLength) != protocol::FrameResult::kFrame) break;
    Check(frameLength <= rest.size() && payload.size() + protocol::kFrameHeaderSize == frameLength);
    Check(payload.data() == rest.data() + protocol::kFrameHeaderSize);
    const std::span<const uint8_t> frame = rest.first(frameLength);

    protocol::Request request;
    if (protocol::DecodeRequest(payload, &request)) {
      Check(request.data.size() <= request.dataLength);
      Check(request.key.size() <= protocol::kMaxKeyBytes);
      CheckRoundTrip(frame, protocol::EncodeRequest(request));
      CheckRequestData(request);
    }
    protocol::Answer answer;
    if (protocol::DecodeAnswer(payload, &answer)) {
      CheckRoundTrip(frame, protocol::EncodeAnswer(answer));
      CheckAnswerData(answer.data);
    }
    protocol::Greeting greeting;
    if (protocol::DecodeGreeting(payload, &greeting)) {
      CheckRoundTrip(frame, protocol::EncodeGreeting(greeting));
    }
    rest = rest.subspan(frameLength);
  }
  return 0;
}
