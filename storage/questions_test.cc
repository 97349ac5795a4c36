// The bank held in memory against the file itself: every read answers what the same read
// answers on the record manager (status, record, and where the next read goes on), the
// start-up scan loads the pools the one-by-one scan loads, and what the session has read
// is shown again with no record manager at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "screen/fields.h"
#include "recmgr/testing.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/questions.h"
#include "storage/rmcall.h"
#include "storage/testbank.h"

namespace {

using fields::kEmptyInteger;
using questions::QuestionRecord;

constexpr uint8_t kUnread = 0xA5;  // a buffer no read has filled

std::vector<uint8_t> Bytes(const QuestionRecord& q) {
  const auto* p = reinterpret_cast<const uint8_t*>(&q);
  return std::vector<uint8_t>(p, p + sizeof q);
}

// The bank read one request at a time on a handle of its own, with a buffer that only a
// read that finds a record overwrites: what the program's reads answered when every one
// went to the record manager.
class FileReader {
 public:
  FileReader() {
    std::memset(&record, kUnread, sizeof record);
    std::vector<uint8_t> name(questions::kFileName, questions::kFileName + sizeof questions::kFileName);
    openStatus = rmcall::CallRecordManager(rmcall::kOpen, pos_, Buffer(), length_, name, 0);
  }
  ~FileReader() {
    std::vector<uint8_t> name(questions::kFileName, questions::kFileName + sizeof questions::kFileName);
    rmcall::CallRecordManager(rmcall::kClose, pos_, Buffer(), length_, name, 0);
  }

  int16_t Read(int16_t operation, int16_t number) {
    key_ = number;
    return rmcall::CallRecordManager(operation, pos_, Buffer(), length_,
                                     {reinterpret_cast<uint8_t*>(&key_), sizeof key_}, 0);
  }

  QuestionRecord record;
  int16_t openStatus = 0;

 private:
  std::span<uint8_t> Buffer() { return {reinterpret_cast<uint8_t*>(&record), sizeof record}; }
  rmcall::PositionBlock pos_{};
  uint16_t length_ = questions::kRecordLength;
  int16_t key_ = 0;
};

class HeldBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    ASSERT_TRUE(testbank::Start().ok());
  }
  void TearDown() override { testbank::Stop(); }
};

// A record with bytes past its texts' lengths and code page 437 letters: the copy keeps
// every byte of it.
std::vector<uint8_t> UntidyRecord(int16_t number) {
  QuestionRecord q = testbank::MakeQuestion(number);
  q.TextLines[2].assign("\x81" "ber \xE0-blockers, 1\xF8 and \xFD");
  std::memset(q.TextLines[5].chars, 'x', questions::kTextWidth);  // past a length of 0
  q.Choices[4].chars[70] = '\x01';
  q.ExplanationLines[6].length = 200;                              // beyond the width
  return Bytes(q);
}

// A record longer than a question: no read can take it into the program's buffer.
std::vector<uint8_t> LongRecord(int16_t number) {
  std::vector<uint8_t> bytes = Bytes(testbank::MakeQuestion(number));
  bytes.resize(bytes.size() + 15, 'L');
  return bytes;
}

enum class Op { kEqual, kAtOrAfter, kNext };

struct Step {
  Op op;
  int16_t number;
};

// Runs the steps through the module and on the file, comparing each answer.
void ExpectReadsLikeTheFile(const std::vector<Step>& steps, const char* pass) {
  FileReader reader;
  ASSERT_EQ(reader.openStatus, 0);
  std::memcpy(&reader.record, &questions::CurrentQuestion, sizeof reader.record);
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    bool result = false;
    int16_t status = 0;
    bool expected = false;
    switch (s.op) {
      case Op::kEqual:
        result = questions::GetQuestion(s.number);
        status = reader.Read(rmcall::kGetEqual, s.number);
        expected = status == 0;
        break;
      case Op::kAtOrAfter:
        result = questions::GetQuestionAtOrAfter(s.number);
        status = reader.Read(rmcall::kGetGreaterOrEqual, s.number);
        expected = status == 0;
        break;
      case Op::kNext:
        result = questions::GetNextQuestion(s.number);
        status = reader.Read(rmcall::kGetNext, s.number);
        expected = status != rmcall::kStatusEndOfFile;
        break;
    }
    const std::string where = std::string(pass) + " step " + std::to_string(i);
    EXPECT_EQ(result, expected) << where;
    EXPECT_EQ(questions::LastStatus, status) << where;
    EXPECT_EQ(Bytes(questions::CurrentQuestion), Bytes(reader.record)) << where;
  }
}

TEST_F(HeldBankTest, ReadsAnswerAsTheFileDoes) {
  std::vector<std::vector<uint8_t>> records;
  for (int16_t n : {-5, 3, 5}) records.push_back(Bytes(testbank::MakeQuestion(n)));
  records.push_back(UntidyRecord(9));
  for (int16_t n : {500, 501}) records.push_back(Bytes(testbank::MakeQuestion(n)));
  records.push_back(LongRecord(600));
  for (int16_t n : {1001, 3507, 7000, 7500, 32767}) records.push_back(Bytes(testbank::MakeQuestion(n)));
  testbank::WriteRawRecords(records);
  questions::QuestionFileFailed = false;
  questions::OpenQuestionFile();
  ASSERT_FALSE(questions::QuestionFileFailed);
  std::memset(&questions::CurrentQuestion, 0x5A, sizeof questions::CurrentQuestion);

  const std::vector<Step> steps = {
      {Op::kNext, 0},             // nowhere yet: invalid positioning
      {Op::kEqual, 4},            // not there
      {Op::kNext, 4},             // nowhere again
      {Op::kEqual, 5},
      {Op::kNext, 5},
      {Op::kNext, 9},
      {Op::kAtOrAfter, 1},
      {Op::kNext, 3},
      {Op::kAtOrAfter, 599},      // the long record: a failure that leaves the position
      {Op::kNext, 5},
      {Op::kAtOrAfter, 601},
      {Op::kEqual, 600},          // the long record by number
      {Op::kNext, 1001},
      {Op::kAtOrAfter, 7501},
      {Op::kNext, 32767},         // after the last
      {Op::kNext, 32767},
      {Op::kAtOrAfter, -32768},
      {Op::kNext, -5},
      {Op::kEqual, 32767},
      {Op::kNext, 32767},
      {Op::kEqual, 3507},
      {Op::kAtOrAfter, 3508},
      {Op::kEqual, 9},
      {Op::kEqual, 0},
  };
  ExpectReadsLikeTheFile(steps, "first");
  // Again, now that memory holds most of the bank.
  ExpectReadsLikeTheFile(steps, "again");
  // And after the start-up scan, from the second step on: the scan has left the position
  // after the last record, where the file's fresh handle stands nowhere.
  pools::InitCategoryRanges();
  pools::LoadBankPools();
  ExpectReadsLikeTheFile({steps.begin() + 1, steps.end()}, "after the scan");
  questions::CloseQuestionFile();
}

// The start-up scan done one request at a time, as LoadBankPools did it before the bank
// was held: what it loads, the record it leaves in the buffer, and its last status.
struct Scan {
  pools::CategoryPools pools{};
  QuestionRecord last;
  int16_t status = 0;
};

Scan OneByOneScan() {
  FileReader reader;
  Scan scan;
  for (int c = 1; c <= pools::kCategories; ++c) {
    const pools::CategoryRange range = pools::CategoryRanges[c];
    int count = 0;
    int16_t status = reader.Read(rmcall::kGetGreaterOrEqual, range.first);
    while (status == 0 && reader.record.Number <= range.last && count < pools::kPlaces) {
      ++count;
      scan.pools.Numbers[c][count] = reader.record.Number;
      scan.pools.CorrectChoices[c][count] = reader.record.CorrectChoice;
      status = reader.Read(rmcall::kGetNext, reader.record.Number);
    }
    scan.pools.Counts[c] = count == 0 ? kEmptyInteger : int16_t(count);
    scan.status = status;
  }
  scan.last = reader.record;
  return scan;
}

std::vector<int16_t> Numbers(std::initializer_list<std::pair<int16_t, int16_t>> ranges, int step = 1) {
  std::vector<int16_t> numbers;
  for (auto [first, last] : ranges) {
    for (int n = first; n <= last; n += step) numbers.push_back(int16_t(n));
  }
  return numbers;
}

TEST_F(HeldBankTest, TheScanLoadsWhatTheOneByOneScanLoads) {
  const struct {
    const char* what;
    std::vector<int16_t> numbers;
    int16_t longRecord;  // a record no read can take, or 0
  } kBanks[] = {
      {"empty", {}, 0},
      {"one category", Numbers({{2004, 2040}}), 0},
      {"gaps", {3, 5, 9, 500, 501, 1001, 1002, 2000, 3506, 7000, 7500}, 0},
      {"a category over 50", Numbers({{1, 70}, {501, 620}}), 0},
      {"outside every range", {-7, 0, 3, 3507, 5000, 6999, 7001, 7501, 20000, 32767}, 0},
      {"a read error part way", Numbers({{501, 530}, {1002, 1010}}), 515},
      {"a read error first in a category", Numbers({{1, 10}, {501, 530}}), 501},
      {"batches across categories", Numbers({{1, 45}, {501, 549}, {1002, 1100}}), 0},
      {"a full bank", Numbers({{1, 148}, {501, 649}, {1002, 1150}, {1503, 1651}, {2004, 2152},
                               {2505, 2653}, {3006, 3154}, {7000, 7148}}, 3),
       0},
  };
  pools::InitCategoryRanges();
  for (const auto& bank : kBanks) {
    std::vector<std::vector<uint8_t>> records;
    for (int16_t n : bank.numbers) {
      records.push_back(n == bank.longRecord ? LongRecord(n) : Bytes(testbank::MakeQuestion(n)));
    }
    testbank::WriteRawRecords(records);
    const Scan expected = OneByOneScan();
    // The buffer as the one-by-one reader's started, so that both end alike also where
    // no read found anything.
    std::memset(&questions::CurrentQuestion, kUnread, sizeof questions::CurrentQuestion);
    testbank::OpenFiles();
    for (int c = 1; c <= pools::kCategories; ++c) {
      const int16_t count = expected.pools.Counts[c];
      ASSERT_EQ(pools::BankPool.Counts[c], count) << bank.what << ", category " << c;
      for (int place = 1; count != kEmptyInteger && place <= count; ++place) {
        EXPECT_EQ(pools::BankPool.Numbers[c][place], expected.pools.Numbers[c][place])
            << bank.what << ", category " << c << " place " << place;
        EXPECT_EQ(pools::BankPool.CorrectChoices[c][place], expected.pools.CorrectChoices[c][place])
            << bank.what << ", category " << c << " place " << place;
      }
    }
    EXPECT_EQ(questions::LastStatus, expected.status) << bank.what;
    EXPECT_EQ(Bytes(questions::CurrentQuestion), Bytes(expected.last)) << bank.what;
    testbank::CloseFiles();
  }
}

TEST_F(HeldBankTest, WhatTheSessionReadIsShownWithoutTheRecordManager) {
  testbank::WriteBank(Numbers({{1, 60}, {501, 520}, {7000, 7010}}));
  // Beyond the 50 places: read by number, the first whole question asked for, which
  // brings the whole bank from the scan's first number on.
  testbank::WriteMissed({{55, 1}});
  std::vector<std::vector<uint8_t>> fromFile;
  {
    FileReader reader;
    for (int16_t n : Numbers({{1, 60}, {501, 520}, {7000, 7010}})) {
      ASSERT_EQ(reader.Read(rmcall::kGetEqual, n), 0);
      fromFile.push_back(Bytes(reader.record));
    }
  }
  testbank::OpenFiles();
  pools::LoadMissedPools();
  ASSERT_EQ(pools::MissedPool.Numbers[1][1], 55);

  recmgrtest::KillServer();
  size_t i = 0;
  for (int16_t n : Numbers({{1, 60}, {501, 520}, {7000, 7010}})) {
    EXPECT_TRUE(questions::GetQuestion(n)) << n;
    EXPECT_EQ(questions::LastStatus, 0) << n;
    EXPECT_EQ(Bytes(questions::CurrentQuestion), fromFile[i++]) << n;
  }
  // Numbers between the bank's are known to be missing; what lies before the first
  // category was never read, and is asked.
  for (int16_t n : {300, 2000, 7011, 32767}) {
    EXPECT_FALSE(questions::GetQuestion(n)) << n;
    EXPECT_EQ(questions::LastStatus, 4) << n;
  }
  EXPECT_FALSE(questions::GetQuestion(0));
  EXPECT_EQ(questions::LastStatus, rmcall::kStatusInactive);

  // Closing the files with no record manager shows its status: dismiss the pop-ups.
  headless::OnIdle([] { headless::Press('\r'); });
  testbank::CloseFiles();
  headless::OnIdle(nullptr);
  ASSERT_TRUE(recmgrtest::RestartServer().ok());
}

}  // namespace
