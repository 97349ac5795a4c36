// The exam review against a real record manager: the review screen as a whole, the
// wrong, unanswered and guessed positions, paging at the ends, the help menu, the
// explanation box and the missed counts.
#include "review/examreview.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exam/state.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/screentext_testing.h"
#include "screen/images.h"
#include "storage/testbank.h"

namespace {

using screentext::PgDn;
using screentext::PgUp;

namespace scan = console::scan;
using exam::ExamState;

const std::string kRule(79, '=');

// Review position 7 of 12: question 107, its third stored choice (the right one) shown
// as A, answered D, missed 3 times before.
const std::string kReviewScreen =
    " Review   Questions   7 Of 12 Basic Science Exam    Ref# 107   Missed 3 time(s)\n" +
    kRule + "\n" +
    "Question 107\n"
    "second line of 107\n"
    "\n\n\n\n\n"
    "A) Choice 3 of 107\n"
    "B) Choice 4 of 107\n"
    "C) Choice 5 of 107\n"
    "D) Choice 1 of 107\n"
    "E) Choice 2 of 107\n" +
    kRule + "\n" +
    " Correct Answer is A You Answered D\n"
    "\n\n\n\n\n\n\n"
    "PgUp --> Previous question  PgDn --> Next Question   Space Bar --> Explanation\n"
    "F1 --> Help Menu";

const std::string kHelpMenu =
    "┌─────────────────────┐\n"
    "│ First question      │\n"
    "│ fiNal question      │\n"
    "│ Return to main menu │\n"
    "│ Exit help           │\n"
    "└─────────────────────┘";

const std::string kExplanationBox =
    "┌────────────────────────────────────────────────────────────────────────────┐\n"
    "│Explanation of 107                                                          │\n"
    "│more about 107                                                              │\n"
    "│                                                                            │\n"
    "│                                                                            │\n"
    "│                                                                            │\n"
    "│                                                                            │\n"
    "│                                                                            │\n"
    "└────────────────────────────────────────────────────────────────────────────┘\n"
    "                          Press any key to continue                           ";

std::string Block(int top, int left, int rows, int width) {
  std::string out;
  for (int row = top; row < top + rows; ++row) {
    if (row > top) out += '\n';
    out += headless::Text(row, left, width);
  }
  return out;
}

void F1() { headless::PressExtended(scan::kF1); }
// Leaves the review through the help menu.
void Leave() {
  F1();
  headless::Type("R");
}

class ExamReviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testbank::Start().ok()); }
  static void TearDownTestSuite() { testbank::Stop(); }

  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    ExamState = exam::ExamRecord{};
    ExamState.ExamTitle = exam::kBankExamTitle;
  }
  void TearDown() override {
    if (open_) testbank::CloseFiles();
  }

  // The bank holds questions 101 to 112 (the right one is stored choice n % 5 + 1); the
  // missed-questions file the counts given.
  void WriteFiles(const std::vector<std::pair<int16_t, int16_t>>& missedCounts) {
    testbank::WriteBank(testbank::Numbers(101, 112));
    testbank::WriteMissed(missedCounts);
    testbank::OpenFiles();
    open_ = true;
  }

  // Exam position p holds question n, its stored choices rotated by shift (A shows
  // stored choice shift + 1), answered with answer (a blank for none).
  static void SetPosition(int p, int16_t n, int shift, char answer) {
    exam::AnswerOrder& order = ExamState.AnswerOrders[p];
    const int right = n % 5 + 1;
    for (int letter = 1; letter <= 5; ++letter) {
      order.ChoiceAt[letter] = static_cast<int16_t>((letter - 1 + shift) % 5 + 1);
      if (order.ChoiceAt[letter] == right) order.CorrectPosition = static_cast<int16_t>(letter - 1);
    }
    ExamState.QuestionNumbers[p] = n;
    ExamState.Answers[p] = answer;
    if (p > ExamState.QuestionCount) ExamState.QuestionCount = static_cast<int16_t>(p);
  }
  static void Guess(int p) {
    const int g = ++ExamState.GuessCount;
    ExamState.GuessedPositions[g] = static_cast<int16_t>(p);
    ExamState.GuessedNumbers[g] = ExamState.QuestionNumbers[p];
  }
  // The review list as scoring builds it: wrong and unanswered positions in exam order,
  // then every guessed confirmation in the order made.
  static void BuildReviewList() {
    int w = 0;
    for (int p = 1; p <= ExamState.QuestionCount; ++p) {
      const exam::AnswerOrder& order = ExamState.AnswerOrders[p];
      if (ExamState.Answers[p] == 'A' + order.CorrectPosition) continue;
      ++w;
      ExamState.ReviewNumbers[w] = ExamState.QuestionNumbers[p];
      ExamState.ReviewPositions[w] = static_cast<int16_t>(p);
    }
    ExamState.WrongCount = static_cast<int16_t>(w);
    for (int g = 1; g <= ExamState.GuessCount; ++g) {
      ExamState.ReviewNumbers[w + g] = ExamState.GuessedNumbers[g];
      ExamState.ReviewPositions[w + g] = ExamState.GuessedPositions[g];
    }
  }
  bool open_ = false;

  static char RightLetter(int p) { return static_cast<char>('A' + ExamState.AnswerOrders[p].CorrectPosition); }
};

TEST_F(ExamReviewTest, ReviewScreenAsAWhole) {
  WriteFiles({{107, 3}});
  // Twelve positions: eleven wrong or unanswered, the twelfth right and guessed.
  for (int p = 1; p <= 11; ++p) {
    SetPosition(p, static_cast<int16_t>(100 + p), 2, ' ');
    if (p % 3 != 0) ExamState.Answers[p] = RightLetter(p) == 'D' ? 'E' : 'D';
  }
  SetPosition(12, 112, 0, ' ');
  ExamState.Answers[12] = RightLetter(12);
  Guess(12);
  BuildReviewList();
  ASSERT_EQ(ExamState.WrongCount, 11);

  std::vector<std::function<void()>> stages(6, PgDn);
  stages.push_back([] {
    EXPECT_EQ(headless::Screen(), kReviewScreen);
    EXPECT_EQ(console::TextAttribute(), 0x0E);  // left at yellow
    const struct {
      int row, column;
      uint8_t attr;
    } kColours[] = {
        {1, 2, 0x0B},   {1, 11, 0x0B},  {1, 29, 0x0B},  {1, 31, 0x0C},  {1, 53, 0x0C},
        {1, 64, 0x0A},  {1, 79, 0x0A},  {2, 1, 0x07},   {2, 79, 0x07},  {3, 1, 0x0E},
        {10, 1, 0x0E},  {14, 18, 0x0E}, {15, 1, 0x07},  {16, 2, 0x0E},  {16, 20, 0x0E},
        {16, 22, 0x0C}, {16, 35, 0x0C}, {24, 1, 0x09},  {24, 10, 0x04}, {24, 29, 0x09},
        {24, 38, 0x04}, {24, 54, 0x09}, {24, 68, 0x04}, {25, 1, 0x09},  {25, 8, 0x04},
        {25, 16, 0x04},
    };
    for (const auto& c : kColours) {
      EXPECT_EQ(headless::Attr(c.row, c.column), c.attr) << "row " << c.row << " column " << c.column;
    }
    Leave();
  });
  headless::Stages(stages);
  examreview::ExamReview();
}

TEST_F(ExamReviewTest, WrongUnansweredAndGuessedPositions) {
  WriteFiles({{101, 2}});
  SetPosition(1, 101, 1, 'E');  // wrong, confirmed with the Space bar
  SetPosition(2, 102, 3, ' ');  // not answered
  SetPosition(3, 103, 4, ' ');  // right, confirmed with the Space bar
  ExamState.Answers[3] = RightLetter(3);
  ASSERT_NE(RightLetter(1), 'E');
  Guess(1);
  Guess(3);
  BuildReviewList();
  ASSERT_EQ(ExamState.WrongCount, 2);

  const std::string right3 = std::string(1, RightLetter(3));
  const struct {
    const char* title;
    std::string answerRow;
  } kExpected[] = {
      {"Questions   1 Of 4", " Correct Answer is " + std::string(1, RightLetter(1)) + " You Answered E"},
      {"Questions   2 Of 4", " Correct Answer is " + std::string(1, RightLetter(2)) + " (Did Not Answer)"},
      {"Questions   3 Of 4", " Correct Answer is " + std::string(1, RightLetter(1)) + " You Guessed  E"},
      {"Questions   4 Of 4", " Correct Answer is " + right3 + " You Guessed  " + right3},
  };
  const char* kRefs[] = {"Ref# 101", "Ref# 102", "Ref# 101", "Ref# 103"};
  // Question 102 and 103 have no entry in the missed pool: 0, not the count read before.
  const char* kMissed[] = {"Missed 2 time(s)", "Missed 0 time(s)", "Missed 2 time(s)", "Missed 0 time(s)"};

  std::vector<std::function<void()>> stages;
  for (int i = 0; i < 4; ++i) {
    stages.push_back([&, i] {
      EXPECT_EQ(headless::Text(1, 11, 18), kExpected[i].title);
      EXPECT_EQ(headless::Text(1, 53, 8), kRefs[i]);
      EXPECT_EQ(headless::Text(1, 64, 16), kMissed[i]);
      EXPECT_EQ(headless::Text(16, 1, 80).substr(0, kExpected[i].answerRow.size()), kExpected[i].answerRow);
      EXPECT_EQ(headless::Text(16, static_cast<int>(kExpected[i].answerRow.size()) + 1, 1), " ");
      PgDn();
    });
  }
  // PgDn on the last position and PgUp on the first change nothing.
  stages.push_back([] {
    EXPECT_EQ(headless::Text(1, 11, 18), "Questions   4 Of 4");
    F1();
    headless::Type("F");
  });
  stages.push_back(PgUp);
  stages.push_back([] {
    EXPECT_EQ(headless::Text(1, 11, 18), "Questions   1 Of 4");
    Leave();
  });
  headless::Stages(stages);
  examreview::ExamReview();
}

TEST_F(ExamReviewTest, OnePositionKeysThatChangeNothingAndTheHelpMenu) {
  WriteFiles({});
  SetPosition(1, 105, 0, 'B');
  BuildReviewList();
  ASSERT_EQ(ExamState.WrongCount + ExamState.GuessCount, 1);

  std::string first;
  const auto same = [&first] { EXPECT_EQ(headless::Screen(), first); };
  headless::Stages({
      [&] {
        first = headless::Screen();
        EXPECT_EQ(headless::Text(1, 11, 18), "Questions   1 Of 1");
        PgUp();
      },
      [&] { same(); PgDn(); },
      [&] { same(); headless::Press(27); },  // Esc
      [&] { same(); headless::Press(13); },  // Enter
      [&] { same(); headless::PressExtended(scan::kF5); },
      [&] { same(); F1(); },
      [] {
        // The help menu: yellow on blue, the first entry highlighted, hot letters in 0Ch.
        EXPECT_EQ(Block(10, 29, 6, 23), kHelpMenu);
        EXPECT_EQ(headless::Attr(1, 1), 0x1E);
        EXPECT_EQ(headless::Attr(10, 29), 0x1E);
        EXPECT_EQ(headless::Attr(11, 31), 0x0E);
        EXPECT_EQ(headless::Attr(12, 33), 0x0C);
        EXPECT_EQ(headless::Attr(12, 32), 0x1E);
        EXPECT_EQ(headless::Attr(13, 31), 0x0C);
        EXPECT_EQ(headless::Attr(14, 31), 0x0C);
        headless::Type("N");
      },
      [&] { same(); F1(); headless::Type("F"); },
      [&] { same(); F1(); headless::Type("E"); },
      [&] { same(); F1(); headless::Press(27); },
      [&] { same(); Leave(); },
  });
  examreview::ExamReview();
}

TEST_F(ExamReviewTest, SpaceShowsTheExplanationOverRows16To25) {
  WriteFiles({{107, 1}});
  SetPosition(1, 107, 2, 'C');
  BuildReviewList();

  std::string review;
  std::string above;
  headless::Stages({
      [&] {
        review = headless::Screen();
        above = Block(1, 1, 15, 80);
        headless::Press(' ');
      },
      [&] {
        EXPECT_EQ(Block(16, 1, 10, 78), kExplanationBox);
        EXPECT_EQ(Block(1, 1, 15, 80), above);
        EXPECT_EQ(headless::Attr(16, 1), 0x1E);
        EXPECT_EQ(headless::Attr(25, 40), 0x1E);
        EXPECT_EQ(headless::Attr(25, 78), 0x1E);
        // The lines stand in the display-field colour over their whole width.
        EXPECT_EQ(headless::Attr(17, 2), images::ScreenSettings.displayFieldColour);
        EXPECT_EQ(headless::Attr(23, 77), images::ScreenSettings.displayFieldColour);
        EXPECT_EQ(headless::Attr(17, 78), 0x1E);
        headless::PressExtended(scan::kF5);  // any key, an extended one whole
      },
      [&] {
        EXPECT_EQ(headless::Screen(), review);
        Leave();
      },
  });
  examreview::ExamReview();
}

}  // namespace
