// The score history: the 6-byte real, the record on disk, the append, the count, the read
// pattern, their messages, and the run-time error stops (a full disk among them).
#include "storage/scores.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/runerror.h"
#include "screen/fields.h"
#include "storage/history.h"

namespace {

namespace fs = std::filesystem;
using scores::Real6;

std::string Hex(const Real6& r) {
  std::string s;
  for (uint8_t b : r) {
    char t[4];
    std::snprintf(t, sizeof t, "%s%02X", s.empty() ? "" : " ", b);
    s += t;
  }
  return s;
}

// --- The 6-byte real -------------------------------------------------------------------------

TEST(Real6Test, KnownValuesBothWays) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* bytes;
    bool readsBack;  // FromReal6 of the bytes gives the value exactly
  } kCases[] = {
      {0, "00 00 00 00 00 00", true},
      {-0.0, "00 00 00 00 00 00", true},
      {100, "87 00 00 00 00 48", true},
      {50, "86 00 00 00 00 48", true},
      {75, "87 00 00 00 00 16", true},
      {60, "86 00 00 00 00 70", true},
      {1, "81 00 00 00 00 00", true},
      {0.5, "80 00 00 00 00 00", true},
      {-100, "87 00 00 00 00 C8", true},
      {-0.5, "80 00 00 00 00 80", true},
      {1.0E37, "FB BB 1A C2 BD 70", true},  // the blank
      // Rounded to the nearest 39-bit fraction, a tie to the even one.
      {200.0 / 3, "87 55 55 55 55 05", false},
      {1.0 / 3, "7F AB AA AA AA 2A", false},
      {0.01, "7A 71 3D 0A D7 23", false},
      {1 + std::ldexp(1, -40), "81 00 00 00 00 00", false},
      {1 + 3 * std::ldexp(1, -40), "81 02 00 00 00 00", false},
      {2 - std::ldexp(1, -41), "82 00 00 00 00 00", false},  // the carry reaches the exponent
      // The ends of the range: the largest real, beyond it, the smallest, below it.
      {std::ldexp(2 - std::ldexp(1, -39), 126), "FF FF FF FF FF 7F", true},
      {1.0E39, "FF FF FF FF FF 7F", false},
      {-inf, "FF FF FF FF FF FF", false},
      {std::ldexp(1, -128), "01 00 00 00 00 00", true},
      {-std::ldexp(1, -128), "01 00 00 00 00 80", true},
      {1.0E-40, "00 00 00 00 00 00", false},
      {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00", false},
      // Not a number is no value: the blank.
      {std::nan(""), "FB BB 1A C2 BD 70", false},
  };
  for (const auto& c : kCases) {
    const Real6 r = scores::ToReal6(c.value);
    EXPECT_EQ(Hex(r), c.bytes) << c.value;
    if (c.readsBack) {
      EXPECT_EQ(scores::FromReal6(r), c.value) << c.bytes;
    }
  }
  // An exponent of 0 is 0 whatever the fraction holds.
  EXPECT_EQ(scores::FromReal6({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0);
  // The blank reads back as the marker the fields compare with.
  EXPECT_EQ(scores::FromReal6({0xFB, 0xBB, 0x1A, 0xC2, 0xBD, 0x70}), fields::kEmptyReal);
}

TEST(Real6Test, RoundTripIsWithinHalfAUnitOfTheFraction) {
  const double kHalfUnit = std::ldexp(1, -40);
  for (double v = 1.0E-30; v < 1.0E30; v *= 1.7320508) {
    for (double x : {v, -v, v * 1.0000000001}) {
      const double back = scores::FromReal6(scores::ToReal6(x));
      EXPECT_LE(std::fabs(back - x), std::fabs(x) * kHalfUnit) << x;
    }
  }
}

// --- The file --------------------------------------------------------------------------------

constexpr size_t kRecord = sizeof(scores::ScoreRecord);
constexpr int16_t kBlank = fields::kEmptyInteger;

// One category's results as the record holds them: questions, correct, percent.
struct CategoryResult {
  int16_t requested;
  int16_t correct;
  double percent;
};
constexpr CategoryResult kNotRequested = {kBlank, kBlank, fields::kEmptyReal};

// An exam of 20 questions, 12 right, without Anatomy (category 7).
constexpr CategoryResult kNoAnatomyExam[8] = {
    {4, 3, 75}, {3, 0, 0}, {2, 1, 50}, {1, 1, 100}, {2, 2, 100}, {4, 3, 75}, kNotRequested, {4, 2, 50},
};
// Its record, byte for byte.
const std::vector<uint8_t> kNoAnatomyRecord = {
    0x06, '0', '3', '1', '5', '8', '9',                                      // Date
    0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01, 0x00,                          // QuestionsPerCategory
    0x02, 0x00, 0x04, 0x00, 0xFF, 0x7F, 0x04, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,                          // CorrectPerCategory
    0x02, 0x00, 0x03, 0x00, 0xFF, 0x7F, 0x02, 0x00,
    0x87, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // PercentPerCategory
    0x86, 0x00, 0x00, 0x00, 0x00, 0x48, 0x87, 0x00, 0x00, 0x00, 0x00, 0x48,
    0x87, 0x00, 0x00, 0x00, 0x00, 0x48, 0x87, 0x00, 0x00, 0x00, 0x00, 0x16,
    0xFB, 0xBB, 0x1A, 0xC2, 0xBD, 0x70, 0x86, 0x00, 0x00, 0x00, 0x00, 0x48,
    0x14, 0x00,                                                              // QuestionCount 20
    0x0C, 0x00,                                                              // CorrectCount 12
    0x86, 0x00, 0x00, 0x00, 0x00, 0x70,                                      // Percent 60
};

// Fills CurrentScore, all but its Date, as the results do before a save.
void SetResults(const CategoryResult (&categories)[8], int16_t questions, int16_t correct,
                double percent) {
  scores::ScoreRecord& r = scores::CurrentScore;
  for (int c = 0; c < 8; ++c) {
    r.QuestionsPerCategory[c] = categories[c].requested;
    r.CorrectPerCategory[c] = categories[c].correct;
    r.PercentPerCategory[c] = scores::ToReal6(categories[c].percent);
  }
  r.QuestionCount = questions;
  r.CorrectCount = correct;
  r.Percent = scores::ToReal6(percent);
}

// The file's bytes; none when it is no plain file.
std::vector<uint8_t> FileBytes() {
  std::error_code error;
  if (!fs::is_regular_file(scores::kFileName, error)) return {};
  std::ifstream in(scores::kFileName, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::vector<uint8_t>& bytes) {
  std::ofstream out(scores::kFileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// n bytes that no record of the tests holds, different at each offset.
std::vector<uint8_t> Filler(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// A screen row holding text from column.
std::string RowWith(int column, std::string_view text) {
  std::string row = std::string(size_t(column - 1), ' ') + std::string(text);
  row.resize(80, ' ');
  return row;
}
const std::string kIncorrectDisk = RowWith(15, "** Incorrect Data Disk **  Press any key to continue");
const std::string kDiskErrorOnLoad = RowWith(18, "** Disk Error **  Press any key to continue");
const std::string kLoading = RowWith(28, "Loading information ...");

// Ways the score file can be there.
enum class Disk { kMissing, kEmpty, kThreeRecords, kThreeRecordsAndATail, kDirectory, kSymlinkLoop, kFifo };

void Prepare(Disk disk) {
  switch (disk) {
    case Disk::kMissing: break;
    case Disk::kEmpty: WriteFile({}); break;
    case Disk::kThreeRecords: WriteFile(Filler(3 * kRecord)); break;
    case Disk::kThreeRecordsAndATail: WriteFile(Filler(3 * kRecord + 40)); break;
    case Disk::kDirectory: fs::create_directory(scores::kFileName); break;
    case Disk::kSymlinkLoop: fs::create_symlink(scores::kFileName, scores::kFileName); break;
    case Disk::kFifo: ASSERT_EQ(mkfifo(scores::kFileName, 0600), 0); break;
  }
}

// Each test runs in a directory of its own, which is the current one while it runs.
class ScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    home_ = fs::current_path();
    char pattern[] = "/tmp/scores_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    scores::CurrentScore = scores::ScoreRecord{};
    scores::CurrentScore.Date.assign("031589");
    scores::SavedExamNumber = kBlank;
    scores::ScoreFileFailed = false;
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  // For each case of a table: a new directory and state.
  void StartOver() {
    TearDown();
    SetUp();
  }

  // Runs op, answering the one key wait it must make with F1 (an extended key, which must
  // be taken whole) and returning the row as it stood at the wait.
  static std::string RowAtKeyWait(int row, const std::function<void()>& op) {
    std::string shown = "(no key wait)";
    headless::Stages({[&] {
      shown = headless::Row(row);
      headless::PressExtended(console::scan::kF1);
    }});
    op();
    EXPECT_EQ(headless::PendingKeys(), 0u);
    headless::OnIdle(nullptr);
    return shown;
  }

  fs::path home_;
  fs::path dir_;
};

TEST_F(ScoreFileTest, FirstSaveCreatesTheFileAsExamOne) {
  SetResults(kNoAnatomyExam, 20, 12, 60);
  const mode_t umaskBefore = umask(0);
  scores::SaveExamResults();  // no key is waited for: the script is empty
  umask(umaskBefore);
  EXPECT_FALSE(scores::ScoreFileFailed);
  EXPECT_EQ(scores::SavedExamNumber, 1);
  EXPECT_EQ(FileBytes(), kNoAnatomyRecord);
  EXPECT_EQ(headless::Row(12), RowWith(28, "Saving Exam Results ..."));
  // Both texts were shown while the work went on, though no key was waited for.
  EXPECT_TRUE(headless::WasPresented(12, 35, "Updating..."));
  EXPECT_TRUE(headless::WasPresented(12, 28, "Saving Exam Results ..."));
  // Whatever the umask lets through, the scores are the student's alone.
  EXPECT_EQ(fs::status(scores::kFileName).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ScoreFileTest, SaveAppendsAfterTheWholeRecords) {
  const struct {
    Disk disk;
    int16_t number;
  } kCases[] = {
      {Disk::kThreeRecords, 4},
      {Disk::kEmpty, 1},
      // A tail shorter than a record is no record: the new one takes its place.
      {Disk::kThreeRecordsAndATail, 4},
  };
  for (const auto& c : kCases) {
    StartOver();
    Prepare(c.disk);
    const std::vector<uint8_t> before = FileBytes();
    SetResults(kNoAnatomyExam, 20, 12, 60);
    scores::SaveExamResults();
    EXPECT_FALSE(scores::ScoreFileFailed);
    EXPECT_EQ(scores::SavedExamNumber, c.number);
    const std::vector<uint8_t> after = FileBytes();
    const size_t start = size_t(c.number - 1) * kRecord;  // 291 for exam 4
    ASSERT_EQ(after.size(), start + kRecord);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + long(start), before.begin()));
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + long(start), after.end()), kNoAnatomyRecord);
  }
}

TEST_F(ScoreFileTest, SaveThatCannotOpenReportsADiskError) {
  // A FIFO is refused without waiting for a writer.
  for (Disk disk : {Disk::kDirectory, Disk::kSymlinkLoop, Disk::kFifo}) {
    StartOver();
    Prepare(disk);
    SetResults(kNoAnatomyExam, 20, 12, 60);
    EXPECT_EQ(RowAtKeyWait(12, [] { scores::SaveExamResults(); }),
              RowWith(18, "** Disk Error **  Press any key to continue"));
    EXPECT_TRUE(scores::ScoreFileFailed);
    EXPECT_EQ(scores::SavedExamNumber, kBlank);
    std::error_code error;
    EXPECT_EQ(fs::is_directory(scores::kFileName, error), disk == Disk::kDirectory);
  }
}

TEST_F(ScoreFileTest, ASaveLockHeldTooLongIsADiskError) {
  Prepare(Disk::kThreeRecords);
  const std::vector<uint8_t> before = FileBytes();
  const int holder = open(scores::kFileName, O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);  // another session in the middle of its save
  scores::SaveLockWaitMilliseconds = 50;
  SetResults(kNoAnatomyExam, 20, 12, 60);
  EXPECT_EQ(RowAtKeyWait(12, [] { scores::SaveExamResults(); }),
            RowWith(18, "** Disk Error **  Press any key to continue"));
  scores::SaveLockWaitMilliseconds = 10000;
  close(holder);
  EXPECT_TRUE(scores::ScoreFileFailed);
  EXPECT_EQ(scores::SavedExamNumber, kBlank);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(ScoreFileTest, CountStoredExams) {
  const struct {
    Disk disk;
    int count;             // when it does not fail
    const std::string* row17;
  } kCases[] = {
      {Disk::kThreeRecords, 4, &kLoading},
      {Disk::kThreeRecordsAndATail, 4, &kLoading},
      {Disk::kMissing, 0, &kIncorrectDisk},
      {Disk::kEmpty, 0, &kIncorrectDisk},
      {Disk::kDirectory, 0, &kDiskErrorOnLoad},
      {Disk::kSymlinkLoop, 0, &kDiskErrorOnLoad},
      {Disk::kFifo, 0, &kDiskErrorOnLoad},
  };
  for (const auto& c : kCases) {
    StartOver();
    Prepare(c.disk);
    const std::vector<uint8_t> before = FileBytes();
    int count = -1;
    if (c.count > 0) {
      count = scores::CountStoredExams();  // no key is waited for, but the text was shown
      EXPECT_EQ(headless::Row(17), *c.row17);
      EXPECT_TRUE(headless::WasPresented(17, 28, "Loading information ..."));
      EXPECT_EQ(count, c.count);
      EXPECT_FALSE(scores::ScoreFileFailed);
    } else {
      EXPECT_EQ(RowAtKeyWait(17, [&] { count = scores::CountStoredExams(); }), *c.row17)
          << int(c.disk);
      EXPECT_TRUE(scores::ScoreFileFailed);
    }
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(fs::exists(fs::symlink_status(scores::kFileName)), c.disk != Disk::kMissing);
  }
}

TEST_F(ScoreFileTest, SavedExamsReadBackThroughTheReadPattern) {
  const CategoryResult kOnlyPharmacology[8] = {kNotRequested, {3, 2, 200.0 / 3}, kNotRequested,
                                               kNotRequested, kNotRequested,     kNotRequested,
                                               kNotRequested, kNotRequested};
  SetResults(kNoAnatomyExam, 20, 12, 60);
  scores::SaveExamResults();
  scores::CurrentScore.Date.assign("122589");
  SetResults(kOnlyPharmacology, 3, 2, 200.0 / 3);
  scores::SaveExamResults();
  ASSERT_EQ(scores::SavedExamNumber, 2);

  int count = 0;
  ASSERT_TRUE(scores::OpenForReading(count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(headless::Row(17), kLoading);
  scores::ReadRecord(0);
  EXPECT_EQ(0, std::memcmp(&scores::CurrentScore, kNoAnatomyRecord.data(), kRecord));
  scores::ReadRecord(1);
  scores::CloseAfterReading();
  const scores::ScoreRecord& r = scores::CurrentScore;
  EXPECT_EQ(r.Date.text(), "122589");
  EXPECT_EQ(r.QuestionsPerCategory[1], 3);
  EXPECT_EQ(r.CorrectPerCategory[1], 2);
  EXPECT_NEAR(scores::FromReal6(r.PercentPerCategory[1]), 200.0 / 3, 1e-9);
  for (int c : {0, 2, 3, 4, 5, 6, 7}) {
    EXPECT_EQ(r.QuestionsPerCategory[c], kBlank);
    EXPECT_EQ(r.CorrectPerCategory[c], kBlank);
    EXPECT_EQ(scores::FromReal6(r.PercentPerCategory[c]), fields::kEmptyReal);
  }
  EXPECT_EQ(r.QuestionCount, 3);
  EXPECT_EQ(r.CorrectCount, 2);
}

// Two sessions saving into one directory at once, many times over: every save gets an exam
// number of its own, and the record under that number is the one it wrote. What a save
// writes beside the record while it holds the lock, the answer history's record, is
// written under that same lock: the history holds one record for each save, in the order
// of the exam numbers.
TEST_F(ScoreFileTest, TwoProcessesSavingAtOnceLoseNothing) {
  constexpr int kSessions = 2;
  constexpr int kSaves = 400;
  int go[2], numbers[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(numbers), 0);
  fflush(stdout);
  pid_t children[kSessions];
  for (int session = 0; session < kSessions; ++session) {
    children[session] = fork();
    ASSERT_GE(children[session], 0);
    if (children[session] == 0) {
      close(go[1]);
      close(numbers[0]);
      char start;
      if (read(go[0], &start, 1) != 1) _exit(1);
      for (int i = 0; i < kSaves; ++i) {
        // The record says which session saved it, and which of its saves it was.
        SetResults(kNoAnatomyExam, int16_t(session + 1), int16_t(i), 60);
        bool underTheLock = false;
        recmgr::Status historySaved;
        scores::SaveExamResults([&] {
          const int other = open(scores::kFileName, O_RDONLY);  // as another session would
          underTheLock = other >= 0 && flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
          if (other >= 0) close(other);
          history::Exam exam;
          exam.examNumber = scores::SavedExamNumber;
          exam.secondsUsed = session + 1;
          exam.secondsAllowed = i;
          historySaved = history::Append(".", exam);
        });
        if (scores::ScoreFileFailed) _exit(2);
        if (!underTheLock) _exit(4);
        if (!historySaved.ok()) _exit(5);
        const int16_t saved[3] = {int16_t(session + 1), int16_t(i), scores::SavedExamNumber};
        if (write(numbers[1], saved, sizeof saved) != sizeof saved) _exit(3);
      }
      _exit(0);
    }
  }
  close(go[0]);
  close(numbers[1]);
  ASSERT_EQ(write(go[1], "gg", kSessions), kSessions);  // both start together
  close(go[1]);
  std::vector<std::array<int16_t, 3>> saves;
  for (std::array<int16_t, 3> saved; read(numbers[0], saved.data(), sizeof saved) == sizeof saved;) {
    saves.push_back(saved);
  }
  close(numbers[0]);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::vector<uint8_t> bytes = FileBytes();
  ASSERT_EQ(saves.size(), size_t(kSessions * kSaves));
  EXPECT_EQ(bytes.size(), saves.size() * kRecord);
  std::vector<bool> numberTaken(saves.size() + 1, false);
  for (const auto& [session, i, number] : saves) {
    ASSERT_TRUE(number >= 1 && size_t(number) <= saves.size()) << number;
    EXPECT_FALSE(numberTaken[size_t(number)]) << "exam number " << number << " given twice";
    numberTaken[size_t(number)] = true;
    if (bytes.size() < size_t(number) * kRecord) continue;
    scores::ScoreRecord r;
    std::memcpy(&r, bytes.data() + size_t(number - 1) * kRecord, kRecord);
    EXPECT_EQ(r.QuestionCount, session) << "exam " << number;
    EXPECT_EQ(r.CorrectCount, i) << "exam " << number;
  }

  std::vector<history::Exam> exams;
  ASSERT_TRUE(history::ReadAll(".", &exams).ok());
  ASSERT_EQ(exams.size(), saves.size());
  for (size_t k = 0; k < exams.size() && (k + 1) * kRecord <= bytes.size(); ++k) {
    EXPECT_EQ(exams[k].examNumber, int16_t(k + 1)) << "history record " << k;
    scores::ScoreRecord r;
    std::memcpy(&r, bytes.data() + k * kRecord, kRecord);
    EXPECT_EQ(exams[k].secondsUsed, r.QuestionCount) << "exam " << k + 1;
    EXPECT_EQ(exams[k].secondsAllowed, r.CorrectCount) << "exam " << k + 1;
  }
}

// --- Run-time error stops --------------------------------------------------------------------

struct ChildEnd {
  int exitCode = -1;   // -1 when the child did not exit normally
  std::string output;  // what it wrote on standard output
};

// Runs body in a child process whose files may grow to fileSizeLimit bytes, with SIGXFSZ
// ignored so that a write past the limit fails as on a full disk.
ChildEnd RunInChild(const std::function<void()>& body, rlim_t fileSizeLimit = RLIM_INFINITY) {
  int out[2];
  if (pipe(out) != 0) return {};
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    body();
    _exit(77);  // the body came back instead of stopping the program
  }
  close(out[1]);
  ChildEnd end;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) end.output.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  return end;
}

TEST_F(ScoreFileTest, AFullDiskLeavesOnlyWholeRecords) {
  const struct {
    Disk disk;
    rlim_t limit;       // bytes the file may hold: room for part of the record
    size_t length;      // of the file afterwards
  } kCases[] = {
      {Disk::kThreeRecords, 3 * kRecord + 50, 3 * kRecord},
      {Disk::kMissing, 50, 0},
      {Disk::kThreeRecordsAndATail, 3 * kRecord + 60, 3 * kRecord},
      {Disk::kThreeRecords, 3 * kRecord, 3 * kRecord},  // no room at all
  };
  for (const auto& c : kCases) {
    StartOver();
    Prepare(c.disk);
    const std::vector<uint8_t> before = FileBytes();
    SetResults(kNoAnatomyExam, 20, 12, 60);
    const ChildEnd end = RunInChild([] { scores::SaveExamResults(); }, c.limit);
    EXPECT_EQ(end.exitCode, runerror::kWriteError);
    EXPECT_EQ(end.output, "Runtime error 101 at SaveExamResults.\n");
    const std::vector<uint8_t> after = FileBytes();
    ASSERT_EQ(after.size(), c.length);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
  }
}

TEST_F(ScoreFileTest, FailuresAfterTheOpenStopTheProgram) {
  // The file cannot be created when the current directory has gone.
  SetResults(kNoAnatomyExam, 20, 12, 60);
  fs::remove(dir_);
  ChildEnd end = RunInChild([] { scores::SaveExamResults(); });
  EXPECT_EQ(end.exitCode, runerror::kFileNotFound);
  EXPECT_EQ(end.output, "Runtime error 2 at SaveExamResults.\n");
  fs::create_directory(dir_);
  fs::current_path(dir_);

  // A record past the end of the file.
  WriteFile(kNoAnatomyRecord);
  end = RunInChild([] {
    int count = 0;
    if (scores::OpenForReading(count)) scores::ReadRecord(count);
  });
  EXPECT_EQ(end.exitCode, runerror::kReadError);
  EXPECT_EQ(end.output, "Runtime error 100 at ReadRecord.\n");
}

}  // namespace
