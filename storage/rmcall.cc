// The record manager call over the server's socket, and the status texts.
#include "storage/rmcall.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/utsname.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

#include "recmgr/channel.h"
#include "recmgr/protocol.h"

namespace rmcall {

static_assert(std::is_same_v<PositionBlock, protocol::PositionBlock>);
static_assert(kGetBatch == protocol::kOpGetBatch && kGetBatchParts == protocol::kOpGetBatchParts &&
              kInsertBatch == protocol::kOpInsertBatch);
static_assert(kStatusKeyNotFound == protocol::kStatusKeyNotFound && kStatusEndOfFile == protocol::kStatusEndOfFile);

uint16_t ProcessId = 0;
bool MultiUser = false;
bool MultiUserChecked = false;

namespace {

constexpr auto kBusyWait = std::chrono::milliseconds(10);
constexpr int kMultiUserMajorVersion = 3;

int connection = -1;
bool everConnected = false;
channel::Peer peer;

// A file this process has open, kept so that a new connection can open it again.
struct OpenedFile {
  PositionBlock callerBlock;        // what the caller holds: the block its open returned
  PositionBlock serverBlock;        // what the server knows the file by now
  std::vector<uint8_t> name;        // the absolute name sent, with its zero byte
  std::vector<uint8_t> currentKey;  // the current record's key; empty: no position kept
};
std::vector<OpenedFile> openedFiles;

// A transaction is open on this connection, or was when the connection broke (lost):
// then nothing of it may be written on its own until the caller ends or aborts it.
enum class Transaction { kNone, kOpen, kLost };
Transaction transaction = Transaction::kNone;

// A read sent ahead (CallAhead) whose answer has not been read yet.
bool ahead = false;
protocol::Request aheadRequest;

int SystemMajorVersion() {
  utsname name{};
  if (uname(&name) != 0) return 0;
  return std::atoi(name.release);
}

void Disconnect() {
  if (connection >= 0) close(connection);
  connection = -1;
  ahead = false;
  if (transaction == Transaction::kOpen) transaction = Transaction::kLost;
}

// A forked child starts as a process of its own: no connection, no files, no transaction.
// The fork is noticed by a handler run in the child rather than by asking for the process
// id at every call, which is a system call each time.
void TakeOwnership() {
  static bool watching = false;
  static bool forked = false;
  if (!watching) {
    pthread_atfork(nullptr, nullptr, [] { forked = true; });
    watching = true;
    return;
  }
  if (!forked) return;
  forked = false;
  if (connection >= 0) close(connection);
  connection = -1;
  openedFiles.clear();
  transaction = Transaction::kNone;
  ahead = false;
}

bool IsRead(int16_t operation) {
  return operation == kGetEqual || operation == kGetNext || operation == kGetGreaterOrEqual ||
         operation == kGetLessOrEqual || operation == kGetBatch || operation == kGetBatchParts;
}

OpenedFile* FindOpened(const PositionBlock& block) {
  for (OpenedFile& file : openedFiles) {
    if (file.callerBlock == block) return &file;
  }
  return nullptr;
}

bool SameRequest(const protocol::Request& a, const protocol::Request& b) {
  return a.operation == b.operation && a.dataLength == b.dataLength && a.positionBlock == b.positionBlock &&
         a.keyNumber == b.keyNumber && a.mode == b.mode && a.data == b.data && a.key == b.key;
}

// One request and its answer, sent again after each busy answer. False when the
// connection broke or the server let the answer time pass (*timedOut); it is closed then.
// A read sent ahead is answered first: taken as this request's answer when it is the
// same request, else dropped.
bool Send(protocol::Request& request, protocol::Answer* answer, bool* timedOut = nullptr) {
  if (ahead) {
    ahead = false;
    const bool same = SameRequest(aheadRequest, request);
    if (!channel::ReceiveAnswer(connection, answer, timedOut)) {
      Disconnect();
      return false;
    }
    if (same && !(answer->busy && MultiUser)) return true;
  }
  for (;;) {
    request.processId = MultiUser ? ProcessId : 0;
    if (!channel::Exchange(connection, request, answer, timedOut)) {
      Disconnect();
      return false;
    }
    if (MultiUser && ProcessId == 0) ProcessId = answer->processId;
    if (!(answer->busy && MultiUser)) return true;
    std::this_thread::sleep_for(kBusyWait);
  }
}

protocol::Request NewRequest(int16_t operation) {
  protocol::Request request;
  request.operation = operation;
  request.mode = MultiUser ? protocol::kModeMultiUser : protocol::kModeSingleUser;
  return request;
}

// Opens every file of this process again on a new connection, and puts each back on its
// current record, so that the caller's position blocks go on working. A file that cannot
// be opened keeps a block the server does not know (its requests answer 3).
bool Reopen() {
  for (OpenedFile& file : openedFiles) {
    protocol::Request open = NewRequest(kOpen);
    open.key = file.name;
    protocol::Answer answer;
    if (!Send(open, &answer)) return false;
    file.serverBlock = answer.status == kStatusOk ? answer.positionBlock : PositionBlock{};
    if (answer.status != kStatusOk || file.currentKey.empty()) continue;
    protocol::Request seek = NewRequest(kGetEqual);
    seek.positionBlock = file.serverBlock;
    seek.dataLength = uint16_t(protocol::kMaxDataBytes);
    seek.key = file.currentKey;
    if (!Send(seek, &answer)) return false;
    if (answer.status != kStatusOk) file.currentKey.clear();
  }
  return true;
}

// kStatusOk when connected; otherwise the status the call answers.
int16_t Connect() {
  std::string path;
  if (!channel::SocketPath(false, &path).ok()) return kStatusInactive;
  int fd = -1;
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
  connection = fd;
  // A process id names one connection: a new connection obtains its own.
  if (everConnected) ProcessId = 0;
  everConnected = true;
  return kStatusOk;
}

// Settled by the first call that finds the server under a system of version 3 or later;
// below that, made again at every call.
void CheckMultiUser() {
  if (MultiUserChecked) return;
  if (OsMajorVersion() < kMultiUserMajorVersion) {
    MultiUser = false;
  } else {
    MultiUserChecked = true;
    MultiUser = peer.multiUser;
  }
}

// What the call answers in place of the server while a lost transaction is not yet
// ended or aborted.
int16_t AnswerLostTransaction(int16_t operation) {
  if (operation == kEndTransaction || operation == kAbortTransaction) transaction = Transaction::kNone;
  return operation == kAbortTransaction ? kStatusOk : kStatusTransaction;
}

// The key bytes sent: the file name made absolute for open and create, else the buffer.
std::vector<uint8_t> KeyToSend(int16_t operation, std::span<const uint8_t> keyBuffer) {
  if (operation == kOpen || operation == kCreate) {
    const auto end = std::find(keyBuffer.begin(), keyBuffer.end(), uint8_t(0));
    char cwd[4096];
    if (end != keyBuffer.end() && end != keyBuffer.begin() && keyBuffer[0] != '/' &&
        getcwd(cwd, sizeof cwd) != nullptr) {
      std::string name(cwd);
      name += '/';
      name.append(keyBuffer.begin(), end);
      if (name.size() < protocol::kMaxKeyBytes) {
        std::vector<uint8_t> key(name.begin(), name.end());
        key.push_back(0);
        return key;
      }
    }
    const size_t n = std::min(keyBuffer.size(), protocol::kMaxKeyBytes);
    return std::vector<uint8_t>(keyBuffer.begin(), keyBuffer.begin() + long(n));
  }
  const size_t n = std::min<size_t>(keyBuffer.size(), protocol::kKeyBufferLength);
  return std::vector<uint8_t>(keyBuffer.begin(), keyBuffer.begin() + long(n));
}

// Keeps the files, positions and transaction this process has, from an answer.
void Remember(const protocol::Request& request, const protocol::Answer& answer, OpenedFile* file) {
  const int16_t operation = request.operation;
  if (operation == kOpen && answer.status == kStatusOk) {
    openedFiles.push_back({answer.positionBlock, answer.positionBlock, request.key, {}});
  } else if (operation == kClose && answer.status == kStatusOk && file != nullptr) {
    openedFiles.erase(openedFiles.begin() + (file - openedFiles.data()));
  } else if (file != nullptr &&
             (IsRead(operation) || operation == kInsert || operation == kUpdate || operation == kInsertBatch)) {
    if (answer.status == kStatusOk) {
      file->currentKey = answer.key;
    } else if (IsRead(operation)) {
      file->currentKey.clear();
    }
  } else if (operation == kBeginTransaction && answer.status == kStatusOk) {
    transaction = Transaction::kOpen;
  } else if (operation == kEndTransaction || operation == kAbortTransaction) {
    transaction = Transaction::kNone;
  }
}

protocol::Request BuildRequest(int16_t operation, std::span<const uint8_t> dataBuffer, uint16_t dataLength,
                               std::span<const uint8_t> keyBuffer, int16_t keyNumber) {
  protocol::Request request = NewRequest(operation);
  request.dataLength = uint16_t(std::min<size_t>(dataLength, dataBuffer.size()));
  request.keyNumber = uint8_t(keyNumber & 0xff);
  const size_t sent = protocol::RequestDataBytes(operation, dataBuffer.first(request.dataLength));
  request.data.assign(dataBuffer.begin(), dataBuffer.begin() + long(sent));
  request.key = KeyToSend(operation, keyBuffer);
  return request;
}

}  // namespace

int (*OsMajorVersion)() = SystemMajorVersion;

void CallAhead(int16_t operation, PositionBlock& positionBlock, std::span<const uint8_t> dataBuffer,
               uint16_t dataLength, std::span<const uint8_t> keyBuffer, int16_t keyNumber) {
  TakeOwnership();
  if (!IsRead(operation) || connection < 0 || ahead || transaction == Transaction::kLost) return;
  // A connection the server has closed is found as by the call: the send fails, or the
  // answer never comes and the call goes again on a new connection.
  aheadRequest = BuildRequest(operation, dataBuffer, dataLength, keyBuffer, keyNumber);
  const OpenedFile* file = FindOpened(positionBlock);
  aheadRequest.positionBlock = file != nullptr ? file->serverBlock : positionBlock;
  aheadRequest.processId = MultiUser ? ProcessId : 0;
  if (!channel::SendRequest(connection, aheadRequest)) {
    Disconnect();
    return;
  }
  ahead = true;
}

int16_t CallRecordManager(int16_t operation, PositionBlock& positionBlock,
                          std::span<uint8_t> dataBuffer, uint16_t& dataLength,
                          std::span<uint8_t> keyBuffer, int16_t keyNumber) {
  TakeOwnership();
  // A connection the server has closed is not looked for here: the request then fails
  // to go out or to be answered, and goes again on a new connection below.
  if (transaction == Transaction::kLost) return AnswerLostTransaction(operation);
  bool connectedNow = false;
  if (connection < 0) {
    const int16_t status = Connect();
    if (status != kStatusOk) return status;
    connectedNow = true;
  }
  CheckMultiUser();
  if (connectedNow && !Reopen()) return kStatusInactive;

  protocol::Request request = BuildRequest(operation, dataBuffer, dataLength, keyBuffer, keyNumber);

  protocol::Answer answer;
  OpenedFile* file = nullptr;
  for (;;) {
    // The file's block on this connection, which a reconnect may have changed.
    file = FindOpened(positionBlock);
    request.positionBlock = file != nullptr ? file->serverBlock : positionBlock;
    bool timedOut = false;
    if (Send(request, &answer, &timedOut)) break;
    // A server that let the time pass is not asked again at once (the next call will).
    if (connectedNow || timedOut) return kStatusInactive;
    const int16_t status = Connect();
    if (status != kStatusOk) return status;
    connectedNow = true;
    if (!Reopen()) return kStatusInactive;
    // Whatever the transaction wrote is gone with the old connection: nothing of it
    // may be written on its own.
    if (transaction == Transaction::kLost) return AnswerLostTransaction(operation);
  }
  // The caller keeps the block its open returned, whatever the server knows it by now.
  if (file == nullptr || (operation == kOpen && answer.status == kStatusOk)) {
    positionBlock = answer.positionBlock;
  }
  Remember(request, answer, file);
  std::copy_n(answer.data.begin(), std::min(answer.data.size(), dataBuffer.size()),
              dataBuffer.begin());
  std::copy_n(answer.key.begin(), std::min(answer.key.size(), keyBuffer.size()),
              keyBuffer.begin());
  dataLength = answer.dataLength;
  return answer.status;
}

namespace {

constexpr int kShortTextWidth = 18;   // statuses 80 to 93
constexpr int kLongTextWidth = 26;    // the others

constexpr const char* kTexts1To57[] = {
    "Invalid Operation", "I/O Error", "No Open", "Key Not Found", "Duplicates Error",
    "Invalid Key Number", "Different Key Number", "Invalid Positioning", "End Of File",
    "Modifiable Error", "Invalid File Name", "File Not Found", "Extension Error",
    "Pre-Open Error", "Pre-Image Error", "Expansion Error", "Close Error", "Disk Full",
    "Unrecoverable Error", "Record Manager Inactive", "Key Buffer Error", "Record Buffer",
    "Position Block", "Page Size", "Create I/O Error", "Number Of Keys", "Key Position",
    "Record Length", "Key Length", "Not A Record Manager File", "Extend Error",
    "Extend I/O Error", "Null Value 33", "Extend Name", "Directory Error",
    "Transaction Error", "Begin Transaction", "Transaction Control File", "End/Abort Error",
    "Transaction Max Files", "Transaction Open/Close", "Incomplete Accel Access",
    "Invalid Data Rec Address", "Null Key Path", "Inconsistant Key Flags", "Access Denied",
    "Maximum Open Files", "Invalid Alt Seq Definition", "Key Type Error", "Owner Already Set",
    "Invalid Owner", "Error Writing Cache", "Invalid Interface", "Variable Page Error",
    "Null Value 55", "Incomplete Index", "Expanded Memory Error"};
constexpr const char* kTexts80To93[] = {
    "Conflict", "Lock Error", "Lost Position", "Read Outside Trans", "Record In Use",
    "File In Use", "File Full", "Handle Full", "Mode Error", "Name Error", "Device Full",
    "Server Error", "Transaction Full", "Incomp Lock Type"};
constexpr const char* kUnknownText = "Unknown Status";

static_assert(std::size(kTexts1To57) == 57);
static_assert(std::size(kTexts80To93) == 14);

// Padded copies, made once.
struct PaddedTexts {
  char low[57][kLongTextWidth + 1];
  char high[14][kShortTextWidth + 1];
  char unknown[kLongTextWidth + 1];
};

void Pad(char* out, const char* text, int width) {
  std::memset(out, ' ', size_t(width));
  std::memcpy(out, text, std::min<size_t>(std::strlen(text), size_t(width)));
  out[width] = '\0';
}

const PaddedTexts& Texts() {
  static const PaddedTexts texts = [] {
    PaddedTexts t;
    for (int i = 0; i < 57; ++i) Pad(t.low[i], kTexts1To57[i], kLongTextWidth);
    for (int i = 0; i < 14; ++i) Pad(t.high[i], kTexts80To93[i], kShortTextWidth);
    Pad(t.unknown, kUnknownText, kLongTextWidth);
    return t;
  }();
  return texts;
}

}  // namespace

const char* StatusText(int status) {
  const PaddedTexts& texts = Texts();
  if (status >= 1 && status <= 57) return texts.low[status - 1];
  if (status >= 80 && status <= 93) return texts.high[status - 80];
  return texts.unknown;
}

std::string DescribeStatus(int status) {
  std::string text = StatusText(status);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return "record manager status " + std::to_string(status) + " (" + text + ")";
}

}  // namespace rmcall
