// The qbank command against a real record manager: export then import gives the same
// records, import replaces the old bank only when everything succeeded, what it says
// when no record manager answers, and the listing.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "recmgr/testing.h"
#include "storage/rmcall.h"
#include "tools/qbank/bank.h"
#include "tools/qbank/qbank_testing.h"

namespace {

using questions::QuestionRecord;
using recmgrtest::RunCommand;

const std::string kQbank = std::string(EXAMPREP_BIN_DIR) + "/qbank";

// Questions in four categories, out of order, with every kind of text the format keeps:
// CP437 letters and signs, leading and trailing blanks, empty lines inside a text, the
// longest lines, all six text and seven explanation lines, an empty choice.
const std::string kRichSource =
    "# round trip\n"
    "Question: 7500\n"
    "Text: A 45-year-old man takes a β-blocker; his pulse is 48/min at 37 °C.\n"
    "Text:\n"
    "Text:    Which is the most likely cause?  \n"
    "A: Atenolol ± verapamil\n"
    "B: Digoxin ≥ 2 ng/mL\n"
    "C: Hypothyroidism\n"
    "D:\n"
    "E: Thyroid storm · ½ of the time\n"
    "Answer: A\n"
    "Explain: Both slow the AV node; α and µ are kept as CP437 letters.\n"
    "Explain:\n"
    "Explain: ☺ ♪ ◙ and ß\n"
    "\n"
    "Question: 1\n" +
    [] {
      std::string lines;
      for (int i = 0; i < 6; ++i) lines += "Text: " + std::string(76, char('a' + i)) + "\n";
      lines += "A: " + std::string(75, 'x') + "\n";
      return lines;
    }() +
    "B: b\nC: c\nD: d\nE: e\n"
    "Answer: E\n" +
    [] {
      std::string lines;
      for (int i = 0; i < 7; ++i) lines += "Explain: " + std::string(76, char('0' + i)) + "\n";
      return lines;
    }() +
    "\n"
    "Question: 1002\n"
    "Text: short\n"
    "A: a\nB: b\nC: c\nD: d\nE: e\n"
    "Answer: C\n"
    "\n"
    "Question: 500\n"
    "Text: the last of its category\n"
    "A: a\nB: b\nC: c\nD: d\nE: e\n"
    "Answer: B\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<QuestionRecord> Parsed(const std::string& text) {
  const builder::Reading r = qbanktest::Read(formats::Format::kNative, text);
  EXPECT_TRUE(r.faults.Empty());
  return qbanktest::Records(r);
}

std::vector<int> Numbers(const std::vector<QuestionRecord>& records) {
  std::vector<int> numbers;
  for (const QuestionRecord& q : records) numbers.push_back(q.Number);
  return numbers;
}

void ExpectSameBytes(const std::vector<QuestionRecord>& a, const std::vector<QuestionRecord>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof a[i]), 0) << "question " << a[i].Number;
  }
}

class QbankTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void TearDown() override { recmgrtest::StopServer(); }

  void Start(const std::vector<std::string>& args) {
    ASSERT_TRUE(recmgrtest::StartServer(args).ok()) << recmgrtest::ServerLog();
  }

  // A new directory inside the fixture's, which StopServer removes.
  std::string Dir(const std::string& name) {
    const std::string dir = recmgrtest::Directory() + "/" + name;
    mkdir(dir.c_str(), 0700);
    return dir;
  }

  std::string Source(const std::string& name, const std::string& text) {
    const std::string path = Dir("sources") + "/" + name;
    WriteFile(path, text);
    return path;
  }

  int Qbank(const std::string& args, std::string* output) {
    return RunCommand(kQbank + " " + args, output);
  }

  // Export to a file; *output gets what it says on standard error.
  int Export(const std::string& dir, const std::string& file, std::string* output) {
    return RunCommand("(" + kQbank + " export " + dir + " > " + file + ")", output);
  }

  std::vector<QuestionRecord> Bank(const std::string& dir) {
    std::vector<QuestionRecord> records;
    const recmgr::Status read = bank::ReadAll(dir, &records);
    EXPECT_TRUE(read.ok()) << read.message();
    return records;
  }
};

TEST_F(QbankTest, ExportThenImportGivesTheSameRecords) {
  const std::string first = Dir("first");
  const std::string second = Dir("second");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("rich.txt", kRichSource) + " " + first, &output), 0) << output;
  EXPECT_EQ(output, first + "/Question.000: 4 questions\n");

  // The bank holds exactly the parsed records, in number order.
  std::vector<QuestionRecord> expected = Parsed(kRichSource);
  std::sort(expected.begin(), expected.end(),
            [](const QuestionRecord& a, const QuestionRecord& b) { return a.Number < b.Number; });
  const std::vector<QuestionRecord> imported = Bank(first);
  EXPECT_EQ(Numbers(imported), (std::vector<int>{1, 500, 1002, 7500}));
  ExpectSameBytes(imported, expected);

  const std::string exported = first + ".txt";
  ASSERT_EQ(Export(first, exported, &output), 0) << output;
  EXPECT_EQ(output, "");
  ASSERT_EQ(Qbank("import " + exported + " " + second, &output), 0) << output;
  ExpectSameBytes(Bank(second), imported);

  // And the text is stable: the second bank exports to the same text.
  ASSERT_EQ(Export(second, second + ".txt", &output), 0) << output;
  EXPECT_EQ(ReadFile(second + ".txt"), ReadFile(exported));
  EXPECT_NE(ReadFile(exported).find("Text:    Which is the most likely cause?  \n"), std::string::npos);
}

TEST_F(QbankTest, ImportReplacesTheBankOnlyWithAValidSource) {
  const std::string dir = Dir("bank");
  const std::string bankFile = dir + "/Question.000";
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;
  const std::string oldBytes = ReadFile(bankFile);

  const std::string bad = Source("bad.txt",
                                 "Question: 3\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n"
                                 "Question: 3\nText: “y”\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: Q\n");
  EXPECT_EQ(Qbank("import " + bad + " " + dir, &output), 1);
  EXPECT_EQ(output, bad + ":9: question 3 is given twice (first on line 1)\n" +
                    bad + ":10: character U+201C “ at column 7 has no CP437 form\n" +
                    bad + ":10: character U+201D ” at column 9 has no CP437 form\n" +
                    bad + ":16: Answer: must be one letter, A to E, not \"Q\"\n");
  EXPECT_EQ(ReadFile(bankFile), oldBytes);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});
  EXPECT_EQ(Qbank("check " + bad, &output), 1);

  const std::string fresh = Source("new.txt", "Question: 2004\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: D\n");
  EXPECT_EQ(Qbank("check " + fresh, &output), 0);
  EXPECT_EQ(output, fresh + ": read as native (from its content)\n" +
                    fresh + ": right letters A 0% B 0% C 0% D 100% E 0%; picking the longest "
                            "choice scores 20% (Biochemistry 20%)\n" +
                    fresh + ": 1 questions, no faults\n");
  ASSERT_EQ(Qbank("import " + fresh + " " + dir, &output), 0) << output;
  EXPECT_EQ(Numbers(Bank(dir)), std::vector<int>{2004});
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});
}

TEST_F(QbankTest, AFailureHalfWayLeavesTheOldBankAndNoStrayFile) {
  // A disk that fills up: no file may grow beyond a few pages.
  recmgrtest::StopServer();
  Start({"--test-page-limit", "12"});
  const std::string dir = Dir("bank");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;
  const std::string oldBytes = ReadFile(dir + "/Question.000");

  std::string many;
  for (int n = 1503; n < 1503 + 50; ++n) {
    many += "Question: " + std::to_string(n) + "\nText: " + std::string(76, 't') +
            "\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n";
  }
  EXPECT_EQ(Qbank("import " + Source("many.txt", many) + " " + dir, &output), 1);
  EXPECT_NE(output.find("qbank: cannot insert question "), std::string::npos) << output;
  EXPECT_NE(output.find(": record manager status 18 (Disk Full)\n"), std::string::npos) << output;
  EXPECT_EQ(ReadFile(dir + "/Question.000"), oldBytes);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});
}

TEST_F(QbankTest, WithoutARecordManagerNothingIsWritten) {
  const std::string dir = Dir("bank");
  const std::string source = Source("rich.txt", kRichSource);
  const std::string absent = "RECMGR_SOCKET=" + recmgrtest::Directory() + "/absent.sock ";
  const std::string saying = "qbank: no record manager answers; start it with `recmgr start`\n";
  std::string output;
  EXPECT_EQ(RunCommand(absent + kQbank + " import " + source + " " + dir, &output), 1);
  EXPECT_EQ(output, saying);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{});
  EXPECT_EQ(RunCommand(absent + kQbank + " list " + dir, &output), 1);
  EXPECT_EQ(output, saying);
  // With one, a directory without a bank says which file it lacks.
  EXPECT_EQ(Qbank("export " + dir, &output), 1);
  EXPECT_EQ(output, "qbank: cannot open " + dir + "/Question.000: record manager status 12 (File Not Found)\n");
}

TEST_F(QbankTest, ListShowsEachCategoryWithItsNumbers) {
  const std::string dir = Dir("bank");
  std::string text = kRichSource;
  for (int n = 1503; n < 1503 + 17; ++n) {
    text += "Question: " + std::to_string(n) + "\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n";
  }
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("bank.txt", text) + " " + dir, &output), 0) << output;
  ASSERT_EQ(Qbank("list " + dir, &output), 0) << output;
  EXPECT_EQ(output,
            "Behavioral Science (1-500): 2\n"
            "  1 500\n"
            "Pharmacology (501-1001): 0\n"
            "Microbiology (1002-1502): 1\n"
            "  1002\n"
            "Physiology (1503-2003): 17\n"
            "  1503 1504 1505 1506 1507 1508 1509 1510 1511 1512 1513 1514 1515 1516 1517\n"
            "  1518 1519\n"
            "Biochemistry (2004-2504): 0\n"
            "Pathology (2505-3005): 0\n"
            "Anatomy (3006-3506): 0\n"
            "FMGEMS Test (7000-7500): 1\n"
            "  7500\n"
            "Total: 21\n");
}

// As examprep does: the bank stays open for the whole run while it is replaced.
TEST_F(QbankTest, AnImportWhileTheBankIsOpenShowsAfterItIsClosed) {
  const std::string dir = Dir("bank");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;

  rmcall::PositionBlock position{};
  QuestionRecord record{};
  const std::span<uint8_t> data(reinterpret_cast<uint8_t*>(&record), sizeof record);
  std::string name = dir + "/Question.000";
  std::vector<uint8_t> nameKey(name.begin(), name.end());
  nameKey.push_back(0);
  int16_t key = 0;
  const std::span<uint8_t> keyBuffer(reinterpret_cast<uint8_t*>(&key), sizeof key);
  uint16_t length = sizeof record;
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kOpen, position, data, length, nameKey, 0), 0);
  const auto firstNumber = [&] {
    key = INT16_MIN;
    length = sizeof record;
    return rmcall::CallRecordManager(rmcall::kGetGreaterOrEqual, position, data, length, keyBuffer, 0) == 0
               ? int(record.Number)
               : -1;
  };
  EXPECT_EQ(firstNumber(), 1);

  const std::string fresh = Source("new.txt", "Question: 2004\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: D\n");
  ASSERT_EQ(Qbank("import " + fresh + " " + dir, &output), 0) << output;
  EXPECT_EQ(firstNumber(), 1);  // the file it opened
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kClose, position, data, length, nameKey, 0), 0);

  position.fill(0);
  length = sizeof record;
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kOpen, position, data, length, nameKey, 0), 0);
  EXPECT_EQ(firstNumber(), 2004);
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kClose, position, data, length, nameKey, 0), 0);
  EXPECT_EQ(Numbers(Bank(dir)), std::vector<int>{2004});
}

TEST_F(QbankTest, ABankMadeElsewhereIsExportedWithWhatImportWouldRefuse) {
  // Built through the record manager directly, with a number that import refuses.
  std::vector<QuestionRecord> records = Parsed(kRichSource);
  records[2].Number = 4000;
  const std::string dir = Dir("bank");
  ASSERT_TRUE(bank::Replace(dir, records).ok());

  std::string output;
  EXPECT_EQ(Export(dir, dir + ".txt", &output), 1);
  EXPECT_EQ(output, "qbank: " + dir + "/Question.000: question 4000: its number is in no "
                    "category's range; import will not take it as written\n");
  EXPECT_NE(ReadFile(dir + ".txt").find("Question: 4000\n"), std::string::npos);

  ASSERT_EQ(Qbank("list " + dir, &output), 0) << output;
  EXPECT_NE(output.find("In no category: 1\n  4000\nTotal: 4\n"), std::string::npos) << output;
}

}  // namespace
