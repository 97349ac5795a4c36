// The engine: record-manager files kept as SQLite databases, one per file, opened by
// this server alone (exclusive locking, WAL, synchronous writes, so that an answered
// insert or update is on disk), with prepared statements kept while the file is open.
// A client's transaction is an SQLite transaction on each file it touched; while it is
// open, the other clients' record requests on those files are answered busy.
#include "recmgr/engine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <span>
#include <sqlite3.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fileio.h"
#include "recmgr/layout.h"
#include "recmgr/log.h"

namespace engine {
namespace {

using protocol::Answer;
using protocol::Request;
using Clock = std::chrono::steady_clock;

struct FileDefinition {
  uint16_t recordLength = 0;
  uint16_t keyOffset = 0;
  uint16_t keyLength = 0;
  bool variableLength = false;
};

// What the system says of a file that changes whenever it is written or replaced: a
// rename over it gives another inode, a write changes its times (the change time is set
// by the system alone: no one can put it back).
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

struct OpenFile {
  std::string path;
  bool readOnly = false;           // opened for reading only: writes answer 46
  bool logReplayed = false;        // its log held writes when it was opened (a crash)
  dev_t device = 0;
  ino_t inode = 0;
  sqlite3* db = nullptr;
  sqlite3_stmt* equal = nullptr;
  sqlite3_stmt* next = nullptr;
  sqlite3_stmt* greaterOrEqual = nullptr;
  sqlite3_stmt* lessOrEqual = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* range = nullptr;   // every record from a key on, for the batch read
  FileDefinition definition;
  int handles = 0;
  ClientId transactionOwner = 0;   // the client whose transaction this file joined
  // A file whose last handle went is kept open for a while (see Linger): since when, and
  // how the file stood then. Detached: its empty log's name was taken from the directory,
  // so that nothing is left beside the file; it is read as it is, and opened again
  // before anything is written into it.
  Clock::time_point lingeringSince;
  Identity lingeringAs;
  bool detached = false;
};

// Where a handle stands for get-next and update.
enum class Place { kNone, kAt, kBeforeFirst, kAfterLast };

struct Handle {
  ClientId client = 0;
  uint64_t nonce = 0;
  OpenFile* file = nullptr;
  Place place = Place::kNone;
  int64_t current = 0;
};

std::map<std::string, std::unique_ptr<OpenFile>> openFiles;  // by canonical path

// A file closed with nothing written through it stays open this long, at most this many
// at once: the next session that opens it finds it at once, its pages in memory, with no
// log to make beside it (opening and reading a bank of a few hundred questions afresh
// costs more than the rest of a session's start).
constexpr auto kLingerTime = std::chrono::minutes(10);
constexpr size_t kLingeringFiles = 8;
Clock::duration lingerLimit = kLingerTime;

bool IdentityOf(const std::string& path, Identity* identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  *identity = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  return true;
}

// The files that passed the quick check, by canonical path, as they were then. Opening
// one again that is still exactly so (and has no log to replay) skips the check, which
// reads every page of the file: the question bank is checked once after each import, not
// at every session's start. A file written since, replaced or touched is checked again.
std::map<std::string, Identity> checkedFiles;
constexpr size_t kCheckedFilesKept = 64;

void RememberChecked(const std::string& path, const Identity& identity) {
  if (checkedFiles.size() >= kCheckedFilesKept && checkedFiles.count(path) == 0) {
    checkedFiles.erase(checkedFiles.begin());
  }
  checkedFiles[path] = identity;
}

bool CheckedAsItIs(const std::string& path, const Identity& identity) {
  const auto it = checkedFiles.find(path);
  return it != checkedFiles.end() && it->second == identity;
}
std::map<uint32_t, Handle> handles;
uint32_t lastHandle = 0;
int pageLimit = 0;

struct Transaction {
  bool lost = false;               // thrown away by the server; the client must end or abort
  std::vector<OpenFile*> files;    // joined, in this order
  Clock::time_point lastRequest;
};

std::map<ClientId, Transaction> transactions;
Clock::duration idleLimit = std::chrono::seconds(protocol::kTransactionIdleSeconds);

constexpr const char* kNewSuffix = ".recmgr-new";

uint64_t NewNonce() {
  uint64_t nonce = 0;
  while (nonce == 0) {
    if (getrandom(&nonce, sizeof nonce, 0) != sizeof nonce) {
      static uint64_t fallback = 0x9E3779B97F4A7C15ull ^ uint64_t(getpid());
      fallback = fallback * 6364136223846793005ull + 1442695040888963407ull;
      nonce = fallback;
    }
  }
  return nonce;
}

// The file name of open and create: the key buffer up to its zero byte, absolute.
bool FileName(const Request& request, std::string* name) {
  const auto end = std::find(request.key.begin(), request.key.end(), uint8_t(0));
  if (end == request.key.end() || end == request.key.begin()) return false;
  name->assign(request.key.begin(), end);
  return (*name)[0] == '/' && name->size() < PATH_MAX;
}

int16_t SqliteStatus(int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL:
      return protocol::kStatusDiskFull;
    case SQLITE_NOTADB:
      return protocol::kStatusNotRecordManagerFile;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return protocol::kStatusFileInUse;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return protocol::kStatusAccessDenied;
    default:
      return protocol::kStatusIoError;
  }
}

// The status of a failed SQLite step on a file, with a log line for what a person should
// know of: damage, I/O errors, a full disk.
int16_t Failure(const std::string& path, int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
      rmlog::Write("%s: the file is damaged", path.c_str());
      break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      rmlog::Write("%s: I/O error: %s", path.c_str(), sqlite3_errstr(rc));
      break;
    case SQLITE_FULL:
      rmlog::Write("%s: disk full", path.c_str());
      break;
    default:
      break;
  }
  return SqliteStatus(rc);
}

enum class Kind { kOurs, kNotOurs, kMissing, kDenied, kBadName, kError };

// The open file that name refers to, under this name or another (a hard link), found
// without opening it: closing any descriptor of a file drops every POSIX lock this
// process holds on it, among them the exclusive lock SQLite keeps on an open database
// to keep every other process out.
OpenFile* FindOpenFile(const std::string& name) {
  char canonical[PATH_MAX];
  if (realpath(name.c_str(), canonical) != nullptr) {
    const auto it = openFiles.find(canonical);
    if (it != openFiles.end()) return it->second.get();
  }
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return nullptr;
  for (const auto& [path, file] : openFiles) {
    if (file->device == st.st_dev && file->inode == st.st_ino) return file.get();
  }
  return nullptr;
}

// Looks at an existing file's first bytes without letting SQLite near it: a file that
// is not one of ours is never opened or changed as a database. Never for a file that is
// open (see FindOpenFile).
Kind Examine(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Kind::kMissing;
    if (errno == EACCES || errno == EPERM) return Kind::kDenied;
    if (errno == ENAMETOOLONG) return Kind::kBadName;
    return Kind::kError;
  }
  struct stat st;
  uint8_t header[layout::kSqliteHeaderSize];
  size_t got = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    while (got < sizeof header) {
      const ssize_t n = pread(fd, header + got, sizeof header - got, off_t(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
  }
  close(fd);
  if (got < sizeof header) return Kind::kNotOurs;
  if (std::memcmp(header, layout::kSqliteHeader, sizeof layout::kSqliteHeader) != 0) {
    return Kind::kNotOurs;
  }
  const uint8_t* id = header + layout::kSqliteApplicationIdOffset;
  const uint32_t applicationId =
      (uint32_t(id[0]) << 24) | (uint32_t(id[1]) << 16) | (uint32_t(id[2]) << 8) | id[3];
  return applicationId == layout::kApplicationId ? Kind::kOurs : Kind::kNotOurs;
}

// Whether a file of ours is to be opened for reading only: nobody may write it (mode
// 0444, whoever we are), this process may not, or its directory takes no log beside it
// (a read-only directory or filesystem).
bool ReadOnly(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return true;
  if (access(path.c_str(), W_OK) != 0) return true;
  const std::string dir = path.substr(0, path.find_last_of('/') + 1);
  return access(dir.c_str(), W_OK) != 0;
}

// Checks a file definition; kStatusOk when this store supports it.
int16_t ParseDefinition(const std::vector<uint8_t>& bytes, FileDefinition* definition) {
  using protocol::LoadU16;
  if (bytes.size() < layout::kDefinitionFilePartSize) return protocol::kStatusRecordBuffer;
  const uint8_t* p = bytes.data();
  const uint16_t pageSize = LoadU16(p + layout::kDefinitionPageSize);
  if (pageSize < layout::kMinPageSize || pageSize > layout::kMaxPageSize ||
      pageSize % layout::kPageSizeStep != 0) {
    return protocol::kStatusPageSize;
  }
  if (LoadU16(p + layout::kDefinitionNumberOfKeys) != 1) return protocol::kStatusNumberOfKeys;
  if (bytes.size() < layout::kDefinitionSize) return protocol::kStatusRecordBuffer;
  const uint16_t recordLength = LoadU16(p + layout::kDefinitionRecordLength);
  if (recordLength == 0) return protocol::kStatusRecordLength;
  const uint16_t keyLength = LoadU16(p + layout::kDefinitionKeyLength);
  if (keyLength != 2 && keyLength != 4) return protocol::kStatusKeyLength;
  const uint16_t keyPosition = LoadU16(p + layout::kDefinitionKeyPosition);
  if (keyPosition < 1 || keyPosition - 1 + keyLength > recordLength) {
    return protocol::kStatusKeyPosition;
  }
  // One unique, unmodifiable key of the extended integer type: no other flag is known.
  if (LoadU16(p + layout::kDefinitionKeyFlags) != layout::kKeyFlagExtendedType ||
      p[layout::kDefinitionExtendedKeyType] != layout::kKeyTypeInteger) {
    return protocol::kStatusKeyType;
  }
  definition->recordLength = recordLength;
  definition->keyOffset = uint16_t(keyPosition - 1);
  definition->keyLength = keyLength;
  definition->variableLength = (LoadU16(p + layout::kDefinitionFileFlags) & layout::kFileFlagVariableLength) != 0;
  return protocol::kStatusOk;
}

int64_t KeyFromBytes(const uint8_t* p, uint16_t length) {
  if (length == 2) return int16_t(protocol::LoadU16(p));
  return int32_t(protocol::LoadU32(p));
}

std::vector<uint8_t> KeyBytes(int64_t key, uint16_t length) {
  std::vector<uint8_t> bytes(length);
  if (length == 2) {
    protocol::StoreU16(bytes.data(), uint16_t(key));
  } else {
    protocol::StoreU32(bytes.data(), uint32_t(key));
  }
  return bytes;
}

void CloseDatabase(OpenFile* file) {
  for (sqlite3_stmt** st : {&file->equal, &file->next, &file->greaterOrEqual, &file->lessOrEqual,
                            &file->insert, &file->update, &file->range}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
  sqlite3_close(file->db);
  file->db = nullptr;
}

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt** st) {
  return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
}

// Runs a pragma or statement that answers one text value (journal_mode does).
int ExecText(sqlite3* db, const char* sql, std::string* value) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      if (value != nullptr && text != nullptr) *value = reinterpret_cast<const char*>(text);
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

// The file: URI of a path, for SQLite's open parameters.
std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7E) {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    } else {
      uri += char(c);
    }
  }
  return uri;
}

// Opens the database behind an examined file of ours, after a quick check of its pages
// (unless it passed one as it is now, see checkedFiles): a damaged file is refused with 2.
//
// A read-only file cannot have the exclusive lock that keeps the index of its log in
// memory, nor (in a read-only directory) an index file beside it. While its log holds
// nothing, which is how this server leaves every file it closes, it is opened as
// immutable: read without locks, log or index. A log with writes in it (a crash) must be
// read, so then the plain read-only open is tried, which needs its index.
//
// Fills the file's database, statements and definition (file->path names it); on a
// failure they stay empty.
int16_t OpenDatabase(OpenFile* file) {
  const std::string& path = file->path;
  file->readOnly = ReadOnly(path);
  struct stat log {};
  const bool logPending = stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0;
  Identity before;
  const bool identified = IdentityOf(path, &before);
  const bool immutable = file->readOnly && !logPending;
  file->logReplayed = logPending;
  const std::string name = !file->readOnly ? path : FileUri(path) + (immutable ? "?immutable=1" : "?mode=ro");
  int rc = sqlite3_open_v2(name.c_str(), &file->db,
                           file->readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                                          : SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(file->db);
    file->db = nullptr;
    return Failure(path, rc);
  }
  sqlite3_extended_result_codes(file->db, 1);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    file->device = st.st_dev;
    file->inode = st.st_ino;
  }
  std::string mode;
  // Exclusive before WAL: no shared-memory index, and no other process can open it.
  if (!file->readOnly) {
    rc = ExecText(file->db, "PRAGMA locking_mode=EXCLUSIVE", nullptr);
    if (rc == SQLITE_OK) rc = ExecText(file->db, "PRAGMA journal_mode=WAL", &mode);
    if (rc == SQLITE_OK && mode != "wal") rc = SQLITE_IOERR;
    if (rc == SQLITE_OK) rc = ExecText(file->db, "PRAGMA synchronous=FULL", nullptr);
    if (rc == SQLITE_OK && pageLimit > 0) {
      const std::string limit = "PRAGMA max_page_count=" + std::to_string(pageLimit);
      rc = ExecText(file->db, limit.c_str(), nullptr);
    }
  }
  int16_t status = protocol::kStatusOk;
  if (rc != SQLITE_OK) status = Failure(path, rc);
  const bool unchanged = identified && !logPending && CheckedAsItIs(path, before);
  if (status == protocol::kStatusOk && !unchanged) {
    checkedFiles.erase(path);
    std::string verdict;
    rc = ExecText(file->db, "PRAGMA quick_check", &verdict);
    if (rc == SQLITE_OK && verdict != "ok") rc = SQLITE_CORRUPT;
    if (rc != SQLITE_OK) status = Failure(path, rc);
    // Only a file that stood still while it was checked is known to be the one checked.
    Identity after;
    if (status == protocol::kStatusOk && identified && !logPending && IdentityOf(path, &after) &&
        after == before) {
      RememberChecked(path, before);
    }
  }

  if (status == protocol::kStatusOk) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(file->db, "SELECT bytes FROM definition WHERE id = 1", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
      std::vector<uint8_t> stored(bytes, bytes + sqlite3_column_bytes(st, 0));
      if (ParseDefinition(stored, &file->definition) != protocol::kStatusOk) {
        status = protocol::kStatusNotRecordManagerFile;
      }
    } else if ((rc & 0xff) == SQLITE_ERROR || rc == SQLITE_DONE) {
      status = protocol::kStatusNotRecordManagerFile;  // no definition table, or no row in it
    } else {
      status = Failure(path, rc);
    }
    sqlite3_finalize(st);
  }
  if (status == protocol::kStatusOk &&
      !(Prepare(file->db, "SELECT k, v FROM rec WHERE k = ?1", &file->equal) &&
        Prepare(file->db, "SELECT k, v FROM rec WHERE k > ?1 ORDER BY k LIMIT 1", &file->next) &&
        Prepare(file->db, "SELECT k, v FROM rec WHERE k >= ?1 ORDER BY k LIMIT 1",
                &file->greaterOrEqual) &&
        Prepare(file->db, "SELECT k, v FROM rec WHERE k <= ?1 ORDER BY k DESC LIMIT 1",
                &file->lessOrEqual) &&
        Prepare(file->db, "INSERT INTO rec(k, v) VALUES (?1, ?2)", &file->insert) &&
        Prepare(file->db, "UPDATE rec SET v = ?2 WHERE k = ?1", &file->update) &&
        Prepare(file->db, "SELECT k, v FROM rec WHERE k >= ?1 ORDER BY k", &file->range))) {
    status = protocol::kStatusNotRecordManagerFile;
  }
  if (status != protocol::kStatusOk) CloseDatabase(file);
  return status;
}

Handle* FindHandle(ClientId client, const protocol::PositionBlock& block) {
  if (std::memcmp(block.data() + layout::kPositionMagicOffset, layout::kPositionMagic,
                  sizeof layout::kPositionMagic) != 0) {
    return nullptr;
  }
  const uint32_t id = protocol::LoadU32(block.data() + layout::kPositionHandle);
  const uint64_t nonce = uint64_t(protocol::LoadU32(block.data() + layout::kPositionNonce)) |
                         (uint64_t(protocol::LoadU32(block.data() + layout::kPositionNonce + 4)) << 32);
  const auto it = handles.find(id);
  if (it == handles.end() || it->second.nonce != nonce || it->second.client != client) {
    return nullptr;
  }
  return &it->second;
}

void CloseFile(OpenFile* file) {
  CloseDatabase(file);
  const std::string path = file->path;
  openFiles.erase(path);
}

size_t LingeringFiles() {
  size_t count = 0;
  for (const auto& [path, file] : openFiles) count += file->handles == 0;
  return count;
}

// Keeps a file open after its last handle went, when nothing was written through it and
// it is still the file at its path. Its log is empty, and its name is taken from the
// directory: a file closed by the server has nothing beside it, and a bank renamed over
// this one gets no stale log. SQLite is told to keep the log it has (it would remove
// the log at that name at the end, whoever's it is by then).
bool Linger(OpenFile* file) {
  if (lingerLimit <= Clock::duration::zero() || file->db == nullptr || file->logReplayed ||
      file->transactionOwner != 0 || sqlite3_total_changes(file->db) != 0 ||
      !IdentityOf(file->path, &file->lingeringAs) || file->lingeringAs.device != file->device ||
      file->lingeringAs.inode != file->inode) {
    return false;
  }
  if (!file->readOnly && !file->detached) {
    int keep = 1;
    if (sqlite3_file_control(file->db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep) != SQLITE_OK) return false;
    unlink((file->path + "-wal").c_str());
    file->detached = true;
  }
  file->lingeringSince = Clock::now();
  while (LingeringFiles() > kLingeringFiles) {
    OpenFile* oldest = nullptr;
    for (const auto& [path, other] : openFiles) {
      if (other->handles == 0 && (oldest == nullptr || other->lingeringSince < oldest->lingeringSince)) {
        oldest = other.get();
      }
    }
    CloseFile(oldest);
  }
  return true;
}

// Whether a file kept open after its last close is still the one at name, under the
// name it was left at, as it was left (not renamed, replaced, written or touched since)
// and to be opened the same way.
bool StillAsLeft(const OpenFile& file, const std::string& name) {
  char canonical[PATH_MAX];
  Identity now;
  return realpath(name.c_str(), canonical) != nullptr && file.path == canonical &&
         IdentityOf(name, &now) && now == file.lingeringAs && ReadOnly(file.path) == file.readOnly;
}

// Opens a detached file again, so that it has a log to write into; its handles and
// their places stay. The old database goes first: two of this process on one file would
// lock each other out.
int16_t Reattach(OpenFile* file) {
  Identity now;
  if (!IdentityOf(file->path, &now) || now.device != file->device || now.inode != file->inode) {
    rmlog::Write("%s: replaced while open; nothing is written into it", file->path.c_str());
    return protocol::kStatusIoError;
  }
  CloseDatabase(file);
  file->detached = false;
  return OpenDatabase(file);
}

void ReleaseHandle(std::map<uint32_t, Handle>::iterator it) {
  OpenFile* file = it->second.file;
  handles.erase(it);
  if (--file->handles == 0 && !Linger(file)) CloseFile(file);
}

int16_t Open(ClientId client, const Request& request, Answer* answer) {
  std::string name;
  if (!FileName(request, &name)) return protocol::kStatusInvalidFileName;
  // Files kept after their last close that name meets but that are no longer what it
  // names go, one by one (the old file at that name, and this one under another name).
  OpenFile* file = FindOpenFile(name);
  while (file != nullptr && file->handles == 0 && !StillAsLeft(*file, name)) {
    CloseFile(file);
    file = FindOpenFile(name);
  }
  if (file == nullptr) {
    switch (Examine(name)) {
      case Kind::kOurs:
        break;
      case Kind::kMissing:
        return protocol::kStatusFileNotFound;
      case Kind::kDenied:
        return protocol::kStatusAccessDenied;
      case Kind::kNotOurs:
        return protocol::kStatusNotRecordManagerFile;
      case Kind::kBadName:
        return protocol::kStatusInvalidFileName;
      case Kind::kError:
        return protocol::kStatusIoError;
    }
    char canonical[PATH_MAX];
    if (realpath(name.c_str(), canonical) == nullptr) return protocol::kStatusIoError;
    auto opened = std::make_unique<OpenFile>();
    opened->path = canonical;
    const int16_t status = OpenDatabase(opened.get());
    if (status != protocol::kStatusOk) return status;
    file = opened.get();
    openFiles[canonical] = std::move(opened);
  }
  do {
    ++lastHandle;
  } while (lastHandle == 0 || handles.count(lastHandle) != 0);
  Handle& handle = handles[lastHandle];
  handle.client = client;
  handle.nonce = NewNonce();
  handle.file = file;
  ++file->handles;

  answer->positionBlock.fill(0);
  uint8_t* block = answer->positionBlock.data();
  std::memcpy(block + layout::kPositionMagicOffset, layout::kPositionMagic,
              sizeof layout::kPositionMagic);
  protocol::StoreU32(block + layout::kPositionHandle, lastHandle);
  protocol::StoreU32(block + layout::kPositionNonce, uint32_t(handle.nonce));
  protocol::StoreU32(block + layout::kPositionNonce + 4, uint32_t(handle.nonce >> 32));
  return protocol::kStatusOk;
}

// Builds a new, empty database at path from the checked definition bytes.
int BuildDatabase(const std::string& path, const std::vector<uint8_t>& definition) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) sqlite3_extended_result_codes(db, 1);
  // Made with no journal first, so the header is in the main file before the switch to
  // WAL: an existing file always shows that it is ours. Nothing is synced while it is
  // built: the file is of no use until Create has synced it whole and renamed it into
  // place, and a build cut short is thrown away.
  const std::string setup = "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN; PRAGMA application_id=" +
                            std::to_string(layout::kApplicationId) + ";" + layout::kSchema;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO definition(id, bytes) VALUES (1, ?1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_blob(st, 1, definition.data(), int(layout::kDefinitionSize), SQLITE_STATIC);
      rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  std::string mode;
  if (rc == SQLITE_OK) rc = ExecText(db, "PRAGMA journal_mode=WAL", &mode);
  if (rc == SQLITE_OK && mode != "wal") rc = SQLITE_IOERR;
  const int closed = sqlite3_close(db);
  return rc != SQLITE_OK ? rc : closed;
}

int16_t Create(const Request& request) {
  std::string name;
  if (!FileName(request, &name)) return protocol::kStatusInvalidFileName;
  FileDefinition definition;
  const int16_t definitionStatus = ParseDefinition(request.data, &definition);
  if (definitionStatus != protocol::kStatusOk) return definitionStatus;

  while (OpenFile* open = FindOpenFile(name)) {
    if (open->handles > 0) return protocol::kStatusFileInUse;
    CloseFile(open);  // kept after its last close: it goes now
  }
  std::string target = name;
  switch (Examine(name)) {
    case Kind::kMissing:
      break;
    case Kind::kOurs: {
      char canonical[PATH_MAX];
      if (realpath(name.c_str(), canonical) == nullptr) return protocol::kStatusCreateIoError;
      target = canonical;
      if (ReadOnly(target)) return protocol::kStatusAccessDenied;
      break;
    }
    case Kind::kNotOurs:
      return protocol::kStatusNotRecordManagerFile;
    case Kind::kDenied:
      return protocol::kStatusAccessDenied;
    case Kind::kBadName:
      return protocol::kStatusInvalidFileName;
    case Kind::kError:
      return protocol::kStatusCreateIoError;
  }

  // The new file is built beside the old one and renamed over it, so that a failure
  // half-way leaves the old file (or nothing) in place. It is made here, empty (which
  // SQLite takes as an empty database) and closed to others: SQLite would make it 0644,
  // and gives its log and journal the mode of the file.
  const std::string fresh = target + kNewSuffix;
  unlink(fresh.c_str());
  const int made = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (made < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return protocol::kStatusAccessDenied;
    if (errno == ENOSPC || errno == EDQUOT) return protocol::kStatusDiskFull;
    if (errno == ENAMETOOLONG) return protocol::kStatusInvalidFileName;
    return protocol::kStatusCreateIoError;
  }
  fchmod(made, 0600);  // whatever the umask
  close(made);
  const int rc = BuildDatabase(fresh, request.data);
  if (rc != SQLITE_OK) {
    const int saved = errno;
    unlink(fresh.c_str());
    unlink((fresh + "-journal").c_str());
    unlink((fresh + "-wal").c_str());
    if ((rc & 0xff) == SQLITE_FULL || saved == ENOSPC) return protocol::kStatusDiskFull;
    if ((rc & 0xff) == SQLITE_CANTOPEN && (saved == EACCES || saved == EPERM)) {
      return protocol::kStatusAccessDenied;
    }
    return protocol::kStatusCreateIoError;
  }
  int syncError = 0;
  const int built = open(fresh.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (built < 0 || fsync(built) != 0) syncError = errno;
  if (built >= 0) close(built);
  if (syncError != 0) {
    unlink(fresh.c_str());
    return syncError == ENOSPC || syncError == EDQUOT ? protocol::kStatusDiskFull : protocol::kStatusCreateIoError;
  }
  // A log left by the old file (after a crash) must not be replayed into the new one.
  unlink((target + "-wal").c_str());
  unlink((target + "-shm").c_str());
  if (rename(fresh.c_str(), target.c_str()) != 0) {
    unlink(fresh.c_str());
    return protocol::kStatusCreateIoError;
  }
  fileio::SyncDirectory(target.substr(0, target.find_last_of('/') + 1));
  return protocol::kStatusOk;
}

// Checks a record against the file's record length.
bool RecordFits(const OpenFile& file, size_t size) {
  if (size < file.definition.recordLength) return false;
  return size == file.definition.recordLength || file.definition.variableLength;
}

// The record of an insert or update: the whole data it offers.
bool RecordFits(const OpenFile& file, const Request& request) {
  return request.data.size() == request.dataLength && RecordFits(file, request.data.size());
}

int16_t StepWrite(const OpenFile& file, sqlite3_stmt* st, int64_t key, std::span<const uint8_t> record) {
  sqlite3_bind_int64(st, 1, key);
  sqlite3_bind_blob(st, 2, record.data(), int(record.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_DONE) return protocol::kStatusOk;
  if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) return protocol::kStatusDuplicate;
  return Failure(file.path, rc);
}

int16_t Write(Handle& handle, const Request& request, Answer* answer) {
  OpenFile& file = *handle.file;
  if (request.keyNumber != 0) return protocol::kStatusInvalidKeyNumber;
  if (file.readOnly) return protocol::kStatusAccessDenied;
  const bool update = request.operation == protocol::kOpUpdate;
  if (update && handle.place != Place::kAt) return protocol::kStatusInvalidPositioning;
  if (!RecordFits(file, request)) return protocol::kStatusRecordBuffer;
  const int64_t key = KeyFromBytes(request.data.data() + file.definition.keyOffset, file.definition.keyLength);
  if (update && key != handle.current) return protocol::kStatusModifiable;
  const int16_t status = StepWrite(file, update ? file.update : file.insert, key, request.data);
  if (status != protocol::kStatusOk) return status;
  handle.place = Place::kAt;
  handle.current = key;
  answer->key = KeyBytes(key, file.definition.keyLength);
  return protocol::kStatusOk;
}

int ExecSql(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The batch insert (see protocol.h): all the records or none, in one SQLite transaction
// of its own, or in a savepoint of the client's transaction.
int16_t WriteBatch(Handle& handle, const Request& request, Answer* answer, bool inTransaction) {
  OpenFile& file = *handle.file;
  if (request.keyNumber != 0) return protocol::kStatusInvalidKeyNumber;
  if (file.readOnly) return protocol::kStatusAccessDenied;
  const std::span<const uint8_t> data(request.data);
  if (data.size() != request.dataLength || data.size() < protocol::kBatchHeaderSize || data[2] != 0) {
    return protocol::kStatusRecordBuffer;
  }
  std::vector<std::span<const uint8_t>> records;
  size_t offset = 0;
  std::span<const uint8_t> record;
  while (protocol::NextBatchRecord(data, &offset, &record)) records.push_back(record);
  if (records.empty() || records.size() != protocol::LoadU16(data.data()) || offset != data.size()) {
    return protocol::kStatusRecordBuffer;
  }
  int rc = ExecSql(file.db, inTransaction ? "SAVEPOINT batch" : "BEGIN");
  if (rc != SQLITE_OK) return Failure(file.path, rc);
  int16_t status = protocol::kStatusOk;
  uint16_t done = 0;
  int64_t key = 0;
  for (; done < records.size(); ++done) {
    const std::span<const uint8_t> r = records[done];
    if (!RecordFits(file, r.size())) {
      status = protocol::kStatusRecordBuffer;
      break;
    }
    key = KeyFromBytes(r.data() + file.definition.keyOffset, file.definition.keyLength);
    status = StepWrite(file, file.insert, key, r);
    if (status != protocol::kStatusOk) break;
  }
  if (status == protocol::kStatusOk) {
    rc = ExecSql(file.db, inTransaction ? "RELEASE batch" : "COMMIT");
    if (rc != SQLITE_OK) status = Failure(file.path, rc);
  }
  if (status != protocol::kStatusOk) {
    // SQLite may have rolled back already (a full disk); then these find nothing to do.
    if (inTransaction) {
      ExecSql(file.db, "ROLLBACK TO batch");
      ExecSql(file.db, "RELEASE batch");
    } else if (!sqlite3_get_autocommit(file.db)) {
      ExecSql(file.db, "ROLLBACK");
    }
  }
  answer->data.resize(2);
  protocol::StoreU16(answer->data.data(), done);
  answer->dataLength = 2;
  if (status == protocol::kStatusOk) {
    handle.place = Place::kAt;
    handle.current = key;
    answer->key = KeyBytes(key, file.definition.keyLength);
  }
  return status;
}

int16_t Read(Handle& handle, const Request& request, Answer* answer) {
  OpenFile& file = *handle.file;
  if (request.keyNumber != 0) return protocol::kStatusInvalidKeyNumber;
  sqlite3_stmt* st = nullptr;
  int64_t key = 0;
  int16_t notFound = protocol::kStatusEndOfFile;
  Place placeNotFound = Place::kAfterLast;
  if (request.operation == protocol::kOpGetNext) {
    if (handle.place == Place::kNone) return protocol::kStatusInvalidPositioning;
    if (handle.place == Place::kAfterLast) return protocol::kStatusEndOfFile;
    if (handle.place == Place::kBeforeFirst) {
      st = file.greaterOrEqual;
      key = INT64_MIN;
    } else {
      st = file.next;
      key = handle.current;
    }
  } else {
    if (request.key.size() < file.definition.keyLength) return protocol::kStatusKeyBuffer;
    key = KeyFromBytes(request.key.data(), file.definition.keyLength);
    switch (request.operation) {
      case protocol::kOpGetEqual:
        st = file.equal;
        notFound = protocol::kStatusKeyNotFound;
        placeNotFound = Place::kNone;
        break;
      case protocol::kOpGetGreaterOrEqual:
        st = file.greaterOrEqual;
        break;
      default:
        st = file.lessOrEqual;
        placeNotFound = Place::kBeforeFirst;
        break;
    }
  }
  sqlite3_bind_int64(st, 1, key);
  const int rc = sqlite3_step(st);
  int16_t status = protocol::kStatusOk;
  if (rc == SQLITE_ROW) {
    const int64_t found = sqlite3_column_int64(st, 0);
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
    const size_t size = size_t(sqlite3_column_bytes(st, 1));
    // A damaged file can give a key on the wrong side: get-next would then walk back
    // and never end. Such a record is an I/O error, and the position stays.
    bool rightSide;
    switch (request.operation) {
      case protocol::kOpGetEqual:
        rightSide = found == key;
        break;
      case protocol::kOpGetLessOrEqual:
        rightSide = found <= key;
        break;
      case protocol::kOpGetNext:
        rightSide = st == file.greaterOrEqual || found > key;
        break;
      default:
        rightSide = found >= key;
        break;
    }
    if (!rightSide) {
      rmlog::Write("%s: keys out of order, the file is damaged", file.path.c_str());
      status = protocol::kStatusIoError;
    } else if (size > request.dataLength) {
      status = protocol::kStatusRecordBuffer;
    } else {
      answer->data.assign(bytes, bytes + size);
      answer->dataLength = uint16_t(size);
      answer->key = KeyBytes(found, file.definition.keyLength);
      handle.place = Place::kAt;
      handle.current = found;
    }
  } else if (rc == SQLITE_DONE) {
    status = notFound;
    handle.place = placeNotFound;
  } else {
    status = Failure(file.path, rc);
  }
  sqlite3_reset(st);
  return status;
}

// As many records from the batch's start on as fit the data length offered (see the
// batch read in protocol.h). Keys must rise strictly from the start: a file that gives
// them otherwise is damaged, and the batch ends before the first wrong one.
int16_t ReadBatch(Handle& handle, const Request& request, Answer* answer) {
  OpenFile& file = *handle.file;
  if (request.keyNumber != 0) return protocol::kStatusInvalidKeyNumber;
  // Whole records, or only these parts of each (the batch read of parts).
  std::vector<protocol::BatchPart> parts;
  const bool inParts = request.operation == protocol::kOpGetBatchParts;
  if (inParts && !protocol::DecodeBatchParts(request.data, &parts)) return protocol::kStatusRecordBuffer;
  int64_t start = INT64_MIN;
  if (request.key.empty()) {
    if (handle.place == Place::kNone) return protocol::kStatusInvalidPositioning;
    if (handle.place == Place::kAfterLast) return protocol::kStatusEndOfFile;
    if (handle.place == Place::kAt) start = handle.current + 1;
  } else {
    if (request.key.size() < file.definition.keyLength) return protocol::kStatusKeyBuffer;
    start = KeyFromBytes(request.key.data(), file.definition.keyLength);
  }
  std::vector<uint8_t> out(protocol::kBatchHeaderSize, 0);
  out.reserve(request.dataLength);
  uint16_t count = 0;
  int64_t last = start;
  int16_t status = protocol::kStatusOk;
  sqlite3_stmt* st = file.range;
  sqlite3_bind_int64(st, 1, start);
  for (;;) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
      if (count == 0) {
        status = protocol::kStatusEndOfFile;
        handle.place = Place::kAfterLast;
      } else {
        out[2] |= protocol::kBatchEndOfFile;
      }
      break;
    }
    if (rc != SQLITE_ROW) {
      if (count == 0) status = Failure(file.path, rc);
      break;
    }
    const int64_t key = sqlite3_column_int64(st, 0);
    if (count > 0 ? key <= last : key < start) {
      rmlog::Write("%s: keys out of order, the file is damaged", file.path.c_str());
      if (count == 0) status = protocol::kStatusIoError;
      break;
    }
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(st, 1));
    const size_t size = size_t(sqlite3_column_bytes(st, 1));
    const size_t entry = inParts ? protocol::kBatchPartEntryHeaderSize + protocol::BatchPartBytes(parts, size)
                                 : protocol::kBatchEntryHeaderSize + size;
    if (size > protocol::kMaxDataBytes || out.size() + entry > request.dataLength) {
      if (count == 0) status = protocol::kStatusRecordBuffer;
      break;
    }
    const size_t at = out.size();
    if (inParts) {
      out.resize(at + protocol::kBatchPartEntryHeaderSize);
      protocol::StoreU16(out.data() + at, uint16_t(size));
      protocol::StoreU16(out.data() + at + 2, uint16_t(entry - protocol::kBatchPartEntryHeaderSize));
      for (const protocol::BatchPart& part : parts) {
        if (part.offset >= size) continue;
        const size_t length = std::min<size_t>(part.length, size - part.offset);
        out.insert(out.end(), bytes + part.offset, bytes + part.offset + length);
      }
    } else {
      out.resize(at + protocol::kBatchEntryHeaderSize);
      protocol::StoreU16(out.data() + at, uint16_t(size));
      out.insert(out.end(), bytes, bytes + size);
    }
    last = key;
    if (++count == UINT16_MAX) break;
  }
  sqlite3_reset(st);
  if (count > 0) {
    protocol::StoreU16(out.data(), count);
    answer->dataLength = uint16_t(out.size());
    answer->data = std::move(out);
    answer->key = KeyBytes(last, file.definition.keyLength);
    handle.place = Place::kAt;
    handle.current = last;
  }
  return status;
}

// Throws away what the transaction wrote and lets its files go.
void RollBack(Transaction& transaction) {
  for (OpenFile* file : transaction.files) {
    if (!sqlite3_get_autocommit(file->db)) ExecSql(file->db, "ROLLBACK");
    file->transactionOwner = 0;
  }
  transaction.files.clear();
}

// Commits file by file; after a failure the files not yet committed are rolled back.
int16_t Commit(Transaction& transaction) {
  int16_t status = protocol::kStatusOk;
  for (OpenFile* file : transaction.files) {
    if (status == protocol::kStatusOk) {
      const int rc = ExecSql(file->db, "COMMIT");
      if (rc != SQLITE_OK) status = Failure(file->path, rc);
    }
    if (!sqlite3_get_autocommit(file->db)) ExecSql(file->db, "ROLLBACK");
    file->transactionOwner = 0;
  }
  transaction.files.clear();
  return status;
}

// The transaction loses every file: the server threw it away (or SQLite did, on a
// disk error), and nothing more of it may be written.
void Lose(ClientId client, Transaction& transaction, const char* why) {
  RollBack(transaction);
  transaction.lost = true;
  rmlog::Write("transaction of client %llu thrown away: %s", (unsigned long long)client, why);
}

int16_t Join(ClientId client, Transaction& transaction, OpenFile* file) {
  if (file->transactionOwner == client) return protocol::kStatusOk;
  const int rc = ExecSql(file->db, "BEGIN");
  if (rc != SQLITE_OK) return Failure(file->path, rc);
  file->transactionOwner = client;
  transaction.files.push_back(file);
  return protocol::kStatusOk;
}

int16_t TransactionControl(ClientId client, int16_t operation) {
  const auto it = transactions.find(client);
  if (operation == protocol::kOpBegin) {
    if (it != transactions.end()) return protocol::kStatusBeginTransaction;
    transactions[client].lastRequest = Clock::now();
    return protocol::kStatusOk;
  }
  if (it == transactions.end()) return protocol::kStatusEndAbort;
  int16_t status = protocol::kStatusOk;
  if (operation == protocol::kOpAbort) {
    RollBack(it->second);
  } else if (it->second.lost) {
    status = protocol::kStatusTransaction;
  } else {
    status = Commit(it->second);
  }
  transactions.erase(it);
  return status;
}

int16_t Dispatch(ClientId client, const Request& request, Answer* answer, bool* busy) {
  const auto transaction = transactions.find(client);
  Transaction* open = transaction == transactions.end() ? nullptr : &transaction->second;
  if (open != nullptr) open->lastRequest = Clock::now();
  switch (request.operation) {
    case protocol::kOpBegin:
    case protocol::kOpEnd:
    case protocol::kOpAbort:
      return TransactionControl(client, request.operation);
    case protocol::kOpStop:
      CloseAll();
      return protocol::kStatusOk;
    default:
      break;
  }
  if (open != nullptr && open->lost) return protocol::kStatusTransaction;
  switch (request.operation) {
    case protocol::kOpOpen:
      return Open(client, request, answer);
    case protocol::kOpCreate:
      return Create(request);
    case protocol::kOpClose:
    case protocol::kOpInsert:
    case protocol::kOpUpdate:
    case protocol::kOpGetEqual:
    case protocol::kOpGetNext:
    case protocol::kOpGetGreaterOrEqual:
    case protocol::kOpGetLessOrEqual:
    case protocol::kOpGetBatch:
    case protocol::kOpGetBatchParts:
    case protocol::kOpInsertBatch:
      break;
    default:
      return protocol::kStatusInvalidOperation;
  }
  Handle* handle = FindHandle(client, request.positionBlock);
  if (handle == nullptr) return protocol::kStatusNoOpen;
  OpenFile* file = handle->file;
  if (request.operation == protocol::kOpClose) {
    if (file->transactionOwner == client) return protocol::kStatusTransactionOpenClose;
    const uint32_t id = protocol::LoadU32(request.positionBlock.data() + layout::kPositionHandle);
    ReleaseHandle(handles.find(id));
    return protocol::kStatusOk;
  }
  if (file->transactionOwner != 0 && file->transactionOwner != client) {
    // Another client's transaction holds the file: come back when it is over.
    if (request.mode == protocol::kModeMultiUser) {
      *busy = true;
      return protocol::kStatusOk;
    }
    return protocol::kStatusFileInUse;
  }
  // A file kept after its last close is read as it is; what may write opens it anew first.
  const bool writes = open != nullptr || request.operation == protocol::kOpInsert ||
                      request.operation == protocol::kOpUpdate || request.operation == protocol::kOpInsertBatch;
  if (writes && file->detached) {
    const int16_t reopened = Reattach(file);
    if (reopened != protocol::kStatusOk) return reopened;
  }
  if (file->db == nullptr) return protocol::kStatusIoError;  // lost in a failed reopen
  if (open != nullptr) {
    const int16_t joined = Join(client, *open, file);
    if (joined != protocol::kStatusOk) return joined;
  }
  int16_t status;
  switch (request.operation) {
    case protocol::kOpInsert:
    case protocol::kOpUpdate:
      status = Write(*handle, request, answer);
      break;
    case protocol::kOpInsertBatch:
      status = WriteBatch(*handle, request, answer, open != nullptr);
      break;
    case protocol::kOpGetBatch:
    case protocol::kOpGetBatchParts:
      status = ReadBatch(*handle, request, answer);
      break;
    default:
      status = Read(*handle, request, answer);
      break;
  }
  // On some errors (a full disk, an I/O error) SQLite rolls the whole transaction back.
  if (open != nullptr && status != protocol::kStatusOk && sqlite3_get_autocommit(file->db)) {
    Lose(client, *open, "the file's transaction ended on an error");
  }
  return status;
}

}  // namespace

void Execute(ClientId client, const Request& request, Answer* answer) {
  answer->positionBlock = request.positionBlock;
  answer->dataLength = request.dataLength;
  answer->data.clear();
  answer->key.clear();
  bool busy = false;
  answer->status = Dispatch(client, request, answer, &busy);
  answer->busy = busy;
}

void CloseClient(ClientId client) {
  const auto transaction = transactions.find(client);
  if (transaction != transactions.end()) {
    RollBack(transaction->second);
    transactions.erase(transaction);
  }
  for (auto it = handles.begin(); it != handles.end();) {
    auto here = it++;
    if (here->second.client == client) ReleaseHandle(here);
  }
}

void CloseAll() {
  for (auto& [client, transaction] : transactions) RollBack(transaction);
  transactions.clear();
  while (!handles.empty()) ReleaseHandle(handles.begin());
  while (!openFiles.empty()) CloseFile(openFiles.begin()->second.get());
}

void ExpireIdle() {
  const Clock::time_point now = Clock::now();
  for (auto& [client, transaction] : transactions) {
    if (!transaction.lost && now - transaction.lastRequest >= idleLimit) {
      Lose(client, transaction, "its client sent nothing for too long");
    }
  }
  for (auto it = openFiles.begin(); it != openFiles.end();) {
    OpenFile* file = (it++)->second.get();
    if (file->handles == 0 && now - file->lingeringSince >= lingerLimit) CloseFile(file);
  }
}

int MillisecondsToNextExpiry() {
  const Clock::time_point now = Clock::now();
  int64_t soonest = -1;
  auto consider = [&](Clock::time_point at) {
    const int64_t left =
        std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count() + 1);
    if (soonest < 0 || left < soonest) soonest = left;
  };
  for (const auto& [client, transaction] : transactions) {
    if (!transaction.lost) consider(transaction.lastRequest + idleLimit);
  }
  for (const auto& [path, file] : openFiles) {
    if (file->handles == 0) consider(file->lingeringSince + lingerLimit);
  }
  return int(std::min<int64_t>(soonest, INT_MAX));
}

std::vector<protocol::ServerInfo::File> OpenFiles() {
  std::vector<protocol::ServerInfo::File> files;
  for (const auto& [path, file] : openFiles) {
    if (file->handles == 0) continue;  // kept after its last close: closed to its clients
    files.push_back({uint16_t(std::min(file->handles, int(UINT16_MAX))), path});
  }
  return files;
}

void SetPageLimitForTesting(int pages) { pageLimit = pages; }

void SetTransactionIdleLimitForTesting(int milliseconds) {
  idleLimit = std::chrono::milliseconds(milliseconds);
}

void SetLingerLimitForTesting(int milliseconds) { lingerLimit = std::chrono::milliseconds(milliseconds); }

}  // namespace engine
