// recstop: asks the running record manager to stop. No arguments (but --help and
// --version), no output, exit code 0 whether a record manager answered or not. It carries its own copy of the record
// manager call (a run of its own: process id 0, the multi-user test on this one call).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#include "platform/cli.h"
#include "recmgr/channel.h"
#include "recmgr/protocol.h"

namespace recstop {
namespace {

constexpr const char* kUsage =
    "usage: recstop\n"
    "Asks the running record manager (recmgr) to stop. Prints nothing; the exit code is 0\n"
    "whether one answered or not.\n"
    "  --help     this text\n"
    "  --version  the version\n";

constexpr int16_t kStop = 25;
constexpr int16_t kStatusInactive = 20;
constexpr auto kBusyWait = std::chrono::milliseconds(10);
constexpr int kMultiUserMajorVersion = 3;

using PositionBlock = protocol::PositionBlock;

uint16_t ProcessId = 0;
bool MultiUser = false;
bool MultiUserChecked = false;

int OsMajorVersion() {
  utsname name{};
  return uname(&name) == 0 ? std::atoi(name.release) : 0;
}

int16_t CallRecordManager(int16_t operation, PositionBlock& positionBlock,
                          std::span<uint8_t> dataBuffer, uint16_t& dataLength,
                          std::span<uint8_t> keyBuffer, int16_t keyNumber) {
  std::string path;
  if (!channel::SocketPath(false, &path).ok()) return kStatusInactive;
  int fd = -1;
  channel::Peer peer;
  switch (channel::Connect(path, channel::AnswerTimeoutMs(), &fd, &peer)) {
    case channel::ConnectResult::kConnected:
      break;
    case channel::ConnectResult::kRefused:
    case channel::ConnectResult::kDenied:
    case channel::ConnectResult::kNotTrusted:
      return protocol::kStatusAccessDenied;
    case channel::ConnectResult::kIncompatible:
      return protocol::kStatusInvalidInterface;
    case channel::ConnectResult::kAbsent:
      return kStatusInactive;
  }
  if (!MultiUserChecked) {
    if (OsMajorVersion() < kMultiUserMajorVersion) {
      MultiUser = false;
    } else {
      MultiUserChecked = true;
      MultiUser = peer.multiUser;
    }
  }
  protocol::Request request;
  request.operation = operation;
  request.dataLength = uint16_t(std::min<size_t>(dataLength, dataBuffer.size()));
  request.positionBlock = positionBlock;
  request.keyNumber = uint8_t(keyNumber & 0xff);
  request.mode = MultiUser ? protocol::kModeMultiUser : protocol::kModeSingleUser;
  if (protocol::OperationSendsData(operation)) {
    request.data.assign(dataBuffer.begin(), dataBuffer.begin() + request.dataLength);
  }
  request.key.assign(keyBuffer.begin(),
                     keyBuffer.begin() + long(std::min<size_t>(keyBuffer.size(), protocol::kKeyBufferLength)));
  protocol::Answer answer;
  for (;;) {
    request.processId = MultiUser ? ProcessId : 0;
    if (!channel::Exchange(fd, request, &answer)) {
      close(fd);
      return kStatusInactive;
    }
    if (!(answer.busy && MultiUser)) break;
    std::this_thread::sleep_for(kBusyWait);
  }
  close(fd);
  if (MultiUser && ProcessId == 0) ProcessId = answer.processId;
  positionBlock = answer.positionBlock;
  std::copy_n(answer.data.begin(), std::min(answer.data.size(), dataBuffer.size()), dataBuffer.begin());
  std::copy_n(answer.key.begin(), std::min(answer.key.size(), keyBuffer.size()), keyBuffer.begin());
  dataLength = answer.dataLength;
  return answer.status;
}

}  // namespace
}  // namespace recstop

int main(int argc, char** argv) {
  // --help and --version alone are read; any other command line is not, as ever.
  if (argc == 2) {
    const int standard = cli::StandardOption("recstop", argv[1], recstop::kUsage);
    if (standard >= 0) return standard;
  }
  recstop::PositionBlock positionBlock{};
  std::array<uint8_t, 1> dataBuffer{};
  std::array<uint8_t, 1> keyBuffer{};
  uint16_t dataLength = 0;
  const int16_t status = recstop::CallRecordManager(recstop::kStop, positionBlock, dataBuffer,
                                                    dataLength, keyBuffer, 0);
  (void)status;  // kept, and deliberately not acted on: stopping is best effort
  return 0;
}
