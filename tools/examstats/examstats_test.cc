// examstats as a student runs it, on data directories built for each case: the JSON
// figures of many exams against figures computed by hand, the text report and the CSV,
// what it does with files missing, empty, damaged or not plain, without a record
// manager, that it changes nothing, and its command line.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "storage/history.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/questions.h"
#include "storage/scorefile.h"
#include "storage/testbank.h"
#include "tools/examstats/testscores.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The directory macro must be a string the compiler is given by the build. The path goes into
// shell commands without quotes, so it must hold no spaces or shell characters.
const std::string kExamstats = std::string(EXAMPREP_BIN_DIR) + "/examstats";

// --- Fixtures ----------------------------------------------------------------------------

using testscores::Saved;

// An answer history record. Each answer is a question number and how it was answered:
// 'S' sure and right, 's' sure and wrong, 'G' guessed and right, 'g' guessed and wrong,
// '-' not answered.
history::Exam History(int16_t examNumber, const char* date, bool timed, int32_t secondsUsed,
                      const std::vector<std::pair<int16_t, char>>& answers) {
  // CategoryOf below needs the ranges set up. kThreeHistories calls this function while statics
  // are initialised, before any test or SetUp runs, so the setup has to happen here and not in the
  // fixture.
  pools::InitCategoryRanges();
  history::Exam e;
  e.examNumber = examNumber;
  // Copies exactly six characters, month, day and year, without a terminator; a shorter date would
  // be read past its end.
  std::memcpy(e.date, date, 6);
  e.timed = timed;
  // An untimed exam records zero for both times, whatever secondsUsed was passed. A timed one is
  // allowed 45 seconds a question, so 10 answers give 450 and 20 give 900.
  e.secondsUsed = timed ? secondsUsed : 0;
  e.secondsAllowed = timed ? 45 * static_cast<int32_t>(answers.size()) : 0;
  for (const auto& [number, how] : answers) {
    history::Answer a;
    a.number = number;
    a.category = static_cast<uint8_t>(pools::CategoryOf(number));
    // A blank answer is marked by the choice -1 alone: its right and sure flags are false, just as
    // for 'g'. An answered question gets a choice from 0 to 4, for example 501 % 5 = 1.
    a.choice = static_cast<int8_t>(how == '-' ? -1 : number % 5);
    a.right = how == 'S' || how == 'G';
    a.sure = how == 'S' || how == 's';
    e.answers.push_back(a);
  }
  return e;
}

// Answers numbered from first: count of one kind.
std::vector<std::pair<int16_t, char>> Run(int16_t first, int count, char how) {
  // The numbers are consecutive, so Run(503, 8, 'S') yields 503 to 510, all sure and right.
  std::vector<std::pair<int16_t, char>> answers;
  for (int i = 0; i < count; ++i) answers.push_back({static_cast<int16_t>(first + i), how});
  return answers;
}

// Appends the parts in the order given, so that single answers and runs can be mixed in one exam.
std::vector<std::pair<int16_t, char>> Join(std::initializer_list<std::vector<std::pair<int16_t, char>>> parts) {
  std::vector<std::pair<int16_t, char>> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Six saved exams; the answer history began with exam 4. Figures worked out by hand in
// the test below.
const std::vector<scorefile::ScoreRecord> kSixExams = {
    Saved("011024", {{2, 10, 6}, {3, 5, 2}}),
    Saved("011724", {{2, 10, 7}, {4, 4, 3}}),
    Saved("012424", {{2, 8, 8}, {3, 6, 3}}),
    Saved("020124", {{2, 3, 1}}),
    Saved("020824", {{2, 6, 3}, {3, 4, 4}}),
    Saved("021524", {{2, 12, 9}, {7, 8, 1}}),
};
// These belong to the fourth, fifth and sixth records of kSixExams and agree with them in number,
// date and counts. In exam 6 the Pharmacology answers are 2 + 8 + 2 = 12 with 501 and 503 to 510
// right, which is the saved 9 of 12; Anatomy has 3 + 5 = 8 with only 3006 right. Change one list
// and the other has to follow.
const std::vector<history::Exam> kThreeHistories = {
    History(4, "020124", false, 0, {{501, 'S'}, {502, 's'}, {503, '-'}}),
    History(5, "020824", true, 400,
            {{501, 'S'}, {502, 's'}, {504, 'G'}, {505, 'g'}, {506, 'S'}, {507, '-'},
             {1002, 'S'}, {1003, 'S'}, {1004, 'G'}, {1005, 'G'}}),
    History(6, "021524", true, 900,
            Join({{{501, 'S'}, {502, 's'}}, Run(503, 8, 'S'), {{511, 'g'}, {512, '-'}},
                  {{3006, 'S'}, {3007, 's'}, {3008, 's'}}, Run(3009, 5, 'g')})),
};

// The code stays -1 when the command did not exit normally, a value no test expects.
struct Result {
  int code = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets two fresh directories: data_ is what examstats reads, and outputs_ takes its
// captured output. Keeping them apart means that a run adds nothing of the test's own to data_,
// which the test comparing directory listings depends on. The helpers fill data_ first, then run
// the program through the shell and hand back its exit code and both streams.
class ExamstatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = MakeTemp();
    outputs_ = MakeTemp();
    // Nothing creates this socket, so a client told to use it finds no record manager, even if one
    // is running on the machine. The trailing space lets the assignment stand directly before a
    // command.
    noServer_ = "RECMGR_SOCKET=" + outputs_ + "/no-recmgr.sock ";
  }
  void TearDown() override {
    // Removes whatever data_ names by now, which after UseTheRecordManagersDirectory is the
    // current directory. A directory that is already gone is no error to remove_all.
    fs::remove_all(data_);
    fs::remove_all(outputs_);
  }

  static std::string MakeTemp() {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/examstats_test.XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    return pattern;
  }

  // Writes the records back to back as they lie in memory, with no header, and replaces any
  // earlier file. An empty list still leaves a file of length zero, which is a different case from
  // no file. The tail follows the last record and serves to make an incomplete one.
  void WriteScores(const std::vector<scorefile::ScoreRecord>& records, const std::string& tail = "") {
    std::ofstream out(fs::path(data_) / scorefile::kFileName, std::ios::binary | std::ios::trunc);
    for (const auto& r : records) out.write(reinterpret_cast<const char*>(&r), sizeof r);
    out << tail;
  }
  void WriteHistory(const std::vector<history::Exam>& exams) {
    // ASSERT_TRUE leaves only this helper when it fails, not the test that called it; it also
    // needs the helper to return void.
    for (const history::Exam& e : exams) ASSERT_TRUE(history::Append(data_, e).ok());
  }

  // Runs examstats with args on the data directory; env goes before the command.
  Result Examstats(const std::string& args, const std::string& env) {
    // Both files are overwritten by the next run, so their contents are copied into the Result
    // before returning.
    const std::string out = outputs_ + "/out", err = outputs_ + "/err";
    // The shell parses the whole line. That is why env may be variable assignments or even "cd DIR
    // &&", and why args may hold several words.
    const std::string command = env + " " + kExamstats + " " + args + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    Result r;
    // system returns a wait status, not an exit code, so it has to be unpacked. An abnormal end,
    // or a failure of system itself, becomes -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = FileBytes(out);
    r.err = FileBytes(err);
    return r;
  }
  // Unlike the two-argument form, this one adds data_ after args and shuts out any record manager.
  // Tests that need the manager or name the directory themselves must use the other form.
  Result Examstats(const std::string& args) { return Examstats(args + " " + data_, noServer_); }

  // With an empty env the program inherits the test's environment instead of the dead socket in
  // noServer_. Output that is not valid JSON makes parse throw, which fails the test.
  json Json(const std::string& env) {
    const Result r = Examstats("--json " + data_, env);
    EXPECT_EQ(r.code, 0) << r.err;
    return json::parse(r.out);
  }

  // Starts a private record manager (testbank) and keeps the data in its directory,
  // where testbank writes the bank and the missed pool.
  void UseTheRecordManagersDirectory() {
    // Must be called before any file is written: data_ changes here, and what was in the old
    // directory is deleted.
    ASSERT_TRUE(testbank::Start().ok());
    // SetUp's directory has to go now, because TearDown will know only the new value of data_.
    fs::remove_all(data_);
    data_ = fs::current_path();
  }

  std::string data_, outputs_, noServer_;
};

// --- The figures -------------------------------------------------------------------------

TEST_F(ExamstatsTest, JsonOfManyExamsHoldsTheFiguresWorkedOutByHand) {
  UseTheRecordManagersDirectory();  // the record manager's directory, where the bank goes
  testbank::WriteBank({501, 502, 505, 1003, 3007});
  // Question 9 comes last although it ties with 1003 at two misses. The expected order puts it
  // first of the two, so the program has to sort by number within a tie and cannot just keep the
  // file's order.
  testbank::WriteMissed({{502, 3}, {505, 1}, {1003, 2}, {3007, 1}, {9, 2}});
  WriteScores(kSixExams);
  WriteHistory(kThreeHistories);
  const json j = Json("");
  // Everything to be checked is already parsed into j, so the manager is no longer needed.
  testbank::Stop();

  // Each path is a JSON pointer with indexes from 0, so /exams/5 is exam number 6. Within an exam
  // only categories with questions are listed, which puts Anatomy at index 1 there; the summary
  // sections list all eight, so there category 7 is at index 6. The overall last_five is (71.43 +
  // 78.57 + 33.33 + 70.00 + 50.00) / 5 = 60.67. The mean of all six percentages would be 59.44,
  // which tells it apart from the summed ratio of 61.84.
  const struct {
    const char* path;
    const char* value;
  } kFigures[] = {
      // Each exam as its one-exam report shows it.
      {"/exams/0", R"({"number": 1, "date": "01/10/24", "title": "Basic Science Exam",
          "questions": 15, "correct": 8, "percent": 53.33,
          "categories": [{"category": 2, "name": "Pharmacology", "questions": 10, "correct": 6, "percent": 60.00},
                         {"category": 3, "name": "Microbiology", "questions": 5, "correct": 2, "percent": 40.00}],
          "history": false, "timed": null, "seconds_used": null, "seconds_allowed": null})"},
      {"/exams/1/percent", "71.43"},  // 10 of 14
      {"/exams/3/categories/0/percent", "33.33"},
      {"/exams/4/history", "true"},
      {"/exams/4/timed", "true"},
      {"/exams/4/seconds_used", "400"},
      {"/exams/4/seconds_allowed", "450"},
      {"/exams/5/categories/1", R"({"category": 7, "name": "Anatomy", "questions": 8, "correct": 1, "percent": 12.50})"},
      // The all-exams report: ratios of the sums, not means of percentages.
      {"/all_exams/exams", "6"},
      {"/all_exams/questions", "76"},
      {"/all_exams/correct", "47"},
      {"/all_exams/percent", "61.84"},  // 47 of 76
      {"/all_exams/categories/1", R"({"category": 2, "name": "Pharmacology", "questions": 49, "correct": 34, "percent": 69.39})"},
      {"/all_exams/categories/2/percent", "60.00"},  // 9 of 15
      {"/all_exams/categories/0", R"({"category": 1, "name": "Behavioral Science", "questions": 0, "correct": 0, "percent": null})"},
      // The trend: first, last, best and the mean of the last five.
      {"/trend/overall", R"({"exams": 6, "first": 53.33, "last": 50.00, "best": 78.57, "last_five": 60.67,
          "percents": [53.33, 71.43, 78.57, 33.33, 70.00, 50.00]})"},
      {"/trend/categories/1", R"({"category": 2, "name": "Pharmacology", "exams": 6, "first": 60.00,
          "last": 75.00, "best": 100.00, "last_five": 65.67, "percents": [60.00, 70.00, 100.00, 33.33, 50.00, 75.00]})"},
      {"/trend/categories/2/last_five", "63.33"},  // fewer than five: the mean of 40, 50, 100
      {"/trend/categories/0", R"({"category": 1, "name": "Behavioral Science", "exams": 0, "first": null,
          "last": null, "best": null, "last_five": null, "percents": []})"},
      // Confidence, from the three exams with a history.
      {"/confidence/history_exams", "3"},
      {"/confidence/categories/1", R"({"category": 2, "name": "Pharmacology", "sure_right": 12, "sure_wrong": 3,
          "guessed_right": 1, "guessed_wrong": 2, "unanswered": 3, "sure_wrong_percent": 20.00})"},
      {"/confidence/categories/2/sure_wrong_percent", "0.00"},
      {"/confidence/categories/6", R"({"category": 7, "name": "Anatomy", "sure_right": 1, "sure_wrong": 2,
          "guessed_right": 0, "guessed_wrong": 5, "unanswered": 0, "sure_wrong_percent": 66.67})"},
      {"/confidence/categories/0/sure_wrong_percent", "null"},
      {"/confidence/total", R"({"sure_right": 15, "sure_wrong": 5, "guessed_right": 3, "guessed_wrong": 7,
          "unanswered": 3, "sure_wrong_percent": 25.00})"},
      // 502 was sure and wrong three times; 3007 and 3008 once only.
      {"/confidence/sure_wrong_repeated", R"([{"number": 502, "category": 2, "times": 3, "text": "Question 502"}])"},
      // The missed pool, most often first and then by number; 9 is not in the bank.
      {"/most_missed", R"({"available": true, "note": null, "entries": 5, "questions": [
          {"number": 502, "category": 2, "times_missed": 3, "text": "Question 502"},
          {"number": 9, "category": 1, "times_missed": 2, "text": null},
          {"number": 1003, "category": 3, "times_missed": 2, "text": "Question 1003"},
          {"number": 505, "category": 2, "times_missed": 1, "text": "Question 505"},
          {"number": 3007, "category": 7, "times_missed": 1, "text": "Question 3007"}]})"},
      // Time against the 45 seconds a question allowed.
      {"/time", R"([{"number": 5, "date": "02/08/24", "questions": 10, "seconds_used": 400,
          "seconds_allowed": 450, "percent_used": 88.89},
         {"number": 6, "date": "02/15/24", "questions": 20, "seconds_used": 900,
          "seconds_allowed": 900, "percent_used": 100.00}])"},
  };
  for (const auto& f : kFigures) {
    // Both sides are parsed, so numbers are compared by value and 60.00 equals 60.0. How many
    // decimals are written is left to the next test. A missing path throws instead of comparing as
    // null.
    EXPECT_EQ(j.at(json::json_pointer(f.path)), json::parse(f.value)) << f.path;
  }
  // The pointers above would still match if extra exams followed, so the count is checked by
  // itself.
  EXPECT_EQ(j.at("exams").size(), 6u);
}

TEST_F(ExamstatsTest, PercentagesAreWrittenWithTwoDecimalsAsTheFormsShowThem) {
  // 1 of 32 is 3.125: the forms round the half away from zero (3.13), where printf's
  // rounding of the binary value would give 3.12.
  WriteScores({Saved("030124", {{1, 32, 1}, {2, 1, 1}})});
  const Result r = Examstats("--json");
  // These checks search the raw text, because parsing would lose the trailing zeros. The closing
  // brace ties the figure to a category, where percent is the last key; the comma further down
  // ties 6.06 to the exam, where categories follow it.
  EXPECT_NE(r.out.find(R"("questions": 32, "correct": 1, "percent": 3.13})"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("questions": 1, "correct": 1, "percent": 100.00})"), std::string::npos);
  EXPECT_NE(r.out.find(R"("percent": 6.06,)"), std::string::npos);  // 2 of 33
}

TEST_F(ExamstatsTest, CsvHasAHeaderAndOneRowPerExam) {
  WriteScores(kSixExams);
  const Result r = Examstats("--csv");
  EXPECT_EQ(r.code, 0);
  // A category without questions is an empty cell, not 0.00. Exam 1 has only categories 2 and 3,
  // so its row has one empty cell before 60.00 and five after 40.00.
  EXPECT_EQ(r.out,
            "exam,date,title,questions,correct,percent,Behavioral Science,Pharmacology,Microbiology,"
            "Physiology,Biochemistry,Pathology,Anatomy,FMGEMS TEST\n"
            "1,01/10/24,Basic Science Exam,15,8,53.33,,60.00,40.00,,,,,\n"
            "2,01/17/24,Basic Science Exam,14,10,71.43,,70.00,,75.00,,,,\n"
            "3,01/24/24,Basic Science Exam,14,11,78.57,,100.00,50.00,,,,,\n"
            "4,02/01/24,Basic Science Exam,3,1,33.33,,33.33,,,,,,\n"
            "5,02/08/24,Basic Science Exam,10,7,70.00,,50.00,100.00,,,,,\n"
            "6,02/15/24,Basic Science Exam,20,10,50.00,,75.00,,,,,12.50,\n");
}

// --- The text report ---------------------------------------------------------------------

TEST_F(ExamstatsTest, TextReportInAscii) {
  // Exams are numbered by their place in the score file, so the fourth and fifth records become
  // exams 1 and 2 here. The histories are therefore built again with those numbers instead of
  // being taken from kThreeHistories.
  WriteScores({kSixExams[3], kSixExams[4]});
  WriteHistory({History(1, "020124", false, 0, {{501, 'S'}, {502, 's'}, {503, '-'}}),
                History(2, "020824", true, 400,
                        {{501, 'S'}, {502, 's'}, {504, 'G'}, {505, 'g'}, {506, 'S'}, {507, '-'},
                         {1002, 'S'}, {1003, 'S'}, {1004, 'G'}, {1005, 'G'}})});
  const Result r = Examstats("--ascii");
  EXPECT_EQ(r.code, 0) << r.err;
  // The whole report is compared, spaces included; only the directory in the heading varies. Each
  // chart row stands for ten points: 70.00 fills seven rows, while 33.33 fills three and shows its
  // remainder as dots. Of the 7 sure answers 2 were wrong, hence 28.57%. The text of question 502
  // is blank because the bank cannot be read without the manager.
  EXPECT_EQ(r.out, "Progress in " + data_ + R"(

Trend
  Exam  Date      Title                  Questions  Correct  Percent
     1  02/01/24  Basic Science Exam             3        1    33.33
     2  02/08/24  Basic Science Exam            10        7    70.00
  All exams                                     13        8    61.54

  Overall percentage by exam
  100 |
      |
      |
      |   ##
      |   ##
   50 |   ##
      |.. ##
      |## ##
      |## ##
      |## ##
    0 +------
       1   2
  First 33.33   Last 70.00   Best 70.00   Last five 51.67

  Category            Exams  First   Last   Best Last 5    All  Recent
  Behavioral Science      0      -      -      -      -      -
  Pharmacology            2  33.33  50.00  50.00  41.67  44.44  -=
  Microbiology            1 100.00 100.00 100.00 100.00 100.00  #
  Physiology              0      -      -      -      -      -
  Biochemistry            0      -      -      -      -      -
  Pathology               0      -      -      -      -      -
  Anatomy                 0      -      -      -      -      -
  FMGEMS TEST             0      -      -      -      -      -
  Last 5: the mean of the last five.  All: all exams summed, as the all-exams
  report gives it.

Confidence, from the answer history of 2 exams
                        ---- Sure ----   -- Guessed ---           Sure but
  Category              Right   Wrong    Right   Wrong   Blank       wrong
  Behavioral Science        0       0        0       0       0           -
  Pharmacology              3       2        1       1       2      40.00%
  Microbiology              2       0        2       0       0       0.00%
  Physiology                0       0        0       0       0           -
  Biochemistry              0       0        0       0       0           -
  Pathology                 0       0        0       0       0           -
  Anatomy                   0       0        0       0       0           -
  FMGEMS TEST               0       0        0       0       0           -
  All categories            5       2        3       1       2      28.57%

  Answered sure and wrong more than once
  Times  Question  First line
      2       502

Most missed
  Most missed needs the record manager recmgr, which does not answer:
  start it with `recmgr start`.

Time of timed exams
  Exam  Date      Questions     Used  Allowed    Share
     2  02/08/24         10     6:40     7:30   88.89%
)");
}

// Every line within 80 columns, in block characters under a UTF-8 locale and in ASCII
// otherwise or on request; the bank's CP437 texts shown in either.
TEST_F(ExamstatsTest, TextFitsEightyColumnsAndTheLocaleChoosesTheCharacters) {
  UseTheRecordManagersDirectory();
  questions::QuestionRecord longText = testbank::MakeQuestion(502);
  // The 70 x's alone exceed the space for a question's first line, so the report keeps 57 of them
  // and adds three dots, 60 columns in all.
  longText.TextLines[0].assign(std::string(70, 'x') + "\xE1\xE6");  // ß µ at the end, cut off
  questions::QuestionRecord greek = testbank::MakeQuestion(505);
  // A hex escape runs on for as long as hex digits follow. Here '-' and 'g' are none, so both
  // escapes end after two digits; a letter from a to f in their place would be swallowed.
  greek.TextLines[0].assign("\xE1-blockers and \xE6g doses");
  testbank::WriteRecords({longText, greek});
  testbank::WriteMissed({{502, 3}, {505, 1}});
  std::vector<scorefile::ScoreRecord> many;
  // i % 161 runs from 0 to 160 and starts again, so the scores include both 0 and 100 percent. 200
  // exams are too many for one chart column each within 80 columns, which forces the report to
  // average neighbours.
  for (int i = 0; i < 200; ++i) many.push_back(Saved("030124", {{1, 160, static_cast<int16_t>(i % 161)}}));
  WriteScores(many);
  WriteHistory(kThreeHistories);

  const auto columns = [](const std::string& line) {
    size_t n = 0;
    // Counts the bytes that do not continue a UTF-8 character, those not of the form 10xxxxxx. The
    // block character takes three bytes but counts as one column.
    for (const unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
  };
  // LC_ALL outranks the other locale variables, so the outcome does not depend on the environment
  // the tests run in. The third case shows that --ascii wins over a UTF-8 locale.
  const struct {
    const char* env;
    const char* args;
    bool unicode;
  } kCases[] = {{"LC_ALL=C.UTF-8", "", true}, {"LC_ALL=C", "", false}, {"LC_ALL=C.UTF-8", "--ascii", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.args);
    const Result r = Examstats(std::string(c.args) + " " + data_, c.env);
    EXPECT_EQ(r.code, 0) << r.err;
    size_t lines = 0;
    // The loop condition finds the end of each line, and the count it keeps is needed below:
    // without output the loop would check nothing and still pass.
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
      EXPECT_LE(columns(r.out.substr(at, end - at)), 80u) << r.out.substr(at, end - at);
    }
    EXPECT_GT(lines, 200u);
    const bool ascii = std::all_of(r.out.begin(), r.out.end(), [](unsigned char ch) { return ch < 0x80; });
    // Works in both directions: plain output may hold no byte above 0x7F, and Unicode output must
    // hold at least one.
    EXPECT_EQ(ascii, !c.unicode);
    EXPECT_NE(r.out.find(c.unicode ? "█" : "#"), std::string::npos);
    EXPECT_NE(r.out.find(c.unicode ? "ß-blockers and µg doses" : "?-blockers and ?g doses"), std::string::npos);
    EXPECT_NE(r.out.find(std::string(57, 'x') + "...\n"), std::string::npos);
    EXPECT_NE(r.out.find("each column is the mean of 2 or 3 exams in a row"), std::string::npos);
  }
  testbank::Stop();
}

// --- What the files hold or lack ---------------------------------------------------------

TEST_F(ExamstatsTest, MissingEmptyDamagedOrStrangeFiles) {
  // The leading slash is there because the name is joined to data_ inside the lambdas, when each
  // case has its own directory.
  const std::string kScores = std::string("/") + scorefile::kFileName;
  const std::string kHistory = std::string("/") + history::kFileName;
  // exams, histories and ignored are the counts expected in the JSON. The exit code turns on
  // whether a file could be read at all: a damaged tail after good records is reported with code
  // 0, while a file of the wrong kind gives 1. An empty err requires standard error to be empty.
  const struct {
    const char* what;
    std::function<void()> prepare;
    int code;
    size_t exams, histories, ignored;
    const char* err;  // what standard error says, if anything
  } kCases[] = {
      {"no files at all", [] {}, 0, 0, 0, 0, ""},
      {"an empty score file", [&] { WriteScores({}); }, 0, 0, 0, 0, ""},
      {"a score file with a short tail", [&] { WriteScores({kSixExams[0], kSixExams[1]}, std::string(40, 'z')); },
       0, 2, 0, 0, ""},
      {"a history with a damaged tail",
       [&] {
         WriteScores(kSixExams);
         WriteHistory(kThreeHistories);
         // Appends after three whole records, so those still count and just the 30 bytes are
         // ignored. The temporary stream is closed at the end of the statement, before examstats
         // runs.
         std::ofstream(data_ + kHistory, std::ios::app) << std::string(30, '\x7f');
       },
       0, 6, 3, 30, "History.Dat: 30 bytes of a damaged tail ignored"},
      {"a history that is not one",
       [&] {
         WriteScores(kSixExams);
         std::ofstream(data_ + kHistory) << "exam,date\n";
       },
       1, 6, 0, 0, "History.Dat: not an answer history"},
      {"a FIFO in the score file's place",
       [&] {
         // Opening a FIFO for reading normally waits for a writer, and there is none, so a program
         // that simply opened it would hang instead of reporting it.
         ASSERT_EQ(mkfifo((data_ + kScores).c_str(), 0600), 0);
         WriteHistory(kThreeHistories);
       },
       1, 0, 3, 0, "Scores.Dat: not a plain file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // gtest calls these two once per test, not per case. Calling them by hand gives every case an
    // empty directory; the lambdas see the new data_ because they read the member when they run.
    TearDown();
    SetUp();
    c.prepare();
    const Result r = Examstats("--json");
    EXPECT_EQ(r.code, c.code);
    if (*c.err == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    const json j = json::parse(r.out);
    EXPECT_EQ(j["exams"].size(), c.exams);
    EXPECT_EQ(j["confidence"]["history_exams"], c.histories);
    EXPECT_EQ(j["confidence"]["history_ignored_bytes"], c.ignored);
    // The text report is written too, whatever could not be read.
    const Result text = Examstats("--ascii");
    EXPECT_EQ(text.code, c.code);
    EXPECT_NE(text.out.find("Time of timed exams"), std::string::npos);
    // Compares two truths, so the sentence must be there when no exam was read and must be absent
    // otherwise.
    EXPECT_EQ(text.out.find("No saved exams in Scores.Dat.") != std::string::npos, c.exams == 0);
    EXPECT_EQ(text.out.find("No answer history (History.Dat) yet") != std::string::npos, c.histories == 0);
  }
}

TEST_F(ExamstatsTest, WithoutARecordManagerMostMissedSaysSoAndTheRestIsThere) {
  WriteScores(kSixExams);
  WriteHistory(kThreeHistories);
  const Result r = Examstats("--json");
  // A record manager that does not answer is no failure to read a file, so the exit code stays 0
  // and the note in the JSON tells why the section is empty.
  EXPECT_EQ(r.code, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["most_missed"]["available"], false);
  EXPECT_EQ(j["most_missed"]["note"], "most-missed needs the record manager recmgr, which does not answer");
  // Question 502 is still found, since the repeats come from the answer history; only its text
  // needs the bank.
  EXPECT_EQ(j["confidence"]["sure_wrong_repeated"][0]["text"], nullptr);
  EXPECT_EQ(j["exams"].size(), 6u);
  // Exam 4 has a history but was not timed, which leaves exams 5 and 6.
  EXPECT_EQ(j["time"].size(), 2u);
}

// A missed pool or a bank whose records are not what their names say: exit code 1, the
// file and the fault on standard error, and every other figure written all the same.
TEST_F(ExamstatsTest, RecordManagerFilesOfAnotherKindAreSaidAndTheRestIsThere) {
  UseTheRecordManagersDirectory();
  WriteScores(kSixExams);
  WriteHistory(kThreeHistories);
  // missedRead tells whether the missed pool itself could be used. A faulty bank costs only the
  // question texts, so the second case still expects the pool to be available.
  const struct {
    const char* what;
    std::function<void()> prepare;
    const char* err;
    bool missedRead;
  } kCases[] = {
      {"a missed pool of questions",
       [] {
         testbank::WriteBank({502});
         // The names are relative to the current directory, which is data_ here. The rename also
         // leaves no bank behind.
         fs::rename(questions::kFileName, missed::kFileName);
       },
       "/Missed.000 is not a missed-questions file: it holds records of ", false},
      {"a bank of missed-pool entries",
       [] {
         testbank::WriteMissed({{502, 3}});
         fs::rename(missed::kFileName, questions::kFileName);
         // The rename took the first pool away to serve as the bank, so a proper one is written
         // again.
         testbank::WriteMissed({{502, 3}});
       },
       "/Question.000 is not a question bank: it holds records of 4 bytes", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left; removing a file that is not there is no error. The
    // scores and histories stay and serve both cases.
    fs::remove(questions::kFileName);
    fs::remove(missed::kFileName);
    c.prepare();
    const Result r = Examstats("--json " + data_, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["most_missed"]["available"], c.missedRead);
    EXPECT_EQ(j["confidence"]["sure_wrong_repeated"][0]["text"], nullptr);
    EXPECT_EQ(j["exams"].size(), 6u);
    EXPECT_EQ(j["confidence"]["history_exams"], 3);
    EXPECT_EQ(j["time"].size(), 2u);
    const Result text = Examstats("--ascii " + data_, "");
    EXPECT_EQ(text.code, 1);
    EXPECT_EQ(text.out.find("Missed.000 could not be read.") != std::string::npos, !c.missedRead);
    EXPECT_NE(text.out.find("Time of timed exams"), std::string::npos);
  }
  testbank::Stop();
}

TEST_F(ExamstatsTest, ItChangesNothingAndCreatesNothing) {
  // A record manager runs, but there is neither a bank nor a missed pool: neither may be
  // created by looking for them.
  UseTheRecordManagersDirectory();
  WriteScores(kSixExams);
  WriteHistory(kThreeHistories);
  // Directory iteration has no fixed order, so the names are sorted to make two listings
  // comparable.
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken after the test has written its own files and before the program runs, so any difference
  // later comes from the run.
  const auto before = listing();
  const std::string scores = FileBytes(data_ + "/" + scorefile::kFileName);
  const std::string history = FileBytes(data_ + "/" + history::kFileName);
  const json j = Json("");
  // This note, unlike the one about a manager that does not answer, shows that the manager was
  // reached and asked. Without that, the unchanged listing would prove little.
  EXPECT_EQ(j["most_missed"]["note"], "no Missed.000");
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(FileBytes(data_ + "/" + scorefile::kFileName), scores);
  EXPECT_EQ(FileBytes(data_ + "/" + history::kFileName), history);
  testbank::Stop();
}

// --- The command line --------------------------------------------------------------------

TEST_F(ExamstatsTest, CommandLine) {
  // out is compared with the beginning of standard output, but err is searched for anywhere in
  // standard error. That is why the missing directory appears twice: its temporary path stands in
  // the middle of the message, so one case checks the beginning and the other the end.
  const struct {
    std::string args;
    int code;
    const char* out;  // the start of standard output
    const char* err;  // the start of standard error
  } kCases[] = {
      {"--help", 0, "usage: examstats [--ascii | --json | --csv] [DIR]\n", ""},
      {"--version", 0, "examstats 1.0.0\n", ""},
      {"--colour", 2, "", "examstats: unknown option --colour\nusage: examstats"},
      {"-j", 2, "", "examstats: unknown option -j\nusage: examstats"},
      {"--json --csv", 2, "", "examstats: choose one of --ascii, --json and --csv\nusage:"},
      {data_ + " " + data_, 2, "", "examstats: one directory at the most\nusage:"},
      {data_ + "/nowhere", 1, "", "examstats: "},
      {data_ + "/nowhere", 1, "", "/nowhere: No such file or directory\n"},
      {"/dev/null", 1, "", "examstats: /dev/null: not a directory\n"},
      {"-- " + data_, 0, "Progress in ", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = Examstats(c.args, noServer_);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out.substr(0, std::strlen(c.out)), c.out);
    if (*c.err == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
  // Without DIR: the current directory.
  const Result here = Examstats("--csv", "cd " + data_ + " && " + noServer_);
  EXPECT_EQ(here.code, 0);
  EXPECT_EQ(here.out.substr(0, 4), "exam");
  // Standard output on a full disk: exit code 1, and why.
  const std::string err = outputs_ + "/full.err";
  // Goes to system directly because Examstats would send standard output to a file of its own.
  // Writes to /dev/full fail with ENOSPC, but a short text may wait in the stdio buffer, so the
  // error may not show until main flushes.
  const int status = std::system((noServer_ + kExamstats + " " + data_ + " >/dev/full 2>" + err).c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(FileBytes(err), "examstats: cannot write standard output: No space left on device\n");
}

}  // namespace
