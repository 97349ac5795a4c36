// examprep in a real terminal on the roads that only read: the study review of the bank
// (R) and of the missed questions (V) with a question printed, the score reports (P)
// with a report printed, and a data directory set up with the sample bank as ./run does.
// Each test has its own record manager and data directory; LPT1 is a file there.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "recmgr/testing.h"
#include "storage/scores.h"
#include "platform/screentext_testing.h"
#include "storage/testbank.h"
#include "tests/e2e/session.h"

namespace {

using screentext::Trimmed;

namespace fs = std::filesystem;

// Parallel builds may load the machine: every wait is long, and each is for a text.
constexpr int kWaitMs = 30000;

constexpr std::string_view kNoMoreQuestions = "No More Questions !!! Press any key to continue";

// The words of a text, split at blanks and at the form frame's "|".
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '|') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Today as the program shows it, MM/DD/YY.
std::string TodayShown() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%y", &local);
  return text;
}

// Waits until condition holds and the screen has settled with it still holding: a
// screen arrives from the terminal in pieces, and a condition on one row can hold
// before the rest of the screen has come.
bool Await(e2e::Session& s, const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
  for (int tries = 0; tries < 10; ++tries) {
    if (!s.WaitFor(condition, timeoutMs)) return false;
    s.Settle();
    if (condition()) return true;
  }
  return false;
}

bool AwaitText(e2e::Session& s, std::string_view text) {
  return Await(s, [&] { return s.Screen().find(text) != std::string::npos; });
}

// The highlighted item of the main menu (its row inside the box is yellow on black).
int HighlightedItem(e2e::Session& s) {
  for (int row = 11; row <= 16; ++row) {
    if (s.Attr(row, 28) == 0x0E && s.Attr(row, 52) == 0x0E) return row - 10;
  }
  return 0;
}

// --- The study review -----------------------------------------------------------------------

// The review form shows this question of this section, with no pop-up or explanation box
// over its lower rows.
bool ShowsQuestion(e2e::Session& s, int number, std::string_view section) {
  const std::string n = std::to_string(number);
  return Await(s, [&] {
    return Trimmed(s.Text(1, 8, 5)) == n && Trimmed(s.Text(1, 27, 35)) == section &&
           Trimmed(s.Text(3, 3, 76)) == "Question " + n && s.Text(23, 1, 8) == "PgUp -->" &&
           Trimmed(s.Text(17, 1, 80)).empty();
  });
}

bool ShowsSectionMenu(e2e::Session& s) {
  return Await(s,
               [&] { return s.Text(8, 30, 22) == "│ All sections       │" && Trimmed(s.Row(23)).empty(); });
}

void PgDn(e2e::Session& s) { s.Key(VTERM_KEY_PAGEDOWN); }
void PgUp(e2e::Session& s) { s.Key(VTERM_KEY_PAGEUP); }

// One press of PgDn (down) or PgUp in a review and the question it shows then. With
// pastTheEnd the press finds no question to go to: "No More Questions" stands until a
// key, and the question shown before stays.
struct PageStep {
  bool down;
  int number;
  const char* section;
  bool pastTheEnd;
};

void Page(e2e::Session& s, std::span<const PageStep> steps) {
  for (const PageStep& step : steps) {
    step.down ? PgDn(s) : PgUp(s);
    if (step.pastTheEnd) {
      ASSERT_TRUE(AwaitText(s, kNoMoreQuestions)) << step.number << "\n" << s.Screen();
      s.Send(" ");
    }
    ASSERT_TRUE(ShowsQuestion(s, step.number, step.section)) << step.number << "\n" << s.Screen();
  }
}

// The page PrintQuestion gives for testbank::MakeQuestion(number): CR LF line ends, six
// text lines, four empty lines before the explanation, seven explanation lines, and the
// form feed on a line of its own.
std::string PrintedQuestion(int number) {
  const std::string n = std::to_string(number);
  const char correct = static_cast<char>('A' + number % 5);
  std::string page;
  const auto line = [&page](const std::string& text) { page += text + "\r\n"; };
  line("Ref# " + n);
  line(std::string(76, '='));
  line("Question " + n);
  line("second line of " + n);
  for (int i = 0; i < 4; ++i) line("");
  line("");
  for (char letter = 'A'; letter <= 'E'; ++letter) {
    line(std::string(1, letter) + ")Choice " + std::to_string(letter - 'A' + 1) + " of " + n);
  }
  line(std::string(76, '='));
  line(std::string("Correct answer is ") + correct);
  for (int i = 0; i < 4; ++i) line("");
  line("Explanation");
  line(std::string(76, '-'));
  line("Explanation of " + n);
  line("more about " + n);
  for (int i = 0; i < 5; ++i) line("");
  line("\f");
  return page;
}

// --- The score reports ------------------------------------------------------------------------

// One category of a saved exam: its number (1 to 8), questions and right answers.
struct Category {
  int number;
  int16_t questions;
  int16_t correct;
};

// A saved exam of these categories; every other one was not in it (blank counts and
// percentage). The totals are the sums, the percentages the ratios.
scores::ScoreRecord Exam(const char* date, const std::vector<Category>& categories) {
  constexpr int16_t kBlank = 32767;
  constexpr double kBlankReal = 1.0E37;
  scores::ScoreRecord r{};
  r.Date.assign(date);
  for (int k = 0; k < 8; ++k) {
    r.QuestionsPerCategory[k] = r.CorrectPerCategory[k] = kBlank;
    r.PercentPerCategory[k] = scores::ToReal6(kBlankReal);
  }
  for (const Category& c : categories) {
    r.QuestionsPerCategory[c.number - 1] = c.questions;
    r.CorrectPerCategory[c.number - 1] = c.correct;
    r.PercentPerCategory[c.number - 1] = scores::ToReal6(c.correct * 100.0 / c.questions);
    r.QuestionCount = static_cast<int16_t>(r.QuestionCount + c.questions);
    r.CorrectCount = static_cast<int16_t>(r.CorrectCount + c.correct);
  }
  r.Percent = scores::ToReal6(r.CorrectCount * 100.0 / r.QuestionCount);
  return r;
}

void WriteScores(const fs::path& file, const std::vector<scores::ScoreRecord>& records) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const scores::ScoreRecord& r : records) out.write(reinterpret_cast<const char*>(&r), sizeof r);
}

bool ShowsReportsMenu(e2e::Session& s) {
  return Await(s, [&] { return s.Text(13, 34, 13) == "│ All Exams │" && Trimmed(s.Row(17)).empty(); });
}

bool AsksToPrint(e2e::Session& s) {
  return Await(s, [&] { return s.Text(25, 22, 39) == "Do you want to print the results (Y/N)?"; });
}

// The results form at screen row 2, column 11: the exam number and date on row 6, the
// cumulative row 11 and the categories on rows 13 to 20, each as questions, right
// answers and percentage.
struct ResultsRow {
  int row;
  std::string questions, correct, percent;
};
void ExpectResultsRows(e2e::Session& s, const std::vector<ResultsRow>& rows) {
  for (const ResultsRow& r : rows) {
    EXPECT_EQ(s.Text(r.row, 38, 3), r.questions) << "row " << r.row;
    EXPECT_EQ(s.Text(r.row, 52, 3), r.correct) << "row " << r.row;
    EXPECT_EQ(s.Text(r.row, 62, 6), r.percent) << "row " << r.row;
  }
}

// --- The fixture -------------------------------------------------------------------------------

class ReviewRoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testbank::Start().ok());
    dir = recmgrtest::Directory();
    printer = dir + "/lpt1.prn";
  }
  void TearDown() override { testbank::Stop(); }

  // examprep in the data directory, LPT1 the file lpt1, past the welcome screen to the
  // main menu.
  void OpenMainMenu(std::unique_ptr<e2e::Session>& s, const std::string& lpt1) {
    s = std::make_unique<e2e::Session>(e2e::Session::Options{
        .program = e2e::Binary("examprep"), .cwd = dir, .env = {"EXAMPREP_LPT1=" + lpt1}});
    ASSERT_TRUE(AwaitText(*s, "Press any key to continue")) << s->Screen();
    s->Send(" ");
    ASSERT_TRUE(Await(*s, [&] { return HighlightedItem(*s) == 1; })) << s->Screen();
  }

  // Back from a road to the main menu on its item, then Exit.
  void ExpectMenuThenExit(e2e::Session& s, int item) {
    ASSERT_TRUE(Await(s, [&] { return HighlightedItem(s) == item; })) << s.Screen();
    s.Key(VTERM_KEY_ESCAPE);
    EXPECT_EQ(s.WaitExit(kWaitMs), 0);
  }

  std::string dir;
  std::string printer;
};

TEST_F(ReviewRoadsTest, BankReviewPagesExplainsPrintsAndCrossesSections) {
  testbank::WriteBank({1, 2, 3, 501, 502, 1002});
  std::unique_ptr<e2e::Session> session;
  ASSERT_NO_FATAL_FAILURE(OpenMainMenu(session, printer));
  e2e::Session& s = *session;

  s.Send("r");
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();
  EXPECT_EQ(s.Text(7, 30, 22), "┌────────────────────┐");
  EXPECT_EQ(s.Text(17, 30, 22), "│ Exit               │");
  EXPECT_EQ(s.Attr(9, 32), 0x0C);  // the hot letter B
  EXPECT_EQ(s.Attr(9, 33), 0x1E);

  // One section: its questions in number order, "No More Questions" past either end.
  s.Send("b");
  ASSERT_TRUE(ShowsQuestion(s, 1, "Behavioral Science")) << s.Screen();
  EXPECT_EQ(s.Text(1, 1, 26), "  Ref#     1  Section --> ");
  EXPECT_EQ(s.Text(1, 62, 19), std::string(19, ' '));  // no times missed for the bank
  EXPECT_EQ(Trimmed(s.Text(4, 3, 76)), "second line of 1");
  EXPECT_EQ(s.Text(10, 1, 17), " A) Choice 1 of 1");
  EXPECT_EQ(s.Text(14, 1, 17), " E) Choice 5 of 1");
  EXPECT_EQ(s.Text(15, 1, 28), " Correct Answer is --> B <--");
  EXPECT_EQ(s.Attr(11, 5), 0x0E);  // the right choice, B, yellow on black
  EXPECT_EQ(s.Attr(10, 5), 0x74);
  EXPECT_EQ(s.Attr(12, 5), 0x74);
  EXPECT_EQ(s.Text(23, 1, 26), "PgUp --> Previous question");
  EXPECT_EQ(s.Text(24, 1, 27), "<Enter>  --> Print question");

  s.Send("iq");  // only PgUp and PgDn page
  const PageStep kToTheLast[] = {
      {true, 2, "Behavioral Science", false},
      {true, 3, "Behavioral Science", false},
      {true, 3, "Behavioral Science", true},
  };
  ASSERT_NO_FATAL_FAILURE(Page(s, kToTheLast));

  // The explanation over the lower rows until a key.
  s.Send(" ");
  ASSERT_TRUE(Await(s, [&] { return s.Text(17, 2, 16) == "Explanation of 3"; })) << s.Screen();
  EXPECT_EQ(s.Text(18, 2, 12), "more about 3");
  EXPECT_EQ(s.Text(25, 27, 25), "Press any key to continue");
  s.Send("x");
  ASSERT_TRUE(ShowsQuestion(s, 3, "Behavioral Science")) << s.Screen();

  // Enter prints the question shown.
  s.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(Await(s, [&] { return ReadFile(printer).find('\f') != std::string::npos; }))
      << ReadFile(printer);
  ASSERT_TRUE(ShowsQuestion(s, 3, "Behavioral Science")) << s.Screen();
  EXPECT_EQ(ReadFile(printer), PrintedQuestion(3));

  const PageStep kToTheFirst[] = {
      {false, 2, "Behavioral Science", false},
      {false, 1, "Behavioral Science", false},
      {false, 1, "Behavioral Science", true},
  };
  ASSERT_NO_FATAL_FAILURE(Page(s, kToTheFirst));

  // All sections: PgDn past a section's last question opens the next section, PgUp on
  // its first goes back to the last question of the one before.
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();
  s.Send("a");
  ASSERT_TRUE(ShowsQuestion(s, 1, "Behavioral Science")) << s.Screen();
  const PageStep kSteps[] = {
      {true, 2, "Behavioral Science", false},   {true, 3, "Behavioral Science", false},
      {true, 501, "Pharmacology", false},       {true, 502, "Pharmacology", false},
      {true, 1002, "Microbiology", false},      {false, 502, "Pharmacology", false},
      {false, 501, "Pharmacology", false},      {false, 3, "Behavioral Science", false},
      {true, 501, "Pharmacology", false},
  };
  ASSERT_NO_FATAL_FAILURE(Page(s, kSteps));

  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();
  s.Send("e");
  ExpectMenuThenExit(s, 1);
  EXPECT_EQ(ReadFile(printer), PrintedQuestion(3));  // nothing else went to the printer
}

TEST_F(ReviewRoadsTest, MissedReviewShowsTimesMissedAndCrossesSections) {
  testbank::WriteBank({1, 2, 1002, 1003, 1005, 2004, 2010});
  // Missed questions in Microbiology and Biochemistry only.
  testbank::WriteMissed({{1002, 2}, {1005, 1}, {2004, 3}});
  std::unique_ptr<e2e::Session> session;
  ASSERT_NO_FATAL_FAILURE(OpenMainMenu(session, printer));
  e2e::Session& s = *session;

  s.Send("v");
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();
  s.Send("b");
  ASSERT_TRUE(AwaitText(s, "No Questions in this section  !! Press any key to continue")) << s.Screen();
  s.Send(" ");
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();

  s.Send("a");
  ASSERT_TRUE(ShowsQuestion(s, 1002, "Microbiology")) << s.Screen();
  EXPECT_EQ(s.Text(1, 62, 19), "   2 time(s) missed");
  const struct {
    bool down;
    int number;
    const char* section;
    const char* times;
  } kSteps[] = {
      {true, 1005, "Microbiology", "  1"},
      {true, 2004, "Biochemistry", "  3"},
      {false, 1005, "Microbiology", "  1"},
      {false, 1002, "Microbiology", "  2"},
  };
  for (const auto& step : kSteps) {
    step.down ? PgDn(s) : PgUp(s);
    ASSERT_TRUE(ShowsQuestion(s, step.number, step.section)) << step.number << "\n" << s.Screen();
    EXPECT_EQ(s.Text(1, 63, 3), step.times) << step.number;
  }
  // Before the first missed question of all: the pop-up, and the review stays.
  PgUp(s);
  ASSERT_TRUE(AwaitText(s, kNoMoreQuestions)) << s.Screen();
  s.Send(" ");
  ASSERT_TRUE(ShowsQuestion(s, 1002, "Microbiology")) << s.Screen();
  // After the last one: Biochemistry is the last section with missed questions.
  PgDn(s);
  PgDn(s);
  ASSERT_TRUE(ShowsQuestion(s, 2004, "Biochemistry")) << s.Screen();
  PgDn(s);
  ASSERT_TRUE(AwaitText(s, kNoMoreQuestions)) << s.Screen();
  s.Send(" ");
  ASSERT_TRUE(ShowsQuestion(s, 2004, "Biochemistry")) << s.Screen();

  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();
  s.Key(VTERM_KEY_ESCAPE);  // Esc in the section menu is Exit
  ExpectMenuThenExit(s, 3);
}

TEST_F(ReviewRoadsTest, MissedReviewOfAnEmptyFile) {
  testbank::WriteBank({1, 1002});
  testbank::WriteMissed({});
  std::unique_ptr<e2e::Session> session;
  ASSERT_NO_FATAL_FAILURE(OpenMainMenu(session, printer));
  e2e::Session& s = *session;

  s.Send("v");
  ASSERT_TRUE(AwaitText(s, "No Questions in file now !!! Press any key to continue")) << s.Screen();
  EXPECT_EQ(s.Attr(23, 40), 0x4E);  // yellow on red
  s.Send(" ");
  ExpectMenuThenExit(s, 3);
}

TEST_F(ReviewRoadsTest, OneSavedExamIsShownWithoutAskingItsNumber) {
  WriteScores(dir + "/Scores.Dat", {Exam("121523", {{7, 12, 12}})});  // Anatomy only
  std::unique_ptr<e2e::Session> session;
  ASSERT_NO_FATAL_FAILURE(OpenMainMenu(session, printer));
  e2e::Session& s = *session;

  s.Send("p");
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();
  s.Send("o");
  ASSERT_TRUE(AsksToPrint(s)) << s.Screen();
  EXPECT_EQ(s.Screen().find("Which exam"), std::string::npos);
  EXPECT_EQ(s.Text(3, 25, 30), "| Basic Science Exam Results |");
  EXPECT_EQ(s.Text(6, 18, 4), "   1");
  EXPECT_EQ(s.Text(6, 62, 8), "12/15/23");
  ExpectResultsRows(s, {{11, " 12", " 12", "100.00"},
                        {13, "   ", "   ", "      "},
                        {19, " 12", " 12", "100.00"},
                        {20, "   ", "   ", "      "}});
  s.Send("n");
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();
  s.Send("e");
  ExpectMenuThenExit(s, 5);
  EXPECT_EQ(ReadFile(printer), "");
}

TEST_F(ReviewRoadsTest, ReportsOfThreeSavedExamsAndAPrintedDiagnosis) {
  // By the summed counts Behavioral Science is 32 of 40, 80.00; the mean of its stored
  // percentages would be 70.00.
  WriteScores(dir + "/Scores.Dat",
              {Exam("010224", {{1, 10, 5}, {3, 10, 10}}), Exam("020524", {{1, 30, 27}, {2, 4, 1}}),
               Exam("031124", {{2, 6, 3}, {3, 5, 0}})});
  std::unique_ptr<e2e::Session> session;
  ASSERT_NO_FATAL_FAILURE(OpenMainMenu(session, printer));
  e2e::Session& s = *session;

  s.Send("p");
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();
  s.Send("o");
  ASSERT_TRUE(Await(s, [&] { return s.Text(17, 27, 21) == "Which exam (1-3) --> "; })) << s.Screen();
  EXPECT_EQ(s.Text(25, 1, 11), "Esc to exit");
  s.Send("9\r");  // no such exam: refused, the field is edited again
  s.Send("2\r");
  ASSERT_TRUE(AsksToPrint(s)) << s.Screen();
  EXPECT_EQ(s.Text(6, 18, 4), "   2");
  EXPECT_EQ(s.Text(6, 62, 8), "02/05/24");
  ExpectResultsRows(s, {{11, " 34", " 28", " 82.35"},
                        {13, " 30", " 27", " 90.00"},
                        {14, "  4", "  1", " 25.00"},
                        {15, "   ", "   ", "      "}});
  s.Send("n");
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();

  // All exams: the sums, and the ratio of the sums per category.
  const std::string before = TodayShown();
  s.Send("a");
  ASSERT_TRUE(AwaitText(s, "Do you want to change the date (Y/N)?")) << s.Screen();
  const std::string after = TodayShown();
  EXPECT_EQ(s.Text(3, 25, 27), "| Diagnostic Exam Results |");
  std::vector<std::string> dateRow = Words(s.Row(6));
  ASSERT_EQ(dateRow.size(), 8u) << s.Row(6);
  const std::string shownDate = dateRow.back();
  EXPECT_TRUE(shownDate == before || shownDate == after) << shownDate;  // today
  dateRow.pop_back();
  EXPECT_EQ(dateRow, (std::vector<std::string>{"Overall", "view", "of", "all", "exams", "taken", "Date"}));
  const struct {
    int row;
    std::vector<std::string> words;
  } kRows[] = {
      {11, {"Cumulative", "Score", "65", "46", "70.77"}},
      {13, {"Behavioral", "Science", "40", "32", "80.00"}},
      {14, {"Pharmacology", "10", "4", "40.00"}},
      {15, {"Microbiology", "15", "10", "66.67"}},
      {16, {"Physiology", "0"}},  // in no exam: counts and percentage empty, 0 right
      {20, {"FMGEMS", "TEST", "0"}},
  };
  for (const auto& r : kRows) EXPECT_EQ(Words(s.Row(r.row)), r.words) << "row " << r.row;

  // Another date for this report, then the form again with it and the print question.
  s.Send("y");
  ASSERT_TRUE(AwaitText(s, "Enter new date --> ")) << s.Screen();
  s.Send("061524\r");
  ASSERT_TRUE(AsksToPrint(s)) << s.Screen();
  ASSERT_EQ(Words(s.Row(6)).back(), "06/15/24") << s.Screen();
  std::vector<std::string> formRows;
  for (int row = 2; row <= 21; ++row) formRows.push_back(s.Text(row, 11, 60));

  s.Send("y");
  ASSERT_TRUE(Await(s, [&] { return ReadFile(printer).find('\f') != std::string::npos; }))
      << ReadFile(printer);
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();
  // One empty line for the form's top row 2, its 20 rows indented for its left column 11,
  // CR LF line ends, the page ended by a form feed.
  std::string expected = "\r\n";
  for (const std::string& row : formRows) expected += std::string(10, ' ') + row + "\r\n";
  expected += "\f";
  EXPECT_EQ(ReadFile(printer), expected);

  s.Send("e");
  ExpectMenuThenExit(s, 5);
}

TEST_F(ReviewRoadsTest, ReportsWithoutScoreHistory) {
  std::unique_ptr<e2e::Session> session;
  ASSERT_NO_FATAL_FAILURE(OpenMainMenu(session, printer));
  e2e::Session& s = *session;
  const std::string message = "** Incorrect Data Disk **  Press any key to continue";

  s.Send("p");
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();
  // No file, then an empty one: the same message for either report.
  for (const char* report : {"o", "a", "created empty", "o", "a"}) {
    if (std::string_view(report) == "created empty") {
      std::ofstream(dir + "/Scores.Dat");
      continue;
    }
    s.Send(report);
    ASSERT_TRUE(Await(s, [&] { return s.Text(17, 15, 52) == message; })) << report << "\n" << s.Screen();
    s.Send(" ");
    ASSERT_TRUE(ShowsReportsMenu(s)) << report << "\n" << s.Screen();
  }
  EXPECT_EQ(fs::file_size(dir + "/Scores.Dat"), 0u);  // the reports never write it
  s.Key(VTERM_KEY_ESCAPE);
  ExpectMenuThenExit(s, 5);
}

TEST_F(ReviewRoadsTest, PrinterNotReady) {
  testbank::WriteBank({1});
  WriteScores(dir + "/Scores.Dat", {Exam("121523", {{1, 1, 1}})});
  const std::string nowhere = dir + "/no such directory/lpt1.prn";
  std::unique_ptr<e2e::Session> session;
  ASSERT_NO_FATAL_FAILURE(OpenMainMenu(session, nowhere));
  e2e::Session& s = *session;
  const std::string error = "** Printer Error **  Press any key to continue";

  // A question: the error on row 19, a key, and the question stays.
  s.Send("r");
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();
  s.Send("b");
  ASSERT_TRUE(ShowsQuestion(s, 1, "Behavioral Science")) << s.Screen();
  s.Key(VTERM_KEY_ENTER);
  ASSERT_TRUE(Await(s, [&] { return s.Text(19, 17, 46) == error; })) << s.Screen();
  s.Send(" ");
  ASSERT_TRUE(ShowsQuestion(s, 1, "Behavioral Science")) << s.Screen();
  EXPECT_TRUE(Trimmed(s.Row(19)).empty());
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(ShowsSectionMenu(s)) << s.Screen();
  s.Send("e");
  ASSERT_TRUE(Await(s, [&] { return HighlightedItem(s) == 1; })) << s.Screen();

  // A report: the error on row 25, a key, and the print question again.
  s.Send("p");
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();
  s.Send("o");
  ASSERT_TRUE(AsksToPrint(s)) << s.Screen();
  s.Send("y");
  ASSERT_TRUE(Await(s, [&] { return s.Text(25, 17, 46) == error; })) << s.Screen();
  s.Send(" ");
  ASSERT_TRUE(AsksToPrint(s)) << s.Screen();
  s.Send("n");
  ASSERT_TRUE(ShowsReportsMenu(s)) << s.Screen();
  s.Send("e");
  ExpectMenuThenExit(s, 5);
  EXPECT_FALSE(fs::exists(dir + "/no such directory"));
}

// What ./run does once it has built: the sample bank imported into a fresh data
// directory, and examprep started there.
TEST_F(ReviewRoadsTest, FreshDataDirectoryWithTheSampleBank) {
  const std::string data = dir + "/data";
  fs::create_directory(data);
  std::string output;
  const std::string import = "'" + e2e::Binary("qbank") + "' import '" + EXAMPREP_SOURCE_DIR +
                             "/data/sample-bank.txt' '" + data + "'";
  ASSERT_EQ(recmgrtest::RunCommand(import, &output), 0) << output;
  ASSERT_TRUE(fs::exists(data + "/Question.000"));

  auto session = std::make_unique<e2e::Session>(e2e::Session::Options{
      .program = e2e::Binary("examprep"), .cwd = data, .env = {"EXAMPREP_LPT1=" + printer}});
  e2e::Session& s = *session;
  ASSERT_TRUE(AwaitText(s, "Press any key to continue")) << s.Screen();
  s.Settle();
  EXPECT_EQ(s.Text(2, 54, 19), "Welcome to Z.E.P.H.");
  // "Press any key to continue" covers "Loading questions ..." with nothing left over,
  // inside the welcome box.
  EXPECT_EQ(s.Text(20, 46, 35), "│    Press any key to continue    │");
  EXPECT_EQ(s.Screen().find("Loading"), std::string::npos);

  s.Send(" ");
  ASSERT_TRUE(Await(s, [&] { return HighlightedItem(s) == 1; })) << s.Screen();
  // The exam setup shows the sample bank's questions per category.
  s.Send("b");
  ASSERT_TRUE(Await(s, [&] { return s.Text(19, 17, 27) == "Total Pool Questions    400"; })) << s.Screen();
  for (int row = 11; row <= 18; ++row) EXPECT_EQ(s.Text(row, 41, 3), " 50") << "row " << row;
  s.FunctionKey(1);
  ASSERT_TRUE(AwaitText(s, "Return to main menu")) << s.Screen();
  s.Send("r");
  ExpectMenuThenExit(s, 2);
  // Start-up created the missed-questions file beside the bank.
  EXPECT_TRUE(fs::exists(data + "/Missed.000"));
}

}  // namespace
