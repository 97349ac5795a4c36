// examprep's exam roads in a real terminal, as a student takes them: setup, the question
// screens, the results with saving and printing, the exam review, the missed-questions
// exam, a timed exam under a faked clock, and the ways out before the results. Each test
// checks what the student saw and what the run left in "Scores.Dat", "Missed.000" and the
// LPT1 file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recmgr/testing.h"
#include "storage/history.h"
#include "storage/missed.h"
#include "platform/screentext_testing.h"
#include "storage/scores.h"
#include "storage/testbank.h"
#include "tests/e2e/session.h"

namespace {

using screentext::Cells;
using screentext::Padded;
using screentext::Repeated;
using screentext::TrimmedRight;

// Every wait is for something on the screen; the machine may be busy with other builds,
// so a wait gives up only after this long.
constexpr int kWaitMs = 30000;

constexpr char kLpt1File[] = "lpt1.prn";

// libfaketime, which the tests preload into examprep to set its clock.
std::string FaketimeLibrary() {
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime",
                          "/usr/lib/faketime", "/usr/local/lib/faketime"}) {
    const std::string path = std::string(dir) + "/libfaketime.so.1";
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

// The environment that gives examprep a clock of its own through libfaketime, in UTC,
// with these settings of it. The sanitizers' runtime wants to be first among the loaded
// libraries, which a preload prevents: that check is turned off for these runs. So is
// the symbolizer, which the leak check at the program's end starts to match the
// suppressions: started under the preload too, it now and then fails there ("The futex
// facility returned an unexpected error code") and the program ends with SIGABRT.
std::vector<std::string> FakeClockEnvironment(std::vector<std::string> settings) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanOptions = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  asanOptions += "verify_asan_link_order=0:symbolize=0";
  settings.insert(settings.end(), {"LD_PRELOAD=" + FaketimeLibrary(), "TZ=UTC", "FAKETIME_DONT_FAKE_MONOTONIC=1",
                                   "ASAN_OPTIONS=" + asanOptions});
  return settings;
}

// A clock that starts at this date and time and runs.
std::vector<std::string> RunningClock(const std::string& dateAndTime) {
  return FakeClockEnvironment({"FAKETIME=@" + dateAndTime});
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CategoryOf(int number) { return number <= 500 ? 1 : number <= 1001 ? 2 : 0; }

// One question as the runner shows it: its number (from "Question n" on row 3), the
// five shown choices, and the letter under which the right one stands. A question of
// the test bank has "Choice k of n" as its choices, and choice n % 5 + 1 is right.
struct Shown {
  std::string title;  // the exam's title on row 1
  int number = 0;
  std::vector<std::string> choices;  // rows 10 to 14, as shown
  char right = '?';
  char Wrong() const { return right == 'A' ? 'B' : 'A'; }
};

// Waits for a text on the screen (ExamE2eTest::Shows), and shows the screen when it does
// not come.
#define EXPECT_SHOWS(row, column, text) EXPECT_TRUE(Shows(row, column, text)) << s().Screen()
#define ASSERT_SHOWS(row, column, text) ASSERT_TRUE(Shows(row, column, text)) << s().Screen()

class ExamE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FaketimeLibrary().empty()) << "libfaketime is missing (Debian package faketime)";
    ASSERT_TRUE(testbank::Start().ok());
    dir = recmgrtest::Directory();
    lpt1 = dir + "/" + kLpt1File;
  }
  void TearDown() override {
    session.reset();
    testbank::Stop();
  }

  // Starts examprep in the test's directory, with LPT1 on a file there, and takes it
  // past the welcome screen to the main menu.
  void Start(std::vector<std::string> env = RunningClock("2024-03-15 10:00:00")) {
    env.push_back(std::string("EXAMPREP_LPT1=") + lpt1);
    session = std::make_unique<e2e::Session>(
        e2e::Session::Options{.program = e2e::Binary("examprep"), .cwd = dir, .env = env});
    ASSERT_TRUE(s().WaitForText("Press any key to continue", kWaitMs)) << s().Screen();
    s().Send(" ");
    WaitForMenu();
  }

  e2e::Session& s() { return *session; }

  // Waits until the screen shows text at (row, column). After a fatal failure, which
  // leaves the student's road somewhere unknown, it no longer waits.
  bool Shows(int row, int column, std::string_view text, int timeoutMs = kWaitMs) {
    if (HasFatalFailure()) return false;
    return s().WaitFor([&] { return s().Text(row, column, Cells(text)) == text; }, timeoutMs);
  }

  void WaitForMenu() {
    ASSERT_SHOWS(11, 27, "│ Review Basic Science    │");
    ASSERT_SHOWS(25, 1, "Enter letter only, or use arrows then ");
  }

  // The question on the runner's screen, once it stands at position of count.
  Shown WaitForQuestion(int position, int count) {
    Shown q;
    char header[40];
    std::snprintf(header, sizeof header, "Questions %3d Of %d", position, count);
    EXPECT_SHOWS(1, 33, header);
    EXPECT_SHOWS(16, 1, "Enter the correct answer (A-E)? ");
    s().Settle();
    q.title = TrimmedRight(s().Text(1, 4, 29));
    std::sscanf(s().Row(3).c_str(), "Question %d", &q.number);
    const std::string right = "Choice " + std::to_string(q.number % 5 + 1) + " of " + std::to_string(q.number);
    for (int i = 0; i < 5; ++i) {
      q.choices.push_back(TrimmedRight(s().Row(10 + i)));
      if (q.choices.back() == std::string(1, char('A' + i)) + ") " + right) q.right = char('A' + i);
    }
    EXPECT_NE(q.right, '?') << s().Screen();
    return q;
  }

  // Types one count into a setup field and leaves it with Enter.
  void Count(int count) { s().Send(std::to_string(count) + "\r"); }

  // The setup form from its first field: untimed or timed, the question count, then the
  // counts of the categories that hold questions, in their order; then "Start exam".
  void SetUpExam(bool timed, int count, const std::vector<int>& perCategory) {
    ASSERT_SHOWS(25, 1, "Press Space Bar then <Enter> to decide");
    s().Send(timed ? " \r" : "\r");
    ASSERT_TRUE(s().WaitFor([&] { return s().Row(25) == Padded(std::string(64, ' ') + "(F1 Help Menu)"); },
                            kWaitMs))
        << s().Screen();
    Count(count);
    for (int c : perCategory) {
      ASSERT_SHOWS(25, 1, "How many questions would you like the computer to pick?");
      Count(c);
    }
    ASSERT_SHOWS(25, 1, "You can start taking the exam by selecting -------------->> (F1 Help Menu)");
    s().FunctionKey(1);
    ASSERT_SHOWS(11, 29, "│ Start exam          │");
    s().Send("s");
  }

  // Answers the questions of an exam of plan.size() positions in order, each left with
  // Enter: 'R' the right letter, 'W' a wrong one, '-' none; then "End exam". Returns the
  // questions as shown, position p at [p - 1].
  std::vector<Shown> AnswerInOrder(const std::string& plan) {
    std::vector<Shown> shown;
    const int count = static_cast<int>(plan.size());
    for (int p = 1; p <= count; ++p) {
      shown.push_back(WaitForQuestion(p, count));
      const Shown& q = shown.back();
      s().Send(plan[p - 1] == 'R' ? std::string{q.right, '\r'} : plan[p - 1] == 'W' ? std::string{q.Wrong(), '\r'} : "\r");
    }
    RunnerMenu('e');
    return shown;
  }

  // The runner's help menu, then one of its items by its letter.
  void RunnerMenu(char item) {
    s().FunctionKey(1);
    ASSERT_SHOWS(14, 22, "│ End exam & compile results         │");
    s().Send(std::string(1, item));
  }

  // The exam review's help menu, then one of its items by its letter.
  void ReviewMenu(char item) {
    s().FunctionKey(1);
    ASSERT_SHOWS(13, 29, "│ Return to main menu │");
    s().Send(std::string(1, item));
  }

  // Waits for the end of the program, after Exit in the main menu.
  void Exit() {
    s().Send("e");
    EXPECT_EQ(s().WaitExit(kWaitMs), 0);
    EXPECT_NE(s().Screen().find("Thank-you for using Z.E.P.H."), std::string::npos) << s().Screen();
  }

  // The records of "Missed.000" as (number, times missed), read once examprep has ended.
  std::map<int, int> MissedRecords() {
    std::map<int, int> records;
    testbank::OpenFiles();
    for (bool found = missed::GetMissedAtOrAfter(1); found; found = missed::GetNextMissed(missed::CurrentMissed.Number)) {
      records[missed::CurrentMissed.Number] = missed::CurrentMissed.TimesMissed;
    }
    testbank::CloseFiles();
    return records;
  }

  // A clock that stands still where the test sets it: libfaketime reads the time from
  // this file at every reading of the clock.
  std::vector<std::string> SteppedClock() {
    return FakeClockEnvironment({"FAKETIME_TIMESTAMP_FILE=" + ClockFile(), "FAKETIME_NO_CACHE=1"});
  }
  void SetClock(const std::string& dateAndTime) {
    const std::string next = ClockFile() + ".new";
    std::ofstream(next) << dateAndTime << "\n";
    std::filesystem::rename(next, ClockFile());  // whole, never half written
  }
  std::string ClockFile() const { return dir + "/clock"; }

  std::string ScoresFile() const { return dir + "/" + scores::kFileName; }

  std::string dir;
  std::string lpt1;
  std::unique_ptr<e2e::Session> session;
};

// One row of the results form's table, as its 60 columns.
std::string TableRow(const std::string& label, int questions, int right) {
  char row[80];
  std::snprintf(row, sizeof row, "|  %-24s%3d%11s%3d%7s%6.2f  |", label.c_str(), questions, "", right, "",
                100.0 * right / questions);
  return row;
}
std::string EmptyTableRow(const std::string& label) {
  return Padded("|  " + label, 59) + "|";
}

// The results form of an exam, as its 60 columns by 20 rows.
std::vector<std::string> ResultsForm(const std::string& examNumber, const std::string& date,
                                     const std::map<int, std::pair<int, int>>& perCategory) {
  static const char* kNames[] = {"",           "Behavioral Science", "Pharmacology", "Microbiology", "Physiology",
                                 "Biochemistry", "Pathology",        "Anatomy",      "FMGEMS TEST"};
  const std::string rule = "|" + std::string(58, '=') + "|";
  const std::string frame = "|" + std::string(58, ' ') + "|";
  int questions = 0, right = 0;
  for (const auto& [category, counts] : perCategory) {
    questions += counts.first;
    right += counts.second;
  }
  char numberRow[80];
  std::snprintf(numberRow, sizeof numberRow, " Exam# %4s%35sDate %s", examNumber.c_str(), "", date.c_str());
  std::vector<std::string> rows = {
      "              |============================|",
      "              | Basic Science Exam Results |",
      "              |============================|",
      "",
      numberRow,
      rule,
      "|  Category            # Questions   # Correct  % Correct  |",
      "|  ------------------  -----------   ---------  ---------  |",
      frame,
      TableRow("Cumulative Score", questions, right),
      frame,
  };
  for (int k = 1; k <= 8; ++k) {
    const auto it = perCategory.find(k);
    rows.push_back(it == perCategory.end() ? EmptyTableRow(kNames[k])
                                           : TableRow(kNames[k], it->second.first, it->second.second));
  }
  rows.push_back(rule);
  for (std::string& row : rows) row = Padded(row, 60);
  return rows;
}

// The only record of a score file of one.
scores::ScoreRecord OnlyScoreRecord(const std::string& bytes) {
  scores::ScoreRecord record{};
  EXPECT_EQ(bytes.size(), sizeof record);
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

// The 6-byte reals for "no value" and for 50.
constexpr scores::Real6 kBlankReal = {0xFB, 0xBB, 0x1A, 0xC2, 0xBD, 0x70};
constexpr scores::Real6 kFifty = {0x86, 0x00, 0x00, 0x00, 0x00, 0x48};

TEST_F(ExamE2eTest, AnUntimedBankExamFromTheMenuToTheReview) {
  testbank::WriteBank({1, 2, 3, 4, 5, 501, 502});
  Start();

  // Setup: the pools as the bank holds them, then 3 Behavioral Science questions and 1
  // Pharmacology question.
  s().Send("b");
  ASSERT_SHOWS(3, 25, "│    Basic Science Exam     │");
  ASSERT_SHOWS(19, 17, "Total Pool Questions      7");
  EXPECT_EQ(s().Text(11, 17, 27), "Behavioral Science        5");
  EXPECT_EQ(s().Text(12, 17, 27), "Pharmacology              2");
  EXPECT_EQ(s().Text(13, 17, 27), "Microbiology               ");
  SetUpExam(false, 4, {3, 1});

  // Position 1: the right letter, sure (Enter).
  std::vector<Shown> shown(5);
  shown[1] = WaitForQuestion(1, 4);
  EXPECT_EQ(shown[1].title, "Basic Science Exam");
  EXPECT_EQ(s().Attr(1, 4), 0x0B);
  EXPECT_EQ(s().Attr(1, 33), 0x0C);
  EXPECT_EQ(TrimmedRight(s().Row(2)), std::string(79, '='));
  EXPECT_EQ(TrimmedRight(s().Row(24)), "Answer & <Enter> --> Sure Answer    Answer & <Space Bar> --> Guessed Answer");
  EXPECT_EQ(TrimmedRight(s().Row(25)), "PgUp --> Previous Question   PgDn --> Next Question   F1 --> Help Menu");
  EXPECT_EQ(s().Text(1, 60, 10), std::string(10, ' '));  // no clock in an untimed exam
  s().Send(std::string(1, shown[1].right));
  EXPECT_SHOWS(16, 33, std::string(1, shown[1].right));
  s().Send("\r");

  // Position 2: a wrong letter, guessed (Space).
  shown[2] = WaitForQuestion(2, 4);
  s().Send(std::string(1, shown[2].Wrong()) + " ");

  // Position 3 is left unanswered: PgDn goes on to position 4.
  shown[3] = WaitForQuestion(3, 4);
  s().Key(VTERM_KEY_PAGEDOWN);

  // Position 4: the right letter, guessed; the last position stays on the screen.
  shown[4] = WaitForQuestion(4, 4);
  s().Send(std::string(1, shown[4].right) + " ");
  // Back with PgUp: position 3 has no answer, position 2 keeps its letter.
  s().Key(VTERM_KEY_PAGEUP);
  WaitForQuestion(3, 4);
  EXPECT_EQ(s().Text(16, 33, 1), " ");
  s().Key(VTERM_KEY_PAGEUP);
  EXPECT_EQ(WaitForQuestion(2, 4).number, shown[2].number);
  EXPECT_EQ(s().Text(16, 33, 1), std::string(1, shown[2].Wrong()));
  s().Key(VTERM_KEY_PAGEDOWN);
  s().Key(VTERM_KEY_PAGEDOWN);
  EXPECT_EQ(WaitForQuestion(4, 4).number, shown[4].number);
  EXPECT_EQ(s().Text(16, 33, 1), std::string(1, shown[4].right));
  {
    std::vector<int> numbers = {shown[1].number, shown[2].number, shown[3].number, shown[4].number};
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(std::count_if(numbers.begin(), numbers.end(), [](int n) { return CategoryOf(n) == 1; }), 3);
    ASSERT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "a question came twice";
  }
  RunnerMenu('e');

  // The date of the faked clock, kept; saved as exam 1.
  ASSERT_SHOWS(12, 9, "Current Date is 03/15/24. Do you want to change the date (Y/N)?");
  s().Send("n");
  ASSERT_SHOWS(12, 12, "Do you want to save the results of the exam on disk (Y/N)?");
  s().Send("y");

  // The results form: 2 of 4 right, per category as the shuffle put them.
  ASSERT_SHOWS(25, 22, "Do you want to print the results (Y/N)?");
  s().Settle();
  std::map<int, std::pair<int, int>> perCategory;
  for (int p = 1; p <= 4; ++p) {
    auto& [questions, right] = perCategory[CategoryOf(shown[p].number)];
    ++questions;
    right += p == 1 || p == 4;
  }
  const std::vector<std::string> form = ResultsForm("1", "03/15/24", perCategory);
  for (int row = 0; row < 20; ++row) EXPECT_EQ(s().Text(2 + row, 11, 60), form[row]) << "form row " << row + 1;
  EXPECT_EQ(TrimmedRight(s().Row(22)), std::string(11, ' ') + "Your doing great for your 1st day in the 2nd year !!!");
  EXPECT_EQ(s().Attr(22, 12), 0x0E);
  EXPECT_EQ(s().Attr(3, 27), 0x0C);   // the title
  EXPECT_EQ(s().Attr(13, 14), 0x0B);  // a category name
  EXPECT_EQ(s().Attr(11, 62), 0x0C);  // the overall percentage

  // Printed on the LPT1 file: one empty line, the 20 rows from column 11, a form feed.
  s().Send("y");
  ASSERT_SHOWS(25, 23, "Press any key to review your exam.");
  {
    std::string expected = "\r\n";
    for (const std::string& row : form) expected += std::string(10, ' ') + row + "\r\n";
    expected += '\f';
    EXPECT_EQ(FileBytes(lpt1), expected);
  }

  // The score record: the date, the counts and percentages of the two categories, the
  // blank markers for the other six, the totals.
  {
    const std::string bytes = FileBytes(ScoresFile());
    ASSERT_EQ(bytes.size(), 97u);
    const scores::ScoreRecord score = OnlyScoreRecord(bytes);
    EXPECT_EQ(+score.Date.length, 6);
    EXPECT_EQ(score.Date.text(), "031524");
    for (int k = 1; k <= 8; ++k) {
      SCOPED_TRACE("category " + std::to_string(k));
      const int questions = score.QuestionsPerCategory[k - 1], right = score.CorrectPerCategory[k - 1];
      const auto it = perCategory.find(k);
      if (it == perCategory.end()) {
        EXPECT_EQ(questions, 32767);
        EXPECT_EQ(right, 32767);
        EXPECT_EQ(score.PercentPerCategory[k - 1], kBlankReal);
      } else {
        EXPECT_EQ(questions, it->second.first);
        EXPECT_EQ(right, it->second.second);
        EXPECT_NEAR(scores::FromReal6(score.PercentPerCategory[k - 1]), 100.0 * it->second.second / it->second.first,
                    1e-9);
      }
    }
    EXPECT_EQ(+score.QuestionCount, 4);
    EXPECT_EQ(+score.CorrectCount, 2);
    EXPECT_EQ(score.Percent, kFifty);
  }

  // The review: the wrong answer, the unanswered question, then the two guesses in the
  // order they were made, each with the choices as the student saw them.
  struct Expected {
    int position;
    std::string answer;
    int timesMissed;
  };
  const Expected kReview[] = {
      {2, std::string("You Answered ") + shown[2].Wrong(), 1},
      {3, "(Did Not Answer)", 1},
      {2, std::string("You Guessed  ") + shown[2].Wrong(), 1},
      {4, std::string("You Guessed  ") + shown[4].right, 0},
  };
  s().Send(" ");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("review position " + std::to_string(i + 1));
    const Expected& e = kReview[i];
    const Shown& q = shown[e.position];
    char header[40];
    std::snprintf(header, sizeof header, "Questions %3d Of 4", i + 1);
    ASSERT_SHOWS(1, 11, header);
    ASSERT_SHOWS(16, 1, std::string(" Correct Answer is ") + q.right + " " + e.answer);
    s().Settle();
    EXPECT_EQ(s().Text(1, 2, 6), "Review");
    EXPECT_EQ(s().Text(1, 31, 18), "Basic Science Exam");
    EXPECT_EQ(TrimmedRight(s().Text(1, 53, 11)), "Ref# " + std::to_string(q.number));
    EXPECT_EQ(s().Text(1, 64, 16), "Missed " + std::to_string(e.timesMissed) + " time(s)");
    EXPECT_EQ(TrimmedRight(s().Row(3)), "Question " + std::to_string(q.number));
    for (int c = 0; c < 5; ++c) EXPECT_EQ(TrimmedRight(s().Row(10 + c)), q.choices[c]);
    EXPECT_EQ(s().Attr(16, 20), 0x0E);
    EXPECT_EQ(s().Attr(16, 22), 0x0C);
    EXPECT_EQ(TrimmedRight(s().Row(24)), "PgUp --> Previous question  PgDn --> Next Question   Space Bar --> Explanation");
    if (i == 0) {
      s().Key(VTERM_KEY_PAGEUP);  // nothing before the first
      s().Send("\x1b");           // Esc does nothing either
      s().Settle(300);
      EXPECT_EQ(s().Text(1, 11, 18), header);
    }
    if (i == 1) {
      // The explanation box over rows 16 to 25, until a key.
      s().Send(" ");
      ASSERT_SHOWS(25, 27, "Press any key to continue");
      s().Settle();
      EXPECT_EQ(s().Text(17, 1, 78), Padded("│Explanation of " + std::to_string(q.number), 77) + "│");
      EXPECT_EQ(s().Text(16, 1, 78), "┌" + Repeated("─", 76) + "┐");
      EXPECT_EQ(s().Text(18, 1, 78), Padded("│more about " + std::to_string(q.number), 77) + "│");
      EXPECT_EQ(s().Text(24, 1, 78), "└" + Repeated("─", 76) + "┘");
      EXPECT_EQ(s().Text(25, 1, 78), Padded(std::string(26, ' ') + "Press any key to continue", 78));
      EXPECT_EQ(s().Attr(17, 2), 0x74);  // the explanation lines in the display-field colour
      EXPECT_EQ(s().Attr(25, 27), 0x1E);
      s().Send("x");
      ASSERT_SHOWS(16, 1, std::string(" Correct Answer is ") + q.right + " " + e.answer);
      EXPECT_SHOWS(24, 1, "PgUp --> ");
    }
    if (i < 3) s().Key(VTERM_KEY_PAGEDOWN);
  }
  // PgDn on the last position stays; "First question" goes back to the first.
  s().Key(VTERM_KEY_PAGEDOWN);
  ReviewMenu('f');
  ASSERT_SHOWS(1, 11, "Questions   1 Of 4");
  ReviewMenu('r');
  WaitForMenu();
  Exit();

  // The missed pool: exactly the wrong and the unanswered question, once each.
  EXPECT_EQ(MissedRecords(), (std::map<int, int>{{shown[2].number, 1}, {shown[3].number, 1}}));
}

// The counts of a set of questions by category, as the setup form lists them.
std::map<int, int> CountsByCategory(const std::vector<int>& numbers) {
  std::map<int, int> counts;
  for (int n : numbers) ++counts[CategoryOf(n)];
  return counts;
}

TEST_F(ExamE2eTest, AMissedExamAfterABankExamAsksNothingAndChangesNothing) {
  testbank::WriteBank({1, 2, 3, 4, 5, 501, 502, 503});
  Start();

  // A saved bank exam: one wrong, one unanswered, one right.
  s().Send("b");
  SetUpExam(false, 3, {2, 1});
  const std::vector<Shown> bank = AnswerInOrder("W-R");
  ASSERT_SHOWS(12, 9, "Current Date is 03/15/24.");
  s().Send("n");
  ASSERT_SHOWS(12, 12, "Do you want to save the results of the exam on disk (Y/N)?");
  s().Send("y");
  ASSERT_SHOWS(25, 22, "Do you want to print the results (Y/N)?");
  EXPECT_EQ(s().Text(6, 12, 10), "Exam#    1");
  s().Send("n");
  ASSERT_SHOWS(25, 23, "Press any key to review your exam.");
  s().Send(" ");
  ASSERT_SHOWS(1, 11, "Questions   1 Of 2");
  ReviewMenu('r');
  WaitForMenu();
  const std::string savedScores = FileBytes(ScoresFile());
  ASSERT_EQ(savedScores.size(), 97u);
  const std::vector<int> missedNumbers = {bank[0].number, bank[1].number};
  const std::map<int, int> missedCounts = CountsByCategory(missedNumbers);

  // The missed exam's setup lists the missed pool, reloaded after the save: the two
  // questions that counted against the student.
  s().Send("m");
  ASSERT_SHOWS(3, 25, "│ Missed Basic Science Exam │");
  ASSERT_SHOWS(19, 17, "Total Pool Questions      2");
  for (int k = 1; k <= 8; ++k) {
    char count[8];
    std::snprintf(count, sizeof count, "%3d", missedCounts.count(k) ? missedCounts.at(k) : 0);
    EXPECT_EQ(s().Text(10 + k, 41, 3), missedCounts.count(k) ? count : "   ") << "category " << k;
  }
  std::vector<int> perCategory;
  for (const auto& [category, count] : missedCounts) perCategory.push_back(count);
  SetUpExam(false, 2, perCategory);

  // Exactly those two, under the missed exam's title; one answered wrongly, one right.
  const std::vector<Shown> missedExam = AnswerInOrder("WR");
  EXPECT_EQ(missedExam[0].title, "Questions Missed Exam");
  {
    std::vector<int> asked = {missedExam[0].number, missedExam[1].number};
    std::vector<int> expected = missedNumbers;
    std::sort(asked.begin(), asked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
  }

  // No save question: after the date comes the form, with no exam number.
  ASSERT_SHOWS(12, 9, "Current Date is 03/15/24.");
  s().Send("n");
  ASSERT_SHOWS(25, 22, "Do you want to print the results (Y/N)?");
  s().Settle();
  std::map<int, std::pair<int, int>> results;
  for (int p = 0; p < 2; ++p) {
    auto& [questions, right] = results[CategoryOf(missedExam[p].number)];
    ++questions;
    right += p == 1;
  }
  const std::vector<std::string> form = ResultsForm("", "03/15/24", results);
  for (int row = 0; row < 20; ++row) EXPECT_EQ(s().Text(2 + row, 11, 60), form[row]) << "form row " << row + 1;
  EXPECT_EQ(s().Text(22, 12, 58), "Your doing great for your 1st day in the 2nd year !!!     ");
  s().Send("n");
  ASSERT_SHOWS(25, 23, "Press any key to review your exam.");

  // The review of the missed exam: its title, the wrong answer, its count unchanged.
  s().Send(" ");
  ASSERT_SHOWS(16, 1, std::string(" Correct Answer is ") + missedExam[0].right + " You Answered " + missedExam[0].Wrong());
  s().Settle();
  EXPECT_EQ(s().Text(1, 11, 18), "Questions   1 Of 1");
  EXPECT_EQ(s().Text(1, 31, 21), "Questions Missed Exam");
  EXPECT_EQ(s().Text(1, 64, 16), "Missed 1 time(s)");
  ReviewMenu('r');
  WaitForMenu();
  Exit();

  EXPECT_EQ(FileBytes(ScoresFile()), savedScores);
  EXPECT_EQ(MissedRecords(), (std::map<int, int>{{missedNumbers[0], 1}, {missedNumbers[1], 1}}));
  EXPECT_EQ(FileBytes(lpt1), "");  // nothing printed
}

TEST_F(ExamE2eTest, LeavingSetupWithF10OrTheRunnerWithAbortSavesNothing) {
  testbank::WriteBank({1, 2, 3});
  Start();

  // F10 asks first; N goes on editing the same field, Y leaves for the menu.
  s().Send("b");
  ASSERT_SHOWS(25, 1, "Press Space Bar then <Enter> to decide");
  s().Send("\r2\r");
  ASSERT_SHOWS(25, 1, "How many questions would you like the computer to pick?");
  s().FunctionKey(10);
  ASSERT_SHOWS(25, 1, " Abort (Y/N)? ");
  s().Send("n");
  ASSERT_SHOWS(25, 1, "How many questions would you like the computer to pick?");
  s().FunctionKey(10);
  ASSERT_SHOWS(25, 1, " Abort (Y/N)? ");
  s().Send("y");
  WaitForMenu();

  // "Abort exam" in the runner's help menu, with an answer given: straight back to the
  // menu, without the date question or results.
  s().Send("b");
  SetUpExam(false, 2, {2});
  const Shown first = WaitForQuestion(1, 2);
  s().Send(std::string{first.Wrong(), '\r'});
  WaitForQuestion(2, 2);
  RunnerMenu('a');
  WaitForMenu();
  EXPECT_EQ(s().Screen().find("Current Date is"), std::string::npos);
  Exit();

  EXPECT_FALSE(std::filesystem::exists(ScoresFile()));
  EXPECT_EQ(MissedRecords(), (std::map<int, int>{}));
}

TEST_F(ExamE2eTest, ATimedExamCountsDownAcrossMidnightWarnsAndEndsWhenTheTimeIsUp) {
  testbank::WriteBank(testbank::Numbers(1, 40));
  SetClock("2024-03-15 23:59:00");
  Start(SteppedClock());
  s().Send("b");
  SetUpExam(true, 40, {40});

  // 40 questions have 30 minutes, and the 30-minute warning stands at once.
  const Shown first = WaitForQuestion(1, 40);
  EXPECT_SHOWS(1, 60, "Time left:  0:30: 0");
  EXPECT_SHOWS(18, 29, " 30 minutes left !!! ");
  EXPECT_EQ(s().Attr(1, 60), 0x0C);
  EXPECT_EQ(s().Attr(1, 71), 0x0E);
  EXPECT_EQ(s().Attr(18, 29), 0xCE);  // yellow on red, blinking
  EXPECT_EQ(s().Attr(18, 49), 0xCE);
  // 31 seconds later it is gone.
  SetClock("2024-03-15 23:59:31");
  EXPECT_SHOWS(1, 71, " 0:29:29");
  EXPECT_TRUE(s().WaitFor([&] { return s().Row(18) == Padded(""); }, kWaitMs)) << s().Screen();

  // Midnight moves the end back by a day and a second: the student loses one second.
  SetClock("2024-03-16 00:00:00");
  EXPECT_SHOWS(1, 71, " 0:28:59");
  SetClock("2024-03-16 00:19:00");
  EXPECT_SHOWS(1, 71, " 0: 9:59");
  EXPECT_SHOWS(18, 29, " 10 minutes left !!! ");
  EXPECT_EQ(s().Attr(18, 29), 0xCE);

  // Time runs out while a letter is typed but not confirmed: it stays the answer.
  s().Send(std::string(1, first.right));
  EXPECT_SHOWS(16, 33, std::string(1, first.right));
  SetClock("2024-03-16 00:28:59");
  ASSERT_SHOWS(18, 14, " Sorry !!! Time is up !!!  Pres any key to continue ");
  EXPECT_EQ(s().Text(1, 71, 8), " 0: 0: 0");
  EXPECT_EQ(s().Attr(18, 14), 0xCE);
  EXPECT_EQ(s().Attr(18, 65), 0xCE);

  // One key goes on; a second one typed with it is dropped, so it does not answer the
  // date question, which shows the new day.
  s().Send("xy");
  ASSERT_SHOWS(12, 9, "Current Date is 03/16/24. Do you want to change the date (Y/N)?");
  s().Settle(500);
  EXPECT_EQ(s().Screen().find("Enter new date"), std::string::npos) << s().Screen();
  s().Send("n");
  ASSERT_SHOWS(12, 12, "Do you want to save the results of the exam on disk (Y/N)?");
  s().Send("y");
  ASSERT_SHOWS(25, 22, "Do you want to print the results (Y/N)?");
  s().Settle();
  const std::vector<std::string> form = ResultsForm("1", "03/16/24", {{1, {40, 1}}});
  for (int row = 0; row < 20; ++row) EXPECT_EQ(s().Text(2 + row, 11, 60), form[row]) << "form row " << row + 1;
  EXPECT_EQ(s().Text(22, 12, 34), "You didn't even make the scale !!!");
  s().Send("n");
  ASSERT_SHOWS(25, 23, "Press any key to review your exam.");
  s().Send(" ");
  ASSERT_SHOWS(1, 11, "Questions   1 Of 39");
  ReviewMenu('r');
  WaitForMenu();
  Exit();

  const std::string bytes = FileBytes(ScoresFile());
  ASSERT_EQ(bytes.size(), 97u);
  const scores::ScoreRecord score = OnlyScoreRecord(bytes);
  EXPECT_EQ(score.Date.text(), "031624");
  EXPECT_EQ(+score.QuestionsPerCategory[0], 40);
  EXPECT_EQ(+score.CorrectPerCategory[0], 1);
  EXPECT_NEAR(scores::FromReal6(score.PercentPerCategory[0]), 2.5, 1e-9);
  EXPECT_EQ(+score.QuestionCount, 40);
  EXPECT_EQ(+score.CorrectCount, 1);
  EXPECT_EQ(MissedRecords().size(), 39u);
}

// The answer history a saved timed exam leaves, as examstats reads it: per position the
// question, the stored choice given (none for a blank), right or not, and sure unless
// the answer standing was last confirmed with the Space bar; the time used and allowed.
TEST_F(ExamE2eTest, ASavedTimedExamWritesItsAnswersToTheHistory) {
  testbank::WriteBank(testbank::Numbers(1, 10));
  SetClock("2024-03-15 10:00:00");
  Start(SteppedClock());
  s().Send("b");
  SetUpExam(true, 4, {4});

  std::vector<Shown> shown(5);
  shown[1] = WaitForQuestion(1, 4);
  s().Send(std::string{shown[1].right, '\r'});    // right, sure
  shown[2] = WaitForQuestion(2, 4);
  s().Send(std::string{shown[2].Wrong(), ' '});    // wrong, guessed ...
  shown[3] = WaitForQuestion(3, 4);
  s().Key(VTERM_KEY_PAGEDOWN);                     // none
  shown[4] = WaitForQuestion(4, 4);
  s().Send(std::string{shown[4].right, ' '});      // right, guessed
  s().Key(VTERM_KEY_PAGEUP);
  WaitForQuestion(3, 4);
  s().Key(VTERM_KEY_PAGEUP);
  WaitForQuestion(2, 4);
  s().Send(std::string{shown[2].Wrong(), '\r'});  // ... and then confirmed sure
  WaitForQuestion(3, 4);
  // 70 of the 180 seconds used.
  SetClock("2024-03-15 10:01:10");
  EXPECT_SHOWS(1, 71, " 0: 1:50");
  RunnerMenu('e');
  ASSERT_SHOWS(12, 9, "Current Date is 03/15/24.");
  s().Send("n");
  ASSERT_SHOWS(12, 12, "Do you want to save the results of the exam on disk (Y/N)?");
  s().Send("y");
  ASSERT_SHOWS(25, 22, "Do you want to print the results (Y/N)?");
  s().Send("n");
  ASSERT_SHOWS(25, 23, "Press any key to review your exam.");
  s().Send(" ");
  ReviewMenu('r');
  WaitForMenu();
  Exit();

  std::vector<history::Exam> exams;
  ASSERT_TRUE(history::ReadAll(dir, &exams).ok());
  ASSERT_EQ(exams.size(), 1u);
  const history::Exam& h = exams[0];
  EXPECT_EQ(h.examNumber, 1);
  EXPECT_EQ(std::string(h.date, 6), "031524");
  EXPECT_FALSE(h.missedExam);
  EXPECT_TRUE(h.timed);
  EXPECT_EQ(h.secondsAllowed, 180);
  EXPECT_EQ(h.secondsUsed, 70);
  // The stored choice shown under a letter: its row reads "L) Choice k of n".
  const auto storedChoice = [](const Shown& q, char letter) {
    int k = 0;
    std::sscanf(q.choices[size_t(letter - 'A')].c_str(), "%*c) Choice %d", &k);
    return k - 1;
  };
  const struct {
    char letter;  // ' ' for none
    bool right, sure;
  } kExpected[] = {{shown[1].right, true, true}, {shown[2].Wrong(), false, true}, {' ', false, false},
                   {shown[4].right, true, false}};
  ASSERT_EQ(h.answers.size(), 4u);
  for (int p = 1; p <= 4; ++p) {
    SCOPED_TRACE("position " + std::to_string(p));
    const history::Answer& a = h.answers[size_t(p - 1)];
    const auto& e = kExpected[p - 1];
    EXPECT_EQ(a.number, shown[p].number);
    EXPECT_EQ(a.category, 1);
    EXPECT_EQ(a.choice, e.letter == ' ' ? -1 : storedChoice(shown[p], e.letter));
    EXPECT_EQ(a.right, e.right);
    EXPECT_EQ(a.sure, e.sure);
  }
  EXPECT_EQ(std::filesystem::status(dir + "/" + history::kFileName).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
