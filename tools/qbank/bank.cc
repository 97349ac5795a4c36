// Building a question bank beside the old one and putting it in place, and reading a
// bank back in key order, through the record manager call.
#include "tools/qbank/bank.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fileio.h"
#include "recmgr/protocol.h"
#include "storage/rmbatch.h"
#include "storage/rmcall.h"

namespace bank {

using questions::QuestionRecord;

namespace {

constexpr int16_t kLowestKey = INT16_MIN;
constexpr char kNoRecordManager[] = "no record manager answers; start it with `recmgr start`";
// The new bank is built under this name plus the process id, so that two imports into
// one directory never build in the same file.
constexpr char kNewFileInfix[] = ".new-";
// What SQLite may keep beside a database file; none of them may outlive a removed file.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// The signals that remove the new file before they end the process.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The names of the new file and its companions, for the signal handler, which may call
// only async-signal-safe functions: unlink, signal, raise.
char newFiles[1 + std::size(kCompanionSuffixes)][PATH_MAX];
struct sigaction previous[std::size(kSignals)];
bool handled[std::size(kSignals)];

extern "C" void RemoveNewFile(int signal) {
  for (const char* name : newFiles) {
    if (name[0] != '\0') unlink(name);
  }
  // The handler was reset on entry (SA_RESETHAND); the signal, blocked while it runs,
  // then ends the process as it would have.
  raise(signal);
}

// From here until Disarm, the signals remove the file at path and its companions.
void Arm(const std::string& path) {
  if (path.size() + std::strlen("-journal") >= PATH_MAX) return;
  std::snprintf(newFiles[0], PATH_MAX, "%s", path.c_str());
  for (size_t i = 0; i < std::size(kCompanionSuffixes); ++i) {
    std::snprintf(newFiles[i + 1], PATH_MAX, "%s%s", path.c_str(), kCompanionSuffixes[i]);
  }
  struct sigaction action {};
  action.sa_handler = RemoveNewFile;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction old {};
    sigaction(kSignals[i], nullptr, &old);
    // A signal the caller ignores (nohup) stays ignored.
    handled[i] = old.sa_handler != SIG_IGN && sigaction(kSignals[i], &action, &previous[i]) == 0;
  }
}

void Disarm() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (handled[i]) sigaction(kSignals[i], &previous[i], nullptr);
    handled[i] = false;
  }
  for (char* name : newFiles) name[0] = '\0';
}

// Removes the new files (and companions) in dir of processes that no longer run: what a
// kill that could not be caught left behind. A process of that number that runs, even
// another user's, keeps its files.
void ClearLeftovers(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = std::string(questions::kFileName) + kNewFileInfix;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    size_t end = prefix.size();
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    const std::string digits = name.substr(prefix.size(), end - prefix.size());
    const std::string suffix = name.substr(end);
    bool known = suffix.empty();
    for (const char* s : kCompanionSuffixes) known = known || suffix == s;
    if (digits.empty() || digits.size() > 9 || !known) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || pid == getpid()) continue;
    if (kill(pid, 0) != 0 && errno == ESRCH) unlink((dir + "/" + name).c_str());
  }
  closedir(d);
}

recmgr::Status Failure(const std::string& step, int16_t status) {
  if (status == rmcall::kStatusInactive) return recmgr::Status::Error(kNoRecordManager);
  return recmgr::Status::Error(step + ": " + rmcall::DescribeStatus(status));
}

recmgr::Status SystemFailure(const std::string& step) {
  return recmgr::Status::Error(step + ": " + std::strerror(errno));
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// One record manager file as this tool uses it: its own position block and buffers.
struct File {
  std::string path;
  rmcall::PositionBlock positionBlock{};
  QuestionRecord record{};
  uint16_t dataLength = 0;
  int16_t key = 0;
  bool open = false;
  bool inTransaction = false;
};

std::vector<uint8_t> NameKey(const File& file) {
  std::vector<uint8_t> name(file.path.begin(), file.path.end());
  name.push_back(0);
  return name;
}

std::span<uint8_t> RecordBytes(File& file) {
  return {reinterpret_cast<uint8_t*>(&file.record), sizeof file.record};
}

std::span<uint8_t> KeyBytes(File& file) {
  return {reinterpret_cast<uint8_t*>(&file.key), sizeof file.key};
}

int16_t Create(File& file) {
  std::array<uint8_t, 32> definition = questions::FileSpecification();
  std::vector<uint8_t> name = NameKey(file);
  file.dataLength = definition.size();
  return rmcall::CallRecordManager(rmcall::kCreate, file.positionBlock, definition,
                                   file.dataLength, name, 0);
}

int16_t Open(File& file) {
  std::vector<uint8_t> name = NameKey(file);
  file.dataLength = questions::kRecordLength;
  const int16_t status = rmcall::CallRecordManager(rmcall::kOpen, file.positionBlock,
                                                   RecordBytes(file), file.dataLength, name, 0);
  file.open = status == rmcall::kStatusOk;
  return status;
}

int16_t Close(File& file) {
  std::vector<uint8_t> name = NameKey(file);
  file.open = false;
  return rmcall::CallRecordManager(rmcall::kClose, file.positionBlock, RecordBytes(file),
                                   file.dataLength, name, 0);
}

int16_t Insert(File& file, const QuestionRecord& question) {
  file.record = question;
  file.dataLength = questions::kRecordLength;
  return rmcall::CallRecordManager(rmcall::kInsert, file.positionBlock, RecordBytes(file),
                                   file.dataLength, KeyBytes(file), 0);
}

// As many of records as one batch insert holds, from the first, in one request; returns
// how many that was and sets *status, and on a failure *failed to the place in records
// of the one that failed. Only the batch insert's own answer (2 bytes) says which; a
// request refused as a whole or never sent (a transaction lost with its connection)
// leaves the data as it went, and then the first, like all of them, was not stored.
size_t InsertBatch(File& file, std::span<const QuestionRecord> records, int16_t* status, size_t* failed) {
  std::vector<std::span<const uint8_t>> batch;
  size_t size = protocol::kBatchHeaderSize;
  for (const QuestionRecord& question : records) {
    if (size + protocol::kBatchEntryHeaderSize + sizeof question > protocol::kMaxDataBytes) break;
    size += protocol::kBatchEntryHeaderSize + sizeof question;
    batch.push_back({reinterpret_cast<const uint8_t*>(&question), sizeof question});
  }
  std::vector<uint8_t> data = protocol::EncodeBatchRecords(batch);
  uint16_t length = uint16_t(data.size());
  *status = rmcall::CallRecordManager(rmcall::kInsertBatch, file.positionBlock, data, length,
                                      KeyBytes(file), 0);
  *failed = 0;
  if (*status != rmcall::kStatusOk && length == 2) {
    *failed = std::min<size_t>(protocol::LoadU16(data.data()), batch.size() - 1);
  }
  return batch.size();
}

// Every read offers a whole record's room, so that a shorter stored record shows.
int16_t Read(File& file, int16_t operation) {
  file.dataLength = questions::kRecordLength;
  return rmcall::CallRecordManager(operation, file.positionBlock, RecordBytes(file),
                                   file.dataLength, KeyBytes(file), 0);
}

// Begin, end and abort of the process's transaction carry no data, key or position
// block.
int16_t Transact(int16_t operation) {
  rmcall::PositionBlock none{};
  uint16_t length = 0;
  return rmcall::CallRecordManager(operation, none, {}, length, {}, 0);
}

// Hands each record of an open file to take, in key order, many to a round trip (one,
// from a record manager of the first protocol version, which has no batch read).
// Returns the status that ended the scan: end of file, a failure, or 0 when take
// returned false.
int16_t Scan(File& file, const std::function<bool(std::span<const uint8_t>)>& take) {
  static uint8_t buffer[rmbatch::kLargestAnswer];
  rmbatch::Batch batch{buffer};
  const int16_t lowest = kLowestKey;
  std::span<const uint8_t> record;
  int16_t status = rmbatch::First(file.positionBlock, batch,
                                  {reinterpret_cast<const uint8_t*>(&lowest), sizeof lowest}, &record);
  if (status == protocol::kStatusInvalidOperation) {
    file.key = kLowestKey;
    for (status = Read(file, rmcall::kGetGreaterOrEqual); status == rmcall::kStatusOk;
         status = Read(file, rmcall::kGetNext)) {
      if (!take(RecordBytes(file).first(file.dataLength))) return rmcall::kStatusOk;
    }
    return status;
  }
  for (; status == rmcall::kStatusOk; status = rmbatch::Next(file.positionBlock, batch, &record)) {
    if (!take(record)) return rmcall::kStatusOk;
  }
  return status;
}

// Hands the length of each record of an open file to take, in key order, reading only
// each record's key (a batch read of parts, a few round trips for a whole bank); the
// whole records, from a record manager that has no batch read of parts.
int16_t Scan(File& file, const std::function<bool(size_t)>& take) {
  static constexpr protocol::BatchPart kKeyOnly[] = {{0, sizeof(int16_t)}};
  static const std::vector<uint8_t> parts = protocol::EncodeBatchParts(kKeyOnly);
  static uint8_t buffer[rmbatch::kLargestAnswer];
  rmbatch::Batch batch{buffer, parts};
  const int16_t lowest = kLowestKey;
  std::span<const uint8_t> part;
  int16_t status = rmbatch::First(file.positionBlock, batch,
                                  {reinterpret_cast<const uint8_t*>(&lowest), sizeof lowest}, &part);
  if (status == protocol::kStatusInvalidOperation) {
    return Scan(file, [&take](std::span<const uint8_t> record) { return take(record.size()); });
  }
  for (; status == rmcall::kStatusOk; status = rmbatch::Next(file.positionBlock, batch, &part)) {
    if (!take(batch.recordLength)) return rmcall::kStatusOk;
  }
  return status;
}

// Closes a file after a scan that ended with status: result when it failed already, else
// the scan's failure (the end of the file is none), else the close's.
recmgr::Status EndScan(File& file, int16_t status, recmgr::Status result) {
  if (result.ok() && status != rmcall::kStatusOk && status != rmcall::kStatusEndOfFile) {
    result = Failure("cannot read " + file.path, status);
  }
  status = Close(file);
  if (result.ok() && status != rmcall::kStatusOk) result = Failure("cannot close " + file.path, status);
  return result;
}

// The records go in inside one transaction, so that the new file is written and synced
// once, at its end, and many to a request; a file that joined one cannot be closed
// before it ends.
recmgr::Status Build(File& fresh, std::span<const QuestionRecord> records, bool* created) {
  int16_t status = Create(fresh);
  if (status != rmcall::kStatusOk) return Failure("cannot create " + fresh.path, status);
  *created = true;
  status = Open(fresh);
  if (status != rmcall::kStatusOk) return Failure("cannot open " + fresh.path, status);
  status = Transact(rmcall::kBeginTransaction);
  // A record manager of the first protocol version knows no transactions: each insert
  // is then durable on its own, as slow but as safe, since the file is renamed only at
  // the end.
  if (status != rmcall::kStatusOk && status != protocol::kStatusInvalidOperation) {
    return Failure("cannot begin writing " + fresh.path, status);
  }
  fresh.inTransaction = status == rmcall::kStatusOk;
  bool batches = true;
  for (size_t done = 0; done < records.size();) {
    size_t failed = 0;
    const size_t count = batches ? InsertBatch(fresh, records.subspan(done), &status, &failed) : 0;
    if (batches && status == protocol::kStatusInvalidOperation) {
      // A record manager of the first protocol version inserts one record a request.
      batches = false;
      continue;
    }
    if (!batches) {
      status = Insert(fresh, records[done]);
      failed = 0;
    }
    if (status != rmcall::kStatusOk) {
      return Failure("cannot insert question " + std::to_string(records[done + failed].Number) + " into " +
                         fresh.path,
                     status);
    }
    done += batches ? count : 1;
  }
  if (fresh.inTransaction) {
    status = Transact(rmcall::kEndTransaction);
    // Ended or not, the transaction is over: a failed end has thrown the writes away.
    fresh.inTransaction = false;
    if (status != rmcall::kStatusOk) return Failure("cannot write " + fresh.path, status);
  }
  status = Close(fresh);
  if (status != rmcall::kStatusOk) return Failure("cannot close " + fresh.path, status);
  // A closed file has all of its records in the main file; a log still beside it would
  // hold records that the renamed file lacks.
  if (Exists(fresh.path + "-wal")) {
    return recmgr::Status::Error(fresh.path + " is still in use by the record manager");
  }
  return recmgr::Status::Ok();
}

// Closes (when still open) and removes a new file that will not be used.
void Discard(File& fresh, bool created) {
  if (fresh.inTransaction) Transact(rmcall::kAbortTransaction);
  fresh.inTransaction = false;
  if (fresh.open) Close(fresh);
  if (!created) return;  // a file of that name, if any, is not ours
  unlink(fresh.path.c_str());
  for (const char* suffix : kCompanionSuffixes) unlink((fresh.path + suffix).c_str());
}

}  // namespace

std::string BankPath(const std::string& dir) { return dir + "/" + questions::kFileName; }

DirectoryLock::~DirectoryLock() {
  if (fd >= 0) close(fd);  // the lock goes with the descriptor
}

void LockDirectory(const std::string& dir, DirectoryLock* lock, const std::function<void()>& onWait) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      close(fd);
      return;
    }
    onWait();
    int locked;
    while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      close(fd);
      return;
    }
  }
  if (lock->fd >= 0) close(lock->fd);
  lock->fd = fd;
}

recmgr::Status Inspect(const std::string& dir, Inspection* inspection) {
  *inspection = Inspection();
  File bank;
  bank.path = BankPath(dir);
  struct stat st;
  if (stat(bank.path.c_str(), &st) != 0) {
    if (errno == ENOENT) return recmgr::Status::Ok();
    return SystemFailure(bank.path);
  }
  if (!S_ISREG(st.st_mode)) {
    inspection->kind = Inspection::kNotABank;
    inspection->why = S_ISDIR(st.st_mode) ? "a directory" : "not a plain file";
    return recmgr::Status::Ok();
  }
  int16_t status = Open(bank);
  if (status == rmcall::kStatusFileNotFound) return recmgr::Status::Ok();
  if (status == protocol::kStatusNotRecordManagerFile || status == protocol::kStatusIoError) {
    inspection->kind = Inspection::kNotABank;
    inspection->why = status == protocol::kStatusNotRecordManagerFile
                          ? "not a record-manager file"
                          : "a file the record manager cannot read (status 2: damaged or unreadable)";
    return recmgr::Status::Ok();
  }
  if (status != rmcall::kStatusOk) return Failure("cannot open " + bank.path, status);

  inspection->kind = Inspection::kBank;
  status = Scan(bank, [inspection](size_t recordLength) {
    if (recordLength != questions::kRecordLength) {
      inspection->kind = Inspection::kNotABank;
      inspection->why = "a record-manager file of " + std::to_string(recordLength) + "-byte records";
      return false;
    }
    ++inspection->questions;
    return true;
  });
  return EndScan(bank, status, recmgr::Status::Ok());
}

recmgr::Status Replace(const std::string& dir, std::span<const QuestionRecord> records) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return SystemFailure(dir);
  if (!S_ISDIR(st.st_mode)) return recmgr::Status::Error(dir + ": not a directory");

  ClearLeftovers(dir);
  File fresh;
  fresh.path = BankPath(dir) + kNewFileInfix + std::to_string(getpid());
  bool created = false;
  Arm(fresh.path);
  recmgr::Status result = Build(fresh, records, &created);
  if (result.ok()) {
    const std::string target = BankPath(dir);
    if (rename(fresh.path.c_str(), target.c_str()) != 0) {
      result = SystemFailure("cannot put the new bank in place as " + target);
    } else {
      fileio::SyncDirectory(dir);
    }
  }
  if (!result.ok()) Discard(fresh, created);
  Disarm();
  return result;
}

recmgr::Status ReadAll(const std::string& dir, std::vector<QuestionRecord>* records) {
  records->clear();
  File bank;
  bank.path = BankPath(dir);
  int16_t status = Open(bank);
  if (status != rmcall::kStatusOk) return Failure("cannot open " + bank.path, status);

  recmgr::Status result;
  status = Scan(bank, [&](std::span<const uint8_t> record) {
    if (record.size() != questions::kRecordLength) {
      result = recmgr::Status::Error(bank.path + " is not a question bank: it holds records of " +
                                     std::to_string(record.size()) + " bytes");
      return false;
    }
    records->emplace_back();
    std::memcpy(&records->back(), record.data(), record.size());
    return true;
  });
  return EndScan(bank, status, result);
}

}  // namespace bank
