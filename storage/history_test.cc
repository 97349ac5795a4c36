// The answer history: records read back as written, what survives a damaged or short
// tail and how the next append takes its place, files that are not ours, what stands in
// the file's place, the mode, and a write that fails part way.
#include "storage/history.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "storage/historyfile.h"

namespace {

namespace fs = std::filesystem;
namespace hf = historyfile;
using history::Answer;
using history::Exam;

// Exam n of `count` answers: a mix of sure, guessed and unanswered, right and wrong.
Exam SampleExam(int16_t n, int count, bool timed) {
  // The fields vary with n and the position, so a swapped or misplaced record shows up when exams
  // are compared. missedExam keeps its default, false.
  Exam e;
  e.examNumber = n;
  std::memcpy(e.date, "031524", 6);
  // The last digit of the date follows n: exam 1 has 031521, exam 4 has 031524.
  e.date[5] = static_cast<char>('0' + n % 10);
  e.timed = timed;
  e.secondsAllowed = timed ? 45 * count : 0;
  // For exam 1 with 12 answers this is 540 - 17 = 523, a value that needs two bytes and so tests
  // the byte order.
  e.secondsUsed = timed ? 45 * count - 17 * n : 0;
  for (int i = 0; i < count; ++i) {
    Answer a;
    a.number = static_cast<int16_t>(501 + 7 * i + n);
    a.category = 2;
    a.choice = static_cast<int8_t>(i % 6 - 1);  // -1 (none) and 0 to 4
    // Position 3 gets choice 2 and is right but guessed; positions 2 and 4 are sure but wrong.
    // Positions 0, 6, 12 and so on have no choice, hence neither flag.
    a.right = a.choice >= 0 && i % 3 == 0;
    a.sure = a.choice >= 0 && i % 2 == 0;
    e.answers.push_back(a);
  }
  return e;
}

// The size on disk, prefix included: 12 answers take 8 + 20 + 60 = 88 bytes.
size_t RecordSize(const Exam& e) {
  return hf::kRecordPrefixSize + hf::kExamPartSize + e.answers.size() * hf::kAnswerSize;
}

// Gives each test an empty directory of its own, and raw access to the file's bytes beside the
// reader under test.
class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/history_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/" + history::kFileName;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void SetBytes(const std::string& bytes) const {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next read.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Expects success, so the tests of refused files call ReadAll themselves.
  std::vector<Exam> Read(size_t* ignored = nullptr) const {
    std::vector<Exam> exams;
    const recmgr::Status s = history::ReadAll(dir_, &exams, ignored);
    EXPECT_TRUE(s.ok()) << s.message();
    return exams;
  }

  std::string dir_;
  std::string path_;
};

TEST(Crc32Test, IsZlibsCrc) {
  const std::string check = "123456789";
  const auto* p = reinterpret_cast<const uint8_t*>(check.data());
  EXPECT_EQ(history::Crc32({p, check.size()}), 0xCBF43926u);
  // Split after 4 bytes, in the way a record's check runs over its length field and then goes on
  // over the body.
  EXPECT_EQ(history::Crc32({p + 4, 5}, history::Crc32({p, 4})), 0xCBF43926u);
  EXPECT_EQ(history::Crc32({}), 0u);
}

TEST_F(HistoryTest, RecordsReadBackAsWrittenInAFileOfTheLayout) {
  // With nothing masked, a file created with wider permissions would show them in the check below.
  // The mask belongs to the whole process, so the old one is put back after the appends.
  const mode_t oldMask = umask(0);  // the mode must not come from the umask
  // Covers both ends of the range: no answers at all, and the 180 that a record holds at most.
  const std::vector<Exam> written = {SampleExam(1, 12, true), SampleExam(2, 1, false),
                                     SampleExam(3, 0, false), SampleExam(4, 180, true)};
  for (const Exam& e : written) {
    const recmgr::Status s = history::Append(dir_, e);
    ASSERT_TRUE(s.ok()) << s.message();
  }
  umask(oldMask);
  EXPECT_EQ(Read(), written);

  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // The header, then the first record's fields where the layout puts them.
  const std::string bytes = Bytes();
  // 16 for the header, then 88 + 33 + 28 + 928 for the records: 1093 bytes.
  size_t size = hf::kHeaderSize;
  for (const Exam& e : written) size += RecordSize(e);
  ASSERT_EQ(bytes.size(), size);
  // The explicit length of 12 is needed because the expected bytes contain zeros, at which a plain
  // C string would end.
  EXPECT_EQ(bytes.substr(0, 12), std::string("EXHIST\r\n\x01\x00\x10\x00", 12));
  const auto* r = reinterpret_cast<const uint8_t*>(bytes.data()) + hf::kHeaderSize;
  const uint8_t* body = r + hf::kRecordPrefixSize;
  // The body is 20 + 60 = 80 bytes, so the lowest byte of the little-endian length holds all of
  // it.
  EXPECT_EQ(r[0], hf::kExamPartSize + 12 * hf::kAnswerSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body + hf::kExamDate), 6), "031521");
  EXPECT_EQ(body[hf::kExamFlags], hf::kFlagTimed);
  EXPECT_EQ(body[hf::kSecondsUsed] | body[hf::kSecondsUsed + 1] << 8, 45 * 12 - 17);
  const uint8_t* first = body + hf::kExamPartSize;  // choice -1: none, neither right nor sure
  EXPECT_EQ(first[hf::kAnswerNumber] | first[hf::kAnswerNumber + 1] << 8, 502);
  EXPECT_EQ(first[hf::kAnswerCategory], 2);
  EXPECT_EQ(first[hf::kAnswerChoice], hf::kNoChoice);
  EXPECT_EQ(first[hf::kAnswerFlags], 0);
}

TEST_F(HistoryTest, NoFileIsNoHistory) {
  // Starts at a value other than 0 to show that ReadAll sets it even when there is no file.
  size_t ignored = 99;
  EXPECT_TRUE(Read(&ignored).empty());
  EXPECT_EQ(ignored, 0u);
  EXPECT_FALSE(fs::exists(path_));  // reading creates nothing
}

TEST_F(HistoryTest, ADamagedTailIsIgnoredAndTheNextAppendTakesItsPlace) {
  const Exam one = SampleExam(1, 10, true), two = SampleExam(2, 20, false);
  const Exam three = SampleExam(3, 5, false);
  const std::vector<Exam> both = {one, two};
  // Exam one takes 78 bytes and exam two 128, so first is 94 and whole is 222.
  const size_t header = hf::kHeaderSize, first = header + RecordSize(one);
  const size_t whole = first + RecordSize(two);
  // The cases stop the scan at different checks. Setting the second length byte turns 120 into
  // 376, which is within the largest body but more than the 120 bytes left; the absurd length
  // exceeds the largest body itself. Eleven zeros read as length 0 with check 0, which fails
  // because the CRC also covers the length bytes.
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    size_t survivors;  // of exams one and two
    size_t wholeEnd;   // where what survives ends
  } kCases[] = {
      {"the last record cut short", [&](std::string& b) { b.resize(whole - 3); }, 1, first},
      {"only its length left", [&](std::string& b) { b.resize(first + 4); }, 1, first},
      {"a byte of its answers changed", [&](std::string& b) { b[whole - 2] ^= 0x40; }, 1, first},
      {"its check changed", [&](std::string& b) { b[first + hf::kRecordCrc] ^= 1; }, 1, first},
      {"its length beyond the file", [&](std::string& b) { b[first + 1] = 0x01; }, 1, first},
      {"the first length absurd", [&](std::string& b) { b[header + 3] = 0x7F; }, 0, header},
      {"garbage after whole records", [&](std::string& b) { b += "\x13\x00\x00\x00zz"; }, 2, whole},
      {"zero bytes after them", [&](std::string& b) { b += std::string(11, '\0'); }, 2, whole},
      {"only a header", [&](std::string& b) { b.resize(header); }, 0, header},
      {"a header cut short", [&](std::string& b) { b.resize(9); }, 0, 0},
      {"an empty file", [&](std::string& b) { b.clear(); }, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove(path_);
    ASSERT_TRUE(history::Append(dir_, one).ok());
    ASSERT_TRUE(history::Append(dir_, two).ok());
    std::string bytes = Bytes();
    // The damage functions index by first and whole, so the layout must match those offsets before
    // they run.
    ASSERT_EQ(bytes.size(), whole);
    c.damage(bytes);
    SetBytes(bytes);

    std::vector<Exam> expected(both.begin(), both.begin() + c.survivors);
    size_t ignored = 0;
    EXPECT_EQ(Read(&ignored), expected);
    // For the record cut short this is 219 - 94 = 125; for the cut header all 9 bytes count as
    // tail.
    EXPECT_EQ(ignored, bytes.size() - c.wholeEnd);

    // The new record stands where the whole records end (a header first when there was
    // none), and nothing of the tail is left after it.
    ASSERT_TRUE(history::Append(dir_, three).ok());
    expected.push_back(three);
    EXPECT_EQ(Read(&ignored), expected);
    EXPECT_EQ(ignored, 0u);
    // When wholeEnd is 0 the append writes a new header, hence the maximum: 16 + 53 = 69 bytes
    // there, against 94 + 53 = 147 after exam one.
    EXPECT_EQ(Bytes().size(), std::max(c.wholeEnd, header) + RecordSize(three));
  }
}

TEST_F(HistoryTest, AFileThatIsNotAHistoryOfThisVersionIsRefusedAndLeftAlone) {
  ASSERT_TRUE(history::Append(dir_, SampleExam(1, 3, false)).ok());
  std::string newer = Bytes();
  newer[hf::kHeaderVersion] = 2;
  // Each entry meets a different refusal: the first is long enough to fail on the magic, the
  // second is shorter than a header and departs from it at the fifth character, the third fails on
  // the version.
  const std::string kCases[] = {
      "Date,Percent\r\n031524,75.00\r\n",  // someone's spreadsheet
      "EXHIBIT",                           // not the start of our header
      newer,
  };
  for (const std::string& contents : kCases) {
    SCOPED_TRACE(contents.substr(0, 8));
    SetBytes(contents);
    std::vector<Exam> exams;
    EXPECT_FALSE(history::ReadAll(dir_, &exams).ok());
    EXPECT_FALSE(history::Append(dir_, SampleExam(2, 3, false)).ok());
    // The refused append must not have treated the contents as a damaged tail and written over
    // them.
    EXPECT_EQ(Bytes(), contents);
  }
}

TEST_F(HistoryTest, WhatIsNotAPlainFileIsRefusedWithoutBlocking) {
  // Run in a child with an alarm, so that a blocking open fails the test instead of
  // hanging it.
  const auto refuses = [&](const char* what) {
    const pid_t pid = fork();
    if (pid == 0) {
      // SIGALRM ends the child if it hangs; WIFEXITED is then false and the expectation below
      // fails.
      alarm(10);
      std::vector<Exam> exams;
      const bool readRefused = !history::ReadAll(dir_, &exams).ok();
      const bool appendRefused = !history::Append(dir_, SampleExam(1, 2, false)).ok();
      // _exit skips the exit handlers and stream buffers the child inherited from the test
      // process.
      _exit(readRefused && appendRefused ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
  };
  // Nobody holds the other end, so an ordinary read-only open would wait for a writer.
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  refuses("a FIFO");
  EXPECT_TRUE(fs::is_fifo(path_));
  fs::remove(path_);
  fs::create_directory(path_);
  refuses("a directory");
}

TEST_F(HistoryTest, AnExamTheLayoutCannotHoldIsRefused) {
  ASSERT_TRUE(history::Append(dir_, SampleExam(1, 3, false)).ok());
  const std::string before = Bytes();
  // One answer more than the limit.
  Exam tooLong = SampleExam(2, 181, false);
  Exam noCategory = SampleExam(2, 3, false);
  noCategory.answers[1].category = 0;
  Exam badChoice = SampleExam(2, 3, false);
  badChoice.answers[2].choice = 5;
  // Append checks the answers before it opens the file, so the bytes stay as they were.
  for (const Exam& e : {tooLong, noCategory, badChoice}) {
    EXPECT_FALSE(history::Append(dir_, e).ok());
    EXPECT_EQ(Bytes(), before);
  }
}

TEST_F(HistoryTest, AWriteThatFailsPartWayLeavesNothingOfTheRecord) {
  ASSERT_TRUE(history::Append(dir_, SampleExam(1, 3, false)).ok());
  const std::string before = Bytes();
  // Three bytes are fewer than a record prefix, so the scan ends at the whole record before them.
  SetBytes(before + std::string("\x30\x00\x00", 3));  // a short tail the failed append has cut off
  const auto appendWithRoomFor = [&](rlim_t bytes) {
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{bytes, bytes};
      // The limit is set in the child only and ends with it, so the parent can still write its
      // files.
      setrlimit(RLIMIT_FSIZE, &limit);
      // By default SIGXFSZ would kill the child; ignored, the write fails with an error and Append
      // goes on to its rollback.
      signal(SIGXFSZ, SIG_IGN);
      _exit(history::Append(dir_, SampleExam(2, 100, false)).ok() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The new record needs 528 bytes, so 100 let it begin but not finish. The result 1 means that
  // Append returned an error; -1 would mean that the child died.
  EXPECT_EQ(appendWithRoomFor(before.size() + 100), 1);
  EXPECT_EQ(Bytes(), before);

  // A new file that cannot take its first record is not left behind.
  fs::remove(path_);
  // 40 bytes hold the 16-byte header and the start of the record, so the failure comes after the
  // file has been created.
  EXPECT_EQ(appendWithRoomFor(40), 1);
  EXPECT_FALSE(fs::exists(path_));
}

}  // namespace
