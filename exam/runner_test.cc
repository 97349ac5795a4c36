// The exam runner on the headless console, reading its questions from a private record
// manager: the question screen, the answer entry, paging, the help menu, the question
// number pop-up, the end and abort, the guessed list's limit and the timed stop.
#include "exam/runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exam/state.h"
#include "exam/timer.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screentext_testing.h"
#include "platform/systime.h"
#include "screen/fields.h"
#include "screen/images.h"
#include "storage/questions.h"
#include "storage/testbank.h"

namespace {

using screentext::Repeated;

using exam::ExamState;
namespace scan = console::scan;

// One key of a script: text typed key by key, or one extended key.
struct Key {
  std::string typed;
  uint8_t scan = 0;
};
using Step = std::vector<Key>;
const Key kEnter{"\r"};
const Key kEsc{"\x1b"};
const Key kBackspace{"\b"};
const Key kPgUp{"", scan::kPgUp};
const Key kPgDn{"", scan::kPgDn};
const Key kF1{"", scan::kF1};
const Key kF10{"", scan::kF10};
const Key kDown{"", scan::kDown};
const Step kEndExam = {kF1, {"E"}};

void Send(const Step& keys) {
  for (const Key& k : keys) {
    if (k.scan != 0) headless::PressExtended(k.scan);
    else headless::Type(k.typed);
  }
}

// The position the question screen shows, or 0 when another screen stands.
int ShownPosition() {
  if (headless::Text(1, 33, 10) != "Questions ") return 0;
  return std::stoi(headless::Text(1, 43, 3));
}

// A question of six lines, one with a character beyond ASCII.
questions::QuestionRecord FullQuestion() {
  questions::QuestionRecord q = testbank::MakeQuestion(2004);
  const char* lines[6] = {"A patient of 45 years presents with fatigue and pallor.",
                          "Serum iron is 12 \xE6g/dL.",
                          "Which of the following",
                          "is the most likely",
                          "cause of",
                          "these findings?"};
  for (int i = 0; i < 6; ++i) q.TextLines[i].assign(lines[i]);
  return q;
}

void SetLayout(int position, int16_t number, std::vector<int16_t> choiceAt, int16_t rightChoice) {
  ExamState.QuestionNumbers[position] = number;
  exam::AnswerOrder& order = ExamState.AnswerOrders[position];
  for (int letter = 1; letter <= 5; ++letter) order.ChoiceAt[letter] = choiceAt[letter - 1];
  for (int letter = 1; letter <= 5; ++letter) {
    if (order.ChoiceAt[letter] == rightChoice + 1) order.CorrectPosition = static_cast<int16_t>(letter - 1);
  }
}

// An exam of n questions 1..n (2004 at position 2 when asked), choices in stored order.
void MakeExam(int n, bool timed = false) {
  ExamState = exam::ExamRecord{};
  ExamState.ExamTitle = exam::kBankExamTitle;
  ExamState.QuestionCount = static_cast<int16_t>(n);
  ExamState.Timed = timed;
  for (int p = 1; p <= n; ++p) SetLayout(p, static_cast<int16_t>(p), {1, 2, 3, 4, 5}, p % 5);
}

class RunnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    headless::Install();
    ASSERT_TRUE(testbank::Start().ok());
    std::vector<questions::QuestionRecord> records;
    for (int16_t n = 1; n <= 6; ++n) records.push_back(testbank::MakeQuestion(n));
    records.push_back(FullQuestion());
    testbank::WriteRecords(records);
    images::InitScreenRuntime();
    testbank::OpenFiles();
  }
  static void TearDownTestSuite() { testbank::Stop(); }

  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    images::SetColour(0x0E);
    MakeExam(5);
  }
  void TearDown() override { systime::UseSystemClock(); }

  // Runs the exam giving one step of keys at each key wait that finds none; records the
  // position shown at each of those waits (0 for the help menu or the pop-up).
  std::vector<int> Walk(std::vector<Step> steps) {
    std::vector<std::function<void()>> stages;
    for (const Step& step : steps) {
      stages.push_back([this, step] {
        seen.push_back(ShownPosition());
        Send(step);
      });
    }
    headless::Stages(stages);
    runner::RunExam();
    return seen;
  }

  std::vector<int> seen;
};

// Attributes of length cells from (row, column).
void ExpectColour(int row, int column, int length, uint8_t colour) {
  for (int k = column; k < column + length; ++k) {
    EXPECT_EQ(headless::Attr(row, k), colour) << "row " << row << " column " << k;
  }
}

const std::string kQuestionScreen = R"(   Basic Science Exam           Questions   2 Of 3
===============================================================================
A patient of 45 years presents with fatigue and pallor.
Serum iron is 12 µg/dL.
Which of the following
is the most likely
cause of
these findings?

A) Choice 3 of 2004
B) Choice 1 of 2004
C) Choice 2 of 2004
D) Choice 5 of 2004
E) Choice 4 of 2004
===============================================================================
Enter the correct answer (A-E)? C







Answer & <Enter> --> Sure Answer    Answer & <Space Bar> --> Guessed Answer
PgUp --> Previous Question   PgDn --> Next Question   F1 --> Help Menu)";

TEST_F(RunnerTest, QuestionScreenTextAndColours) {
  MakeExam(3);
  SetLayout(2, 2004, {3, 1, 2, 5, 4}, 4);
  headless::Stages({[] { Send({kPgDn}); },
                    [] { Send({{"c"}, kEsc}); },
                    [] {
                      EXPECT_EQ(headless::Screen(), kQuestionScreen);
                      ExpectColour(1, 4, 18, 0x0B);
                      ExpectColour(1, 33, 18, 0x0C);
                      ExpectColour(2, 1, 79, 0x07);
                      for (int row = 3; row <= 8; ++row) ExpectColour(row, 1, 10, 0x0E);
                      for (int row = 10; row <= 14; ++row) ExpectColour(row, 1, 19, 0x0E);
                      ExpectColour(15, 1, 79, 0x07);
                      ExpectColour(16, 1, 32, 0x0B);
                      ExpectColour(16, 33, 1, 0x0E);
                      ExpectColour(24, 1, 21, 0x09);
                      ExpectColour(24, 22, 15, 0x0C);
                      ExpectColour(24, 37, 25, 0x09);
                      ExpectColour(24, 62, 14, 0x0C);
                      ExpectColour(25, 1, 9, 0x09);
                      ExpectColour(25, 10, 20, 0x0C);
                      ExpectColour(25, 30, 9, 0x09);
                      ExpectColour(25, 39, 16, 0x0C);
                      ExpectColour(25, 55, 7, 0x09);
                      ExpectColour(25, 62, 9, 0x0C);
                      EXPECT_EQ(console::WhereX(), runner::kAnswerColumn);
                      EXPECT_EQ(console::WhereY(), runner::kAnswerRow);
                      Send(kEndExam);
                    }});
  runner::RunExam();
  // Leaving, the runner clears the screen in yellow on black.
  EXPECT_EQ(headless::Screen(), std::string(24, '\n'));
  EXPECT_EQ(headless::Attr(12, 40), 0x0E);
}

TEST_F(RunnerTest, AnswerEntry) {
  const struct {
    Step keys;        // typed at position 1
    char answer;      // then stored there
    int guesses;
    int position;     // shown at the next wait
  } cases[] = {
      {{kEnter}, ' ', 0, 2},                     // Enter with nothing typed moves on
      {{{"B"}, kEnter}, 'B', 0, 2},              // a sure answer
      {{{"b "}}, 'B', 1, 2},                     // a guessed one, lower case too
      {{{"BC "}}, 'C', 0, 1},                    // a second letter: the Space is ignored
      {{{"BC"}, kEnter}, 'C', 0, 2},
      {{{"BCD "}}, 'D', 1, 2},                   // a third letter confirms again
      {{kBackspace, {" "}}, ' ', 1, 2},          // a guessed blank
      {{{"B"}, kBackspace, kEnter}, ' ', 0, 2},  // answered and cleared
      {{{" "}}, ' ', 0, 1},                      // Space alone does nothing
      {{{"Bx "}}, 'B', 0, 1},                    // another key ends the confirmation
      {{{"F\xFF"}, kEnter}, ' ', 0, 2},          // keys that are no answer, 255 included
      {{{"B"}, kEsc}, 'B', 0, 1},                // Esc draws the screen again
      {{{"A"}, kF10}, 'A', 0, 1},                // so does any other extended key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.answer) + " " + std::to_string(c.position));
    seen.clear();
    MakeExam(5);
    Walk({c.keys, kEndExam});
    EXPECT_EQ(ExamState.Answers[1], c.answer);
    EXPECT_EQ(ExamState.GuessCount, c.guesses);
    EXPECT_EQ(ExamState.Guessed[1], c.guesses == 1);
    if (c.guesses == 1) {
      EXPECT_EQ(ExamState.GuessedPositions[1], 1);
      EXPECT_EQ(ExamState.GuessedNumbers[1], ExamState.QuestionNumbers[1]);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, c.position}));
    EXPECT_TRUE(ExamState.EndRequested);
    EXPECT_FALSE(ExamState.ExamAborted);
  }
}

TEST_F(RunnerTest, TypedLetterIsStoredAndEchoedAtOnce) {
  headless::Stages({[] { Send({{"d"}}); },
                    [] {
                      EXPECT_EQ(ExamState.Answers[1], 'D');
                      EXPECT_EQ(headless::Char(16, 33), 'D');
                      Send({kBackspace});
                    },
                    [] {
                      EXPECT_EQ(ExamState.Answers[1], ' ');
                      EXPECT_EQ(headless::Char(16, 33), ' ');
                      Send({kEnter, {"E "}});
                    },
                    [] { Send({kPgUp, kPgUp}); },
                    [] {
                      // Back on position 1: still blank; position 2 keeps its guess.
                      EXPECT_EQ(headless::Char(16, 33), ' ');
                      Send(kEndExam);
                    }});
  runner::RunExam();
  EXPECT_EQ(ExamState.Answers[2], 'E');
  EXPECT_EQ(ExamState.GuessedPositions[1], 2);
}

TEST_F(RunnerTest, PagingStopsAtBothEnds) {
  MakeExam(3);
  Walk({{kPgUp}, {kPgDn}, {kPgDn}, {kPgDn}, {kEnter}, {{"A"}, kEnter}, {kPgUp}, kEndExam});
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 2, 3, 3, 3, 3, 2}));
  EXPECT_EQ(ExamState.Answers[3], 'A');
}

TEST_F(RunnerTest, GuessesMadeTwiceAreListedTwice) {
  MakeExam(2);
  Walk({{{"A "}}, {kPgUp}, {{"C "}}, kEndExam});
  EXPECT_EQ(ExamState.GuessCount, 2);
  EXPECT_EQ(ExamState.GuessedPositions[1], 1);
  EXPECT_EQ(ExamState.GuessedPositions[2], 1);
  EXPECT_EQ(ExamState.Answers[1], 'C');
}

// Sure or guessed is what the answer standing was last confirmed as.
TEST_F(RunnerTest, TheLastConfirmationSaysSureOrGuessed) {
  const struct {
    Step back;     // typed at position 1 after "A " there and PgUp from position 2
    bool guessed;
  } kCases[] = {
      {{{"A"}, kEnter}, false},  // confirmed again, sure
      {{{"A "}}, true},          // confirmed again, guessed
      {{kEnter}, true},          // moving on confirms nothing
      {{kPgDn}, true},
      {{{"B"}, kPgDn}, false},   // a new answer that was never guessed
  };
  for (const auto& c : kCases) {
    seen.clear();
    MakeExam(2);
    Walk({{{"A "}}, {kPgUp}, c.back, kEndExam});
    EXPECT_EQ(ExamState.Guessed[1], c.guessed) << testing::PrintToString(seen);
    EXPECT_FALSE(ExamState.Guessed[2]);
  }
}

// Confirmations beyond the guessed list's room are not recorded; the answer stands.
TEST_F(RunnerTest, GuessedListStopsAtItsRoom) {
  MakeExam(1);
  Step keys;
  for (int i = 0; i < exam::kPositions; ++i) keys.push_back({"B "});
  keys.push_back({"C "});
  Walk({keys, kEndExam});
  EXPECT_EQ(ExamState.GuessCount, exam::kPositions);
  EXPECT_EQ(ExamState.GuessedPositions[exam::kPositions], 1);
  EXPECT_EQ(ExamState.Answers[1], 'C');
  EXPECT_TRUE(ExamState.Guessed[1]);
}

const std::string kHelpMenuScreen = R"(






                     ┌────────────────────────────────────┐
                     │ first or next Unanswered question  │
                     │ find Specific question             │
                     │ Last question answered             │
                     │ First question                     │
                     │ fiNal question                     │
                     │ End exam & compile results         │
                     │ Abort exam                         │
                     │ eXit help                          │
                     └────────────────────────────────────┘







Enter letter only, or use arrows then  ◄─┘ ► Select.  <Esc> ► Exit)";

TEST_F(RunnerTest, HelpMenuScreen) {
  headless::Stages({[] { Send({kF1}); },
                    [] {
                      EXPECT_EQ(headless::Screen(), kHelpMenuScreen);
                      EXPECT_EQ(headless::Attr(1, 1), 0x1E);
                      EXPECT_EQ(headless::Attr(8, 22), 0x1E);
                      // The first item is highlighted; the others show their hot letter.
                      ExpectColour(9, 23, 36, images::ScreenSettings.menuHighlightColour);
                      const int hotColumns[] = {0, 29, 24, 24, 26, 24, 24, 25};
                      for (int i = 1; i < 8; ++i) {
                        ExpectColour(9 + i, 23, hotColumns[i] - 23, 0x1E);
                        ExpectColour(9 + i, hotColumns[i], 1, 0x0C);
                        EXPECT_EQ(headless::Text(9 + i, hotColumns[i], 1), std::string(1, runner::kHelpKeys[i]));
                      }
                      Send({{"x"}});
                    },
                    [] { Send(kEndExam); }});
  runner::RunExam();
}

TEST_F(RunnerTest, HelpMenuMovesAndLeaves) {
  Walk({{kF1, {"N"}},      // fiNal
        {kF1, {"f"}},      // First
        {kF1, {"X"}},      // eXit help
        {kF1, kEsc},       // Esc and F10 leave the menu as eXit does
        {kF1, kF10},
        {kEnter},
        {kF1, kDown, kDown, kDown, kDown, kEnter},  // fiNal by the arrows
        {kF1, kDown, kDown, kDown, kEnter},         // First question
        kEndExam});
  EXPECT_EQ(seen, (std::vector<int>{1, 5, 1, 1, 1, 1, 2, 5, 1}));
}

TEST_F(RunnerTest, LastQuestionAnsweredIsTheFurthestReachedMovingForward) {
  Walk({{kEnter}, {kEnter},        // to 3
        {kF1, {"N"}},              // jump to 5
        {kF1, {"L"}},              // back to 3
        {kF1, {"S"}, {"4\r"}},     // jump to 4
        {kF1, {"L"}},              // back to 3 again
        {kF1, {"S"}, {"5\r"}},
        {kPgUp},                   // moving back from 5 counts 5 as reached
        {kF1, {"L"}},
        kEndExam});
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 5, 3, 4, 3, 5, 4, 5}));
}

TEST_F(RunnerTest, NextUnansweredSteps) {
  Walk({{{"A"}, kEnter}, {{"B"}, kEnter}, {kPgUp}, {kPgUp},
        {kF1, {"U"}},   // the lowest unanswered
        {kF1, {"U"}},   // then on past the one shown
        {kF1, {"U"}},
        {kF1, {"U"}},   // none after it: the last position
        kEndExam});
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 2, 1, 3, 4, 5, 5}));

  // When the lowest unanswered position is the first, repeating the search stays there.
  seen.clear();
  MakeExam(5);
  Walk({{kPgDn}, {kF1, {"U"}}, {kF1, {"U"}}, kEndExam});
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 1}));
}

TEST_F(RunnerTest, FindNextUnanswered) {
  const struct {
    const char* answers;  // positions 1..5
    int cursor;
    int found;
  } cases[] = {
      {"     ", 1, 1}, {"AB   ", 1, 3}, {"AB D ", 4, 5}, {"ABCDE", 1, 5},
      {"ABCDE", 5, 5}, {"A CDE", 3, 5}, {"A CDE", 2, 2},
  };
  for (const auto& c : cases) {
    for (int p = 1; p <= 5; ++p) ExamState.Answers[p] = c.answers[p - 1];
    ExamState.UnansweredCursor = static_cast<int16_t>(c.cursor);
    EXPECT_EQ(runner::FindNextUnanswered(), c.found) << c.answers << " from " << c.cursor;
    EXPECT_EQ(ExamState.UnansweredCursor, c.found);
  }
}

TEST_F(RunnerTest, EndAndAbort) {
  // A stale earlier exam is forgotten when this one starts.
  ExamState.Answers[170] = 'C';
  ExamState.GuessCount = 7;
  ExamState.UnansweredCursor = 4;
  Walk({{{"A"}, kEnter}, kEndExam});
  EXPECT_TRUE(ExamState.EndRequested);
  EXPECT_FALSE(ExamState.ExamAborted);
  EXPECT_EQ(ExamState.Answers[1], 'A');
  for (int p = 2; p <= exam::kPositions; ++p) ASSERT_EQ(ExamState.Answers[p], ' ') << p;
  EXPECT_EQ(ExamState.GuessCount, 0);

  seen.clear();
  MakeExam(5);
  Walk({{{"A"}, kEnter}, {kF1, {"a"}}});
  EXPECT_TRUE(ExamState.ExamAborted);
  EXPECT_FALSE(ExamState.EndRequested);
}

TEST_F(RunnerTest, AskQuestionNumber) {
  const std::string bar = Repeated("─", 78);
  int waits = 0;
  headless::OnIdle([&] {
    ++waits;
    // Every refusal leaves the pop-up standing with the number typed and asks again,
    // without a message.
    EXPECT_EQ(headless::Row(22), "┌" + bar + "┐");
    EXPECT_EQ(headless::Text(23, 1, 50), "│" + std::string(30, ' ') + "Enter Question --> ");
    EXPECT_EQ(headless::Text(23, 54, 27), std::string(26, ' ') + "│");
    EXPECT_EQ(headless::Row(24), "└" + bar + "┘");
    ExpectColour(22, 1, 80, 0x1E);
    ExpectColour(23, 1, 50, 0x1E);
    ExpectColour(23, 51, 3, 0x70);  // the field, as it is edited
    EXPECT_EQ(headless::Row(25).substr(0, 26), "Question number from 1 to ");
    // 0, a blank field, a number above N, a negative one, and F10 confirmed.
    const Step keys[] = {{{"0\r"}}, {kEnter}, {{"9\r"}}, {{"-2\r"}}, {kF10, {"Y"}}, {{"4\r"}}};
    if (waits <= 6) Send(keys[waits - 1]);
  });
  EXPECT_EQ(runner::AskQuestionNumber(2, 5), 4);
  EXPECT_EQ(waits, 6);
  EXPECT_EQ(headless::Bells(), 0);

  headless::OnIdle([] { headless::Type("3\x1b"); });
  EXPECT_EQ(runner::AskQuestionNumber(2, 5), 2);
}

const std::string kPopupOverQuestionScreen = R"(   Basic Science Exam           Questions   2 Of 3         Time left:  0: 2:15
===============================================================================
Question 2
second line of 2





A) Choice 1 of 2
B) Choice 2 of 2
C) Choice 3 of 2
D) Choice 4 of 2
E) Choice 5 of 2
===============================================================================
Enter the correct answer (A-E)? D





┌──────────────────────────────────────────────────────────────────────────────┐
│                              Enter Question -->                              │
└──────────────────────────────────────────────────────────────────────────────┘
Question number from 1 to 3, then <Enter>.  <Esc> stays on this question.)";

// "find Specific question" asks over the question screen of the position shown, not over
// the help menu; the time left stands as the last key wait left it.
TEST_F(RunnerTest, QuestionNumberPopupStandsOverTheQuestionScreen) {
  MakeExam(3, true);
  systime::SetClock({2024, 3, 5}, {9, 0, 0, 0});
  headless::PressExtended(scan::kPgDn);
  headless::Type("D");
  headless::PressExtended(scan::kF1);
  headless::Type("S");
  headless::Stages({[] {
    EXPECT_EQ(headless::Screen(), kPopupOverQuestionScreen);
    ExpectColour(1, 60, 11, 0x0C);
    ExpectColour(1, 71, 8, 0x0E);
    ExpectColour(22, 1, 80, 0x1E);
    headless::Type("\x1b");
    Send(kEndExam);
  }});
  runner::RunExam();
  EXPECT_TRUE(ExamState.EndRequested);
  EXPECT_EQ(ExamState.Answers[2], 'D');
}

// The time runs out while an answer is being typed: the letter stays, the exam ends. A
// character 255 typed before is an ordinary key, not the end of the time.
TEST_F(RunnerTest, TimeUpEndsTheExam) {
  MakeExam(1, true);
  systime::SetClock({2024, 3, 5}, {9, 0, 0, 0});
  headless::Press(0xFF);
  headless::Type("C");
  headless::Stages({[] {
    EXPECT_EQ(headless::Text(1, 60, 19), "Time left:  0: 0: 0");
    ExpectColour(1, 60, 11, 0x0C);
    EXPECT_EQ(headless::Char(16, 33), 'C');
    EXPECT_EQ(headless::Text(18, 14, 52), timer::kTimeUpText);
    headless::Type("x");
  }});
  runner::RunExam();
  EXPECT_TRUE(ExamState.EndRequested);
  EXPECT_FALSE(ExamState.ExamAborted);
  EXPECT_EQ(ExamState.Answers[1], 'C');
  EXPECT_EQ(ExamState.GuessCount, 0);
}

// A question that cannot be read shows nothing of the question read before it.
TEST_F(RunnerTest, UnreadableQuestionIsShownEmpty) {
  MakeExam(3);
  ExamState.QuestionNumbers[2] = 9;  // not in the bank
  headless::Stages({[] { Send({kPgDn}); },
                    [] {
                      EXPECT_EQ(ShownPosition(), 2);
                      for (int row = 3; row <= 8; ++row) EXPECT_EQ(headless::Row(row), std::string(80, ' '));
                      EXPECT_EQ(headless::Text(10, 1, 4), "A)  ");
                      EXPECT_EQ(headless::Row(10).find("of 1"), std::string::npos);
                      Send(kEndExam);
                    }});
  runner::RunExam();
}

}  // namespace
