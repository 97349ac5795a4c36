// Start-up, the main menu and shut-down, as whole screens.
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "platform/systime.h"
#include "exam/state.h"
#include "screen/images.h"
#include "recmgr/testing.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/questions.h"
#include "storage/testbank.h"

namespace {

namespace scan = console::scan;

const std::string kWelcomeScreen = R"(                                             ┌─────────────────────────────────┐
      ZZZZZ                                  │       Welcome to Z.E.P.H.       │
         Z                                   │                                 │
        Z    Z E A L                         │    This review and exam was     │
       Z                                     │  designed to help you master a  │
      ZZZZZ EEEEE                            │ large amount of information in  │
            E                                │  a fun, fast and efficient way  │
            EEEE   E X C E L                 │  in order to pass any type of   │
            E                                │      medical boards exam.       │
            EEEEE PPPP                       │                                 │
                  P   P                      │  We hope you will find it easy  │
                  PPPP   P R E P A R E       │   to use and helpful to your    │
                  P                          │            success.             │
                  P     H   H                │                                 │
                        H   H                │  For comments please write to:  │
                        HHHHH  H E A L       │     The examprep developers     │
                        H   H                │  Medical Board Review Project   │
                        H   H                │   see the README of examprep    │
                                             │                                 │
                                             │    Press any key to continue    │
                                             └─────────────────────────────────┘

              examprep: review and practice exams for the basic-science
            medical board examinations, written by the examprep developers
)";

const std::string kMainMenuScreen = R"(








                          ┌─────────────────────────┐
                          │ Review Basic Science    │
                          │ Basic Science Exam      │
                          │ reView Missed questions │
                          │ Missed Questions Exam   │
                          │ rePorts                 │
                          │ Exit                    │
                          └─────────────────────────┘







Enter letter only, or use arrows then  ◄─┘ ► Select.  <Esc> ► Exit)";

const std::string kGoodbyeScreen = R"(






           ┌────────────────────────────────────────────────────────┐
           │ We hope that this has been a very informative session. │
           │    See you again soon. Thank-you for using Z.E.P.H.    │
           │                                                        │
           │             For more information contact:              │
           │                The examprep developers                 │
           │              Medical Board Review Project              │
           │           see the README of examprep for the           │
           │              program's home and its notes              │
           └────────────────────────────────────────────────────────┘







)";

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    ASSERT_TRUE(testbank::Start().ok());
  }
  void TearDown() override {
    testbank::Stop();
    systime::UseSystemClock();
  }

  // Runs the program with keys given at each wait: the first at the welcome screen, the
  // rest in the main menu. Records the screen seen at every key wait.
  int Run(std::vector<std::vector<console::PcKey>> steps) {
    size_t step = 0;
    headless::OnIdle([&, steps] {
      seen.push_back(headless::Screen());
      if (step < steps.size()) {
        for (const console::PcKey& k : steps[step]) {
          if (k.code == 0) headless::PressExtended(k.scan);
          else headless::Press(k.code);
        }
        ++step;
      }
    });
    return shell::RunProgram();
  }

  std::vector<std::string> seen;
};

TEST_F(ShellTest, WelcomeThenMainMenuThenGoodbye) {
  EXPECT_EQ(Run({{{' ', 0}}, {{27, 0}}}), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], kWelcomeScreen);
  EXPECT_EQ(seen[1], kMainMenuScreen);
  EXPECT_EQ(headless::Screen(), kGoodbyeScreen);
  EXPECT_EQ(shell::MainMenuChoice, "E");
  EXPECT_TRUE(shell::QuitRequested);
}

TEST_F(ShellTest, WithoutARecordManagerBothOpensAreShownAndStartUpGoesOn) {
  recmgrtest::StopServer();
  // The first two waits are the pop-ups of the two opens, each closed with Enter; the
  // two closes at the end are shown the same way.
  EXPECT_EQ(Run({{{13, 0}}, {{13, 0}}, {{' ', 0}}, {{27, 0}}, {{13, 0}}, {{13, 0}}}), 0);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_NE(seen[4].find("ERROR CODE     20"), std::string::npos) << seen[4];
  EXPECT_EQ(headless::Screen(), kGoodbyeScreen);
  for (int popup : {0, 1}) {
    EXPECT_NE(seen[popup].find("ERROR CODE     20"), std::string::npos) << seen[popup];
    EXPECT_NE(seen[popup].find("Record Manager Inactive"), std::string::npos);
  }
  EXPECT_TRUE(questions::QuestionFileFailed);
  EXPECT_TRUE(missed::MissedFileFailed);
  EXPECT_EQ(seen[2], kWelcomeScreen);
  EXPECT_EQ(pools::BankPool.Counts[1], 32767);
}

TEST_F(ShellTest, WelcomeColours) {
  headless::OnIdle([] {
    // The block letters and the box, by letter and part.
    EXPECT_EQ(headless::Attr(2, 7), 0x0C);    // Z
    EXPECT_EQ(headless::Attr(6, 13), 0x0B);   // E
    EXPECT_EQ(headless::Attr(10, 19), 0x0E);  // P
    EXPECT_EQ(headless::Attr(14, 25), 0x0D);  // H
    EXPECT_EQ(headless::Attr(1, 46), 0x0C);   // the box
    EXPECT_EQ(headless::Attr(4, 57), 0x0E);   // its text
    EXPECT_EQ(headless::Attr(16, 60), 0x0C);  // the contact lines
    EXPECT_EQ(headless::Attr(23, 20), 0x0C);  // the authorship
    // "Welcome to Z.E.P.H.": the four letters in the colours of their block letters.
    int column = 0;
    for (int k = 1; k <= 80; ++k) {
      if (headless::Text(2, k, 8) == "Z.E.P.H.") column = k;
    }
    ASSERT_GT(column, 0);
    EXPECT_EQ(headless::Attr(2, column), 0x0C);
    EXPECT_EQ(headless::Attr(2, column + 1), 0x0E);
    EXPECT_EQ(headless::Attr(2, column + 2), 0x0B);
    EXPECT_EQ(headless::Attr(2, column + 4), 0x0E);
    EXPECT_EQ(headless::Attr(2, column + 6), 0x0D);
    // "Press any key to continue" covers "Loading questions ..." exactly, blinking.
    EXPECT_EQ(headless::Text(20, 46, 35), "│    Press any key to continue    │");
    for (int k = 51; k <= 75; ++k) EXPECT_EQ(headless::Attr(20, k), 0x8B) << k;
    EXPECT_EQ(headless::Attr(20, 76), 0x0E);
    EXPECT_EQ(headless::ShownCursorLines(), 0x2000);
    headless::PressExtended(scan::kF10);
    headless::OnIdle([] { headless::Press(27); });
  });
  shell::RunProgram();
}

TEST_F(ShellTest, MainMenuColoursAndHighlight) {
  headless::Press(' ');
  headless::OnIdle([] {
    // Hot letters in light red, the rest of the box in yellow on blue; the first item
    // highlighted across the inside of the box.
    for (int k = 28; k <= 52; ++k) EXPECT_EQ(headless::Attr(11, k), 0x0E) << k;
    EXPECT_EQ(headless::Attr(11, 27), 0x1E);
    EXPECT_EQ(headless::Attr(12, 29), 0x0C);  // B
    EXPECT_EQ(headless::Attr(12, 30), 0x1E);
    EXPECT_EQ(headless::Attr(13, 31), 0x0C);  // V of reView
    EXPECT_EQ(headless::Attr(15, 31), 0x0C);  // P of rePorts
    EXPECT_EQ(headless::Attr(16, 29), 0x0C);  // E
    EXPECT_EQ(headless::Attr(1, 1), 0x1E);    // cleared in yellow on blue
    EXPECT_EQ(headless::Attr(25, 1), 0x0E);   // the hint in the message colour
    headless::PressExtended(scan::kDown);
    headless::OnIdle([] {
      EXPECT_EQ(headless::Attr(11, 29), 0x0C);  // R back to its own colour
      EXPECT_EQ(headless::Attr(12, 29), 0x0E);  // B highlighted
      headless::Press(27);
      headless::OnIdle(nullptr);
    });
  });
  shell::RunProgram();
}

TEST_F(ShellTest, EscF10AndEAllEndTheProgram) {
  for (const console::PcKey k : {console::PcKey{27, 0}, {0, scan::kF10}, {'e', 0}, {21, 0}}) {
    headless::Install();
    seen.clear();
    EXPECT_EQ(Run({{{'x', 0}}, {k}}), 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(headless::Screen(), kGoodbyeScreen);
  }
}

TEST_F(ShellTest, MissedRoadsOnAnEmptyMissedFileShowThePopupAndComeBack) {
  // The item highlighted at each wait of the main menu (rows 11 to 16), or 0, and
  // whether the pop-up stood on the screen at that wait.
  std::vector<int> highlighted;
  std::vector<bool> popup;
  auto item = [] {
    for (int row = 11; row <= 16; ++row) {
      if (headless::Attr(row, 28) == 0x0E) return row - 10;
    }
    return 0;
  };
  const std::vector<std::vector<console::PcKey>> steps = {
      {{'m', 0}}, {{' ', 0}}, {{'v', 0}}, {{' ', 0}}, {{27, 0}}};
  size_t step = 0;
  headless::Press(' ');
  headless::OnIdle([&] {
    highlighted.push_back(item());
    popup.push_back(headless::Screen().find("No Questions in file now !!! Press any key to continue") !=
                    std::string::npos);
    for (const console::PcKey& k : steps.at(step)) {
      if (k.code == 0) headless::PressExtended(k.scan);
      else headless::Press(k.code);
    }
    ++step;
  });
  EXPECT_EQ(shell::RunProgram(), 0);
  EXPECT_EQ(highlighted, (std::vector<int>{1, 4, 4, 3, 3}));  // the menu stands behind the pop-up
  EXPECT_EQ(popup, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_TRUE(exam::ExamState.ExamAborted);
}

// The exam roads through the main menu: B exams that end at the results or go on to
// the review, and the missed-pool flag around them. Each stage is one key wait of the
// program; it checks what the student sees and types the keys that follow.
TEST_F(ShellTest, ExamRoadsAndTheMissedPool) {
  testbank::WriteBank({1, 2, 3});
  systime::SetClock({2026, 3, 15}, {10, 0, 0, 0});
  auto shows = [](const char* text) { return headless::Screen().find(text) != std::string::npos; };
  auto stage = [&](const char* text, std::function<void()> keys) {
    return [=] {
      EXPECT_TRUE(shows(text)) << "expected \"" << text << "\" on\n" << headless::Screen();
      keys();
    };
  };
  auto typed = [](std::string keys) { return [keys] { headless::Type(keys); }; };
  auto help = [](char letter) {
    return [letter] {
      headless::PressExtended(scan::kF1);
      headless::Press(static_cast<uint8_t>(letter));
    };
  };
  // One question of category 1, untimed, started from the setup's help menu.
  auto setUpOneQuestion = [] {
    headless::Type("\r1\r1\r");
    headless::PressExtended(scan::kF1);
    headless::Press('s');
  };
  // Answers the one question right or wrong, then ends the exam from the help menu.
  auto answer = [](bool right) {
    return [right] {
      const int correct = exam::ExamState.AnswerOrders[1].CorrectPosition;
      headless::Press(static_cast<uint8_t>('A' + (right ? correct : (correct + 1) % 5)));
      headless::Press('\r');
      headless::PressExtended(scan::kF1);
      headless::Press('e');
    };
  };
  auto emptyTheMissedFile = [] {
    missed::CloseMissedFile();
    testbank::WriteMissed({});
    missed::OpenMissedFile();
  };
  constexpr char kMenu[] = "Review Basic Science";
  constexpr char kNoQuestions[] = "No Questions in file now !!! Press any key to continue";
  constexpr char kSetup[] = "How many questions in your exam?";
  constexpr char kMissedSetup[] = "Missed Basic Science Exam";
  constexpr char kDateQuestion[] = "Do you want to change the date (Y/N)?";

  headless::Stages({
      typed(" "),  // the welcome screen
      stage(kMenu, typed("b")),
      stage(kSetup, setUpOneQuestion),
      stage("Enter the correct answer (A-E)?", answer(true)),
      stage(kDateQuestion, typed("nyn")),  // the date stands, saved, not printed
      // Nothing counted against the student: back to the menu without the review.
      stage("Press any key to return to the main menu.", typed(" ")),
      stage(kMenu,
            [&] {
              EXPECT_EQ(exam::ExamState.WrongCount, 0);
              headless::Type("m");
            }),
      // Nothing was missed yet: the file is empty.
      stage(kNoQuestions, typed(" ")),
      stage(kMenu, typed("b")),
      stage(kSetup, setUpOneQuestion),
      stage("Enter the correct answer (A-E)?", answer(false)),
      stage(kDateQuestion, typed("nyn")),
      stage("Press any key to review your exam.", typed(" ")),
      stage(" Review ", help('r')),
      // The saved miss makes the pool stale: M looks at the file and loads it.
      stage(kMenu,
            [&] {
              EXPECT_TRUE(shell::MissedPoolsStale);
              headless::Type("m");
            }),
      stage(kMissedSetup,
            [&] {
              EXPECT_FALSE(shell::MissedPoolsStale);
              EXPECT_EQ(pools::MissedPoolTotal, 1);
              // From here on the file is empty, which only a look at it can tell.
              emptyTheMissedFile();
              help('r')();
            }),
      // A cancelled setup returns to the menu; the next M does not look at the file again.
      stage(kMenu, typed("m")),
      stage(kMissedSetup, help('r')),
      // V looks at the file every time.
      stage(kMenu, typed("v")),
      stage(kNoQuestions, typed(" ")),
      stage(kMenu, [] { headless::Press(27); }),
  });
  EXPECT_EQ(shell::RunProgram(), 0);
  headless::OnIdle(nullptr);
  EXPECT_EQ(headless::Screen(), kGoodbyeScreen);
}

}  // namespace
