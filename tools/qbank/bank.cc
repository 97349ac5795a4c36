// Building a question bank beside the old one and putting it in place, and reading a
// bank back in key order, through the record manager call.
#include "tools/qbank/bank.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string TrimmedText(int16_t status) {
  std::string text = rmcall::StatusText(status);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

recmgr::Status Failure(const std::string& step, int16_t status) {
  if (status == rmcall::kStatusInactive) return recmgr::Status::Error(kNoRecordManager);
  return recmgr::Status::Error(step + ": record manager status " + std::to_string(status) + " (" +
                               TrimmedText(status) + ")");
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

// Every read offers a whole record's room, so that a shorter stored record shows.
int16_t Read(File& file, int16_t operation) {
  file.dataLength = questions::kRecordLength;
  return rmcall::CallRecordManager(operation, file.positionBlock, RecordBytes(file),
                                   file.dataLength, KeyBytes(file), 0);
}

recmgr::Status Build(File& fresh, std::span<const QuestionRecord> records, bool* created) {
  int16_t status = Create(fresh);
  if (status != rmcall::kStatusOk) return Failure("cannot create " + fresh.path, status);
  *created = true;
  status = Open(fresh);
  if (status != rmcall::kStatusOk) return Failure("cannot open " + fresh.path, status);
  for (const QuestionRecord& question : records) {
    status = Insert(fresh, question);
    if (status != rmcall::kStatusOk) {
      return Failure("cannot insert question " + std::to_string(question.Number) + " into " +
                         fresh.path,
                     status);
    }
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

void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Closes (when still open) and removes a new file that will not be used.
void Discard(File& fresh, bool created) {
  if (fresh.open) Close(fresh);
  if (!created) return;  // a file of that name, if any, is not ours
  unlink(fresh.path.c_str());
  for (const char* suffix : kCompanionSuffixes) unlink((fresh.path + suffix).c_str());
}

}  // namespace

std::string BankPath(const std::string& dir) { return dir + "/" + questions::kFileName; }

recmgr::Status Replace(const std::string& dir, std::span<const QuestionRecord> records) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return SystemFailure(dir);
  if (!S_ISDIR(st.st_mode)) return recmgr::Status::Error(dir + ": not a directory");

  File fresh;
  fresh.path = BankPath(dir) + kNewFileInfix + std::to_string(getpid());
  bool created = false;
  recmgr::Status result = Build(fresh, records, &created);
  if (result.ok()) {
    const std::string target = BankPath(dir);
    if (rename(fresh.path.c_str(), target.c_str()) != 0) {
      result = SystemFailure("cannot put the new bank in place as " + target);
    } else {
      SyncDirectory(dir);
    }
  }
  if (!result.ok()) Discard(fresh, created);
  return result;
}

recmgr::Status ReadAll(const std::string& dir, std::vector<QuestionRecord>* records) {
  records->clear();
  File bank;
  bank.path = BankPath(dir);
  int16_t status = Open(bank);
  if (status != rmcall::kStatusOk) return Failure("cannot open " + bank.path, status);

  recmgr::Status result;
  bank.key = kLowestKey;
  status = Read(bank, rmcall::kGetGreaterOrEqual);
  while (status == rmcall::kStatusOk) {
    if (bank.dataLength != questions::kRecordLength) {
      result = recmgr::Status::Error(bank.path + " is not a question bank: it holds records of " +
                                     std::to_string(bank.dataLength) + " bytes");
      break;
    }
    records->push_back(bank.record);
    status = Read(bank, rmcall::kGetNext);
  }
  if (result.ok() && status != rmcall::kStatusOk && status != rmcall::kStatusEndOfFile) {
    result = Failure("cannot read " + bank.path, status);
  }
  status = Close(bank);
  if (result.ok() && status != rmcall::kStatusOk) result = Failure("cannot close " + bank.path, status);
  return result;
}

}  // namespace bank
