// The answer history: encoding and checking its records (storage/historyfile.h), the
// durable append that takes the place of a damaged tail, and the read-only scan.
//
// The file is small (about a kilobyte per exam), so both sides read it whole and find
// where its whole records end by the same scan.
#include "storage/history.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fileio.h"
#include "recmgr/protocol.h"
#include "storage/historyfile.h"
#include "storage/plainfile.h"
#include "storage/pools.h"

namespace history {

namespace hf = historyfile;

namespace {

constexpr mode_t kCreateMode = 0600;

// The fields are little-endian, read and written as the record manager's are.
using protocol::LoadU16;
using protocol::LoadU32;
using protocol::StoreU16;
using protocol::StoreU32;

// --- The header --------------------------------------------------------------------------

std::string Header() {
  std::string header(hf::kHeaderSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(header.data());
  std::memcpy(p + hf::kHeaderMagic, hf::kMagic, sizeof hf::kMagic);
  StoreU16(p + hf::kHeaderVersion, hf::kVersion);
  StoreU16(p + hf::kHeaderSizeField, hf::kHeaderSize);
  return header;
}

// --- Records -----------------------------------------------------------------------------

bool ValidAnswer(const Answer& a) {
  return a.category >= 1 && a.category <= pools::kCategories && a.choice >= -1 && a.choice <= 4;
}

std::string Encode(const Exam& exam) {
  const size_t bodySize = hf::kExamPartSize + exam.answers.size() * hf::kAnswerSize;
  std::string record(hf::kRecordPrefixSize + bodySize, '\0');
  auto* r = reinterpret_cast<uint8_t*>(record.data());
  uint8_t* body = r + hf::kRecordPrefixSize;
  StoreU16(body + hf::kExamNumber, static_cast<uint16_t>(exam.examNumber));
  std::memcpy(body + hf::kExamDate, exam.date, sizeof exam.date);
  body[hf::kExamFlags] = static_cast<uint8_t>((exam.missedExam ? hf::kFlagMissedExam : 0) |
                                              (exam.timed ? hf::kFlagTimed : 0));
  StoreU32(body + hf::kSecondsUsed, static_cast<uint32_t>(exam.secondsUsed));
  StoreU32(body + hf::kSecondsAllowed, static_cast<uint32_t>(exam.secondsAllowed));
  StoreU16(body + hf::kAnswerCount, static_cast<uint16_t>(exam.answers.size()));
  uint8_t* a = body + hf::kExamPartSize;
  for (const Answer& answer : exam.answers) {
    StoreU16(a + hf::kAnswerNumber, static_cast<uint16_t>(answer.number));
    a[hf::kAnswerCategory] = answer.category;
    a[hf::kAnswerChoice] = answer.choice < 0 ? hf::kNoChoice : static_cast<uint8_t>(answer.choice);
    a[hf::kAnswerFlags] = static_cast<uint8_t>((answer.right ? hf::kFlagRight : 0) |
                                               (answer.sure ? hf::kFlagSure : 0));
    a += hf::kAnswerSize;
  }
  StoreU32(r + hf::kRecordLength, static_cast<uint32_t>(bodySize));
  StoreU32(r + hf::kRecordCrc, Crc32({body, bodySize}, Crc32({r + hf::kRecordLength, 4})));
  return record;
}

// The body as an exam; false when a field holds what no writer of this version writes.
bool Decode(const uint8_t* body, size_t size, Exam* exam) {
  if (size < hf::kExamPartSize) return false;
  const size_t count = LoadU16(body + hf::kAnswerCount);
  if (count > hf::kMaxAnswers || size != hf::kExamPartSize + count * hf::kAnswerSize) return false;
  const uint8_t flags = body[hf::kExamFlags];
  if ((flags & ~hf::kKnownExamFlags) != 0 || body[hf::kExamReserved] != 0) return false;
  exam->examNumber = static_cast<int16_t>(LoadU16(body + hf::kExamNumber));
  std::memcpy(exam->date, body + hf::kExamDate, sizeof exam->date);
  exam->missedExam = (flags & hf::kFlagMissedExam) != 0;
  exam->timed = (flags & hf::kFlagTimed) != 0;
  exam->secondsUsed = static_cast<int32_t>(LoadU32(body + hf::kSecondsUsed));
  exam->secondsAllowed = static_cast<int32_t>(LoadU32(body + hf::kSecondsAllowed));
  exam->answers.resize(count);
  const uint8_t* a = body + hf::kExamPartSize;
  for (Answer& answer : exam->answers) {
    const uint8_t answerFlags = a[hf::kAnswerFlags];
    if ((answerFlags & ~hf::kKnownAnswerFlags) != 0) return false;
    answer.number = static_cast<int16_t>(LoadU16(a + hf::kAnswerNumber));
    answer.category = a[hf::kAnswerCategory];
    answer.choice = a[hf::kAnswerChoice] == hf::kNoChoice ? -1 : static_cast<int8_t>(a[hf::kAnswerChoice]);
    answer.right = (answerFlags & hf::kFlagRight) != 0;
    answer.sure = (answerFlags & hf::kFlagSure) != 0;
    if (!ValidAnswer(answer)) return false;
    a += hf::kAnswerSize;
  }
  return true;
}

// --- The scan ----------------------------------------------------------------------------

struct Scan {
  std::vector<Exam> exams;
  size_t wholeEnd = 0;  // where the whole records end; 0: not even a whole header
};

// Reads the file's bytes. Refuses anything that is not one of our histories, whole or
// begun: a file another program wrote is never taken for damage and overwritten.
recmgr::Status Parse(const std::string& path, std::string_view bytes, Scan* scan) {
  const std::string header = Header();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < hf::kHeaderSize) {
    // A header cut short when the file was begun: as good as no file.
    if (std::string_view(header).substr(0, bytes.size()) == bytes) return recmgr::Status::Ok();
    return recmgr::Status::Error(path + ": not an answer history");
  }
  if (std::memcmp(p + hf::kHeaderMagic, hf::kMagic, sizeof hf::kMagic) != 0) {
    return recmgr::Status::Error(path + ": not an answer history");
  }
  const uint16_t version = LoadU16(p + hf::kHeaderVersion);
  if (version != hf::kVersion || LoadU16(p + hf::kHeaderSizeField) != hf::kHeaderSize) {
    return recmgr::Status::Error(path + ": answer history version " + std::to_string(version) +
                                 ", this program knows version " + std::to_string(hf::kVersion));
  }
  size_t at = hf::kHeaderSize;
  while (bytes.size() - at >= hf::kRecordPrefixSize) {
    const uint8_t* record = p + at;
    const size_t length = LoadU32(record + hf::kRecordLength);
    if (length > hf::kMaxBodySize || length > bytes.size() - at - hf::kRecordPrefixSize) break;
    const uint8_t* body = record + hf::kRecordPrefixSize;
    if (Crc32({body, length}, Crc32({record + hf::kRecordLength, 4})) !=
        LoadU32(record + hf::kRecordCrc)) {
      break;
    }
    Exam exam;
    if (!Decode(body, length, &exam)) break;
    scan->exams.push_back(std::move(exam));
    at += hf::kRecordPrefixSize + length;
  }
  scan->wholeEnd = at;
  return recmgr::Status::Ok();
}

recmgr::Status SystemError(const std::string& path) {
  return recmgr::Status::Error(path + ": " + std::strerror(errno));
}

std::string PathIn(const std::string& dir) { return dir + "/" + kFileName; }

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  static const auto kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? hf::kCrcPolynomial ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return table;
  }();
  crc = ~crc;
  for (uint8_t b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

recmgr::Status Append(const std::string& dir, const Exam& exam) {
  const std::string path = PathIn(dir);
  if (exam.answers.size() > hf::kMaxAnswers) {
    return recmgr::Status::Error(path + ": an exam of " + std::to_string(exam.answers.size()) +
                                 " answers is more than a record holds");
  }
  for (const Answer& answer : exam.answers) {
    if (!ValidAnswer(answer)) {
      return recmgr::Status::Error(path + ": question " + std::to_string(answer.number) +
                                   " has no category or an impossible choice");
    }
  }

  recmgr::Status status;
  bool created = true;
  int openError = 0;
  int fd = plainfile::Open(path, O_RDWR | O_CREAT | O_EXCL, kCreateMode, &status, &openError);
  if (fd < 0 && openError == EEXIST) {
    created = false;
    status = recmgr::Status::Ok();
    fd = plainfile::Open(path, O_RDWR, kCreateMode, &status, &openError);
  }
  if (fd < 0) return status;
  // The mode is the file's whatever the umask: the history is the student's alone.
  if (created && fchmod(fd, kCreateMode) != 0) status = SystemError(path);

  std::string bytes;
  Scan scan;
  if (status.ok()) status = plainfile::ReadToEnd(fd, path, &bytes);
  if (status.ok()) status = Parse(path, bytes, &scan);
  if (!status.ok()) {
    close(fd);
    if (created) unlink(path.c_str());
    return status;
  }

  // The record takes the place of whatever follows the whole records: a damaged tail,
  // or a header begun and not finished.
  const off_t start = static_cast<off_t>(scan.wholeEnd);
  std::string out = scan.wholeEnd == 0 ? Header() : std::string();
  out += Encode(exam);
  if (!fileio::WriteAllAt(fd, out, start) || ftruncate(fd, start + off_t(out.size())) != 0 ||
      fsync(fd) != 0) {
    status = SystemError(path);
    // Nothing of this record may stay: back to the whole records there were.
    while (ftruncate(fd, start) != 0 && errno == EINTR) {
    }
    fsync(fd);
    close(fd);
    if (created) unlink(path.c_str());
    return status;
  }
  if (close(fd) != 0) return SystemError(path);
  if (created) fileio::SyncDirectory(dir);
  return recmgr::Status::Ok();
}

recmgr::Status ReadAll(const std::string& dir, std::vector<Exam>* exams, size_t* ignoredTail) {
  exams->clear();
  if (ignoredTail != nullptr) *ignoredTail = 0;
  const std::string path = PathIn(dir);
  std::string bytes;
  bool missing = false;
  recmgr::Status status = plainfile::ReadWhole(path, &bytes, &missing);
  if (!status.ok() || missing) return status;
  Scan scan;
  status = Parse(path, bytes, &scan);
  if (!status.ok()) return status;
  *exams = std::move(scan.exams);
  if (ignoredTail != nullptr) *ignoredTail = bytes.size() - scan.wholeEnd;
  return recmgr::Status::Ok();
}

}  // namespace history
