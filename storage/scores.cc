// The score history file: the 6-byte real, the append, the count and the read pattern.
//
// The file is reached with plain POSIX calls. A failure after a successful open ends the
// program with the run-time error stop; before stopping, a save that wrote part of its
// record cuts the file back to the last whole record, so the file's length is always a
// multiple of the record size and every record in it is one that was saved whole.
#include "storage/scores.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/shared.h"
#include "platform/console.h"
#include "platform/fileio.h"
#include "platform/runerror.h"
#include "screen/fields.h"
#include "storage/plainfile.h"

namespace scores {

static_assert(scorefile::kBlankCount == fields::kEmptyInteger);
static_assert(scorefile::kBlankReal == fields::kEmptyReal);

ScoreRecord CurrentScore;
int16_t SavedExamNumber = fields::kEmptyInteger;
bool ScoreFileFailed = false;
int SaveLockWaitMilliseconds = 10000;

// --- The file ------------------------------------------------------------------------------

namespace {

constexpr off_t kRecordSize = sizeof(ScoreRecord);
constexpr mode_t kCreateMode = 0600;  // a student's scores are for the student alone

// While another session holds the save lock, a save looks again this often.
constexpr auto kLockPoll = std::chrono::milliseconds(10);

constexpr int kSaveRow = 12;
constexpr int kUpdatingColumn = 35;
constexpr int kSavingColumn = 28;
constexpr int kSaveErrorColumn = 18;
constexpr std::string_view kUpdatingText = "Updating...";
constexpr std::string_view kSavingText = "Saving Exam Results ...";

constexpr int kLoadRow = 17;
constexpr int kLoadingColumn = 28;
constexpr int kIncorrectDiskColumn = 15;
constexpr int kLoadErrorColumn = 18;
constexpr std::string_view kLoadingText = "Loading information ...";
constexpr std::string_view kIncorrectDiskText =
    "** Incorrect Data Disk **  Press any key to continue";
constexpr std::string_view kDiskErrorText = "** Disk Error **  Press any key to continue";

// Where a run-time error stop says the program failed.
constexpr std::string_view kSavePlace = "SaveExamResults";
constexpr std::string_view kReadPlace = "ReadRecord";
constexpr std::string_view kSizePlace = "OpenForReading";
constexpr std::string_view kClosePlace = "CloseAfterReading";

// The file the read pattern holds open between OpenForReading and CloseAfterReading.
int readingFile = -1;

// Opens the file as DOS would: a directory or any other thing that is not a plain
// file is refused (access denied) rather than opened, and a FIFO or a device in the
// file's place is refused at once instead of waiting for a peer. -1 with errno set on
// failure.
int OpenPlainFile(int flags) {
  recmgr::Status status;
  int openError = 0;
  const int fd = plainfile::Open(kFileName, flags, kCreateMode, &status, &openError);
  if (fd < 0) errno = openError != 0 ? openError : EACCES;
  return fd;
}

// The save lock: an exclusive flock on the open score file, held until it is closed,
// so that the count and the write of one save are one step that another session's save
// cannot come between. Waits while another session holds it, for at most
// SaveLockWaitMilliseconds. A file system that has no such locks saves unlocked, as
// the program did before it had them.
bool LockForSaving(int fd) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(SaveLockWaitMilliseconds);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockPoll);
  }
}

// An open that failed, or a lock that could not be had: "** Disk Error **" on row 12.
void ReportSaveError() {
  ScoreFileFailed = true;
  shared::WriteOnClearedRow(kSaveRow, kSaveErrorColumn, kDiskErrorText);
  shared::WaitAnyKey();
}

// The number of whole records in the open file. A tail shorter than a record (left by a
// failure outside the program) is not a record: it is neither counted nor read.
bool CountRecords(int fd, off_t& count) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  count = st.st_size / kRecordSize;
  return true;
}

// Writes the whole record at offset, going on after a partial write; false on failure.
bool WriteRecordAt(int fd, const ScoreRecord& record, off_t offset) {
  return fileio::WriteAllAt(
      fd, std::string_view(reinterpret_cast<const char*>(&record), sizeof record), offset);
}

bool ReadRecordAt(int fd, ScoreRecord& record, off_t offset) {
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  size_t done = 0;
  while (done < sizeof record) {
    const ssize_t n = pread(fd, bytes + done, sizeof record - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // an error, or the end of the file inside the record
    done += size_t(n);
  }
  return true;
}

// A save that failed after touching the file: the file is cut back to the records it held
// before, then the program stops.
[[noreturn]] void StopSaving(int fd, off_t wholeLength) {
  while (ftruncate(fd, wholeLength) != 0 && errno == EINTR) {
  }
  close(fd);
  runerror::Stop(runerror::kWriteError, kSavePlace);
}

}  // namespace

void SaveExamResults(const std::function<void()>& whileLocked) {
  shared::WriteOnClearedRow(kSaveRow, kUpdatingColumn, kUpdatingText);
  console::Present();  // the work ahead waits for no key: the text is shown now
  int fd = OpenPlainFile(O_RDWR);
  const bool missing = fd < 0 && errno == ENOENT;
  if (fd < 0 && !missing) {
    ReportSaveError();
    return;
  }
  shared::WriteOnClearedRow(kSaveRow, kSavingColumn, kSavingText);
  console::Present();  // the work ahead waits for no key: the text is shown now
  if (missing) {
    // Without O_TRUNC: a file that appeared in the meantime keeps its records.
    fd = OpenPlainFile(O_RDWR | O_CREAT);
    if (fd < 0) runerror::Stop(runerror::OpenErrorNumber(errno), kSavePlace);
  }
  if (!LockForSaving(fd)) {
    close(fd);
    ReportSaveError();
    return;
  }

  off_t count = 0;
  if (!CountRecords(fd, count)) {
    close(fd);
    runerror::Stop(runerror::kWriteError, kSavePlace);
  }
  const off_t end = count * kRecordSize;

  // A partial tail is overwritten by the new record, so a successful save always leaves
  // whole records only. fsync makes "saved" mean on the disk: a write the disk could not
  // take is found here, while the record can still be taken back.
  if (!WriteRecordAt(fd, CurrentScore, end) || fsync(fd) != 0) StopSaving(fd, end);
  SavedExamNumber = static_cast<int16_t>(count + 1);
  if (whileLocked) whileLocked();
  if (close(fd) != 0) runerror::Stop(runerror::kWriteError, kSavePlace);  // and unlocks
}

bool OpenForReading(int& recordCount) {
  recordCount = 0;
  shared::WriteOnClearedRow(kLoadRow, kLoadingColumn, kLoadingText);
  console::Present();  // the work ahead waits for no key: the text is shown now
  const int fd = OpenPlainFile(O_RDONLY);
  if (fd < 0) {
    const bool missing = errno == ENOENT;
    ScoreFileFailed = true;
    shared::WriteOnClearedRow(kLoadRow, missing ? kIncorrectDiskColumn : kLoadErrorColumn,
                     missing ? kIncorrectDiskText : kDiskErrorText);
    shared::WaitAnyKey();
    return false;
  }
  off_t count = 0;
  if (!CountRecords(fd, count)) {
    close(fd);
    runerror::Stop(runerror::kReadError, kSizePlace);
  }
  if (count == 0) {
    ScoreFileFailed = true;
    shared::WriteOnClearedRow(kLoadRow, kIncorrectDiskColumn, kIncorrectDiskText);
    shared::WaitAnyKey();
    if (close(fd) != 0) runerror::Stop(runerror::kReadError, kClosePlace);
    return false;
  }
  readingFile = fd;
  recordCount = static_cast<int>(count);
  return true;
}

void ReadRecord(int index) {
  if (readingFile < 0) runerror::Stop(runerror::kFileNotOpen, kReadPlace);
  if (index < 0 || !ReadRecordAt(readingFile, CurrentScore, off_t(index) * kRecordSize)) {
    runerror::Stop(runerror::kReadError, kReadPlace);
  }
}

void CloseAfterReading() {
  if (readingFile < 0) runerror::Stop(runerror::kFileNotOpen, kClosePlace);
  const int fd = readingFile;
  readingFile = -1;
  if (close(fd) != 0) runerror::Stop(runerror::kReadError, kClosePlace);
}

int CountStoredExams() {
  int count = 0;
  if (!OpenForReading(count)) return 0;
  CloseAfterReading();
  return count + 1;
}

}  // namespace scores
