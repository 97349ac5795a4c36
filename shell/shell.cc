// Start-up, the main menu and shut-down.
#include "shell/shell.h"

#include <string_view>

#include "common/shared.h"
#include "exam/pick.h"
#include "exam/results.h"
#include "exam/runner.h"
#include "exam/setup.h"
#include "exam/state.h"
#include "platform/console.h"
#include "platform/lpt.h"
#include "review/examreview.h"
#include "review/reports.h"
#include "review/study.h"
#include "screen/colours.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "storage/missed.h"
#include "storage/pools.h"
#include "storage/questions.h"
#include "storage/scores.h"

namespace shell {

namespace {

// --- The main menu -------------------------------------------------------------------------

constexpr int kMenuRow = 10;
constexpr int kMenuColumn = 27;
constexpr int kMenuItems = 6;
constexpr std::string_view kMenuItemTexts[kMenuItems] = {
    "Review Basic Science", "Basic Science Exam", "reView Missed questions",
    "Missed Questions Exam", "rePorts", "Exit",
};
images::StoredImage<27, 8> menuImage;

// --- The welcome screen --------------------------------------------------------------------

constexpr int kWelcomeColumn = 7;
constexpr int kLoadingRow = 20;
constexpr int kLoadingColumn = 55;
constexpr int kPressKeyColumn = 51;
constexpr std::string_view kLoadingText = "Loading questions ...";
constexpr std::string_view kPressKeyText = "Press any key to continue";

// The four block letters, each five rows high and drawn with the letter itself,
// stepping down and to the right, with a word in spaced capitals beside the middle row.
struct BlockLetter {
  std::string_view rows[5];
  int firstRow;
  int column;
  std::string_view word;
  uint8_t colour;
};
constexpr BlockLetter kBlockLetters[4] = {
    {{"ZZZZZ", "   Z ", "  Z  ", " Z   ", "ZZZZZ"}, 2, 1, "Z E A L", colours::kLightRed},
    {{"EEEEE", "E    ", "EEEE ", "E    ", "EEEEE"}, 6, 7, "E X C E L", colours::kLightCyan},
    {{"PPPP ", "P   P", "PPPP ", "P    ", "P    "},
     10,
     13,
     "P R E P A R E",
     colours::kYellowOnBlack},
    {{"H   H", "H   H", "HHHHH", "H   H", "H   H"}, 14, 19, "H E A L", colours::kLightMagenta},
};

// The box on the right: its rows of text, centred inside it.
constexpr int kBoxLeft = 40;
constexpr int kBoxRight = 74;
struct BoxLine {
  int row;
  std::string_view text;
  uint8_t colour;
};
constexpr BoxLine kWelcomeLines[] = {
    {2, "Welcome to Z.E.P.H.", colours::kYellowOnBlack},
    {4, "This review and exam was", colours::kYellowOnBlack},
    {5, "designed to help you master a", colours::kYellowOnBlack},
    {6, "large amount of information in", colours::kYellowOnBlack},
    {7, "a fun, fast and efficient way", colours::kYellowOnBlack},
    {8, "in order to pass any type of", colours::kYellowOnBlack},
    {9, "medical boards exam.", colours::kYellowOnBlack},
    {11, "We hope you will find it easy", colours::kYellowOnBlack},
    {12, "to use and helpful to your", colours::kYellowOnBlack},
    {13, "success.", colours::kYellowOnBlack},
    {15, "For comments please write to:", colours::kYellowOnBlack},
    {16, "The examprep developers", colours::kLightRed},
    {17, "Medical Board Review Project", colours::kLightRed},
    {18, "see the README of examprep", colours::kLightRed},
};
constexpr std::string_view kAuthorship[2] = {
    "examprep: review and practice exams for the basic-science",
    "medical board examinations, written by the examprep developers",
};
images::StoredImage<74, 24> welcomeImage;

// --- The goodbye screen ----------------------------------------------------------------------

constexpr int kGoodbyeRow = 8;
constexpr int kGoodbyeColumn = 12;
constexpr BoxLine kGoodbyeLines[] = {
    {2, "We hope that this has been a very informative session.", colours::kLightCyan},
    {3, "See you again soon. Thank-you for using Z.E.P.H.", colours::kLightCyan},
    {5, "For more information contact:", colours::kLightCyan},
    {6, "The examprep developers", colours::kLightRed},
    {7, "Medical Board Review Project", colours::kLightRed},
    {8, "see the README of examprep for the", colours::kLightRed},
    {9, "program's home and its notes", colours::kLightRed},
};
images::StoredImage<58, 10> goodbyeImage;

// Writes text centred between two columns (inclusive) of an image row.
int PutCentred(uint8_t* cells, int width, int row, int first, int last, std::string_view text,
               uint8_t colour) {
  const int column = first + (last - first + 1 - static_cast<int>(text.size())) / 2;
  images::PutImageText(cells, width, row, column, text, colour);
  return column;
}

// Colours the four letters of "Z.E.P.H." as their block letters, from column.
void ColourInitials(uint8_t* cells, int width, int row, int column) {
  for (int i = 0; i < 4; ++i) {
    images::PaintImage(cells, width, row, column + 2 * i, 1, kBlockLetters[i].colour);
  }
}

void ComposeMenuImage() {
  keys::ComposeMenuBox(menuImage, 3, kMenuItemTexts, kMainMenuKeys, colours::kLightRed);
}

void ComposeWelcomeImage() {
  uint8_t* cells = welcomeImage.cells();
  const int width = welcomeImage.kWidth;
  const int rows = welcomeImage.kRows;
  images::ComposeImage(cells, width, rows, {}, colours::kYellowOnBlack);
  for (const BlockLetter& letter : kBlockLetters) {
    for (int r = 0; r < 5; ++r) {
      images::PutImageText(cells, width, letter.firstRow + r, letter.column, letter.rows[r],
                           letter.colour);
    }
    images::PutImageText(cells, width, letter.firstRow + 2, letter.column + 7, letter.word,
                         letter.colour);
  }
  images::DrawBox(cells, width, 1, kBoxLeft, kBoxRight - kBoxLeft + 1, 21, colours::kLightRed);
  for (const BoxLine& line : kWelcomeLines) {
    const int column =
        PutCentred(cells, width, line.row, kBoxLeft + 1, kBoxRight - 1, line.text, line.colour);
    if (line.row == 2) {
      ColourInitials(cells, width, 2, column + static_cast<int>(line.text.find("Z.E.P.H.")));
    }
  }
  PutCentred(cells, width, 23, 1, width, kAuthorship[0], colours::kLightRed);
  PutCentred(cells, width, 24, 1, width, kAuthorship[1], colours::kLightRed);
}

void ComposeGoodbyeImage() {
  uint8_t* cells = goodbyeImage.cells();
  const int width = goodbyeImage.kWidth;
  const int rows = goodbyeImage.kRows;
  images::ComposeImage(cells, width, rows, {}, colours::kYellowOnBlack);
  images::DrawBox(cells, width, 1, 1, width, rows, colours::kYellowOnBlack);
  for (const BoxLine& line : kGoodbyeLines) {
    const int column = PutCentred(cells, width, line.row, 2, width - 1, line.text, line.colour);
    if (line.row == 3) {
      ColourInitials(cells, width, 3, column + static_cast<int>(line.text.find("Z.E.P.H.")));
    }
  }
}

// A full screen drawn without waiting: cleared first, not saved.
template <int W, int R>
void ShowFullScreen(images::StoredImage<W, R>& image, int row, int column) {
  images::DefineForm(image, row, column, colours::kYellowOnBlack);
  images::PrepareImage(image.cells(), W * R, image.prepared());
  images::ShowForm(0, false, 0, 0, 0, 0, row, column, 0, 0, true, false, true);
}

void ComposeImages() {
  static bool composed = false;
  if (composed) return;
  ComposeMenuImage();
  ComposeWelcomeImage();
  ComposeGoodbyeImage();
  composed = true;
}

void StartUp() {
  ComposeImages();
  images::InitScreenRuntime();
  // Printed questions go out on this channel for the whole run; each page is a job.
  lpt::PrinterOutput.Open(true);
  // Ctrl-Break needs no switching off: the terminal runs raw and delivers Ctrl-C and
  // Ctrl-Break as keys.
  shared::HideCursor();
  MainMenuChoice.clear();
  MissedPoolsStale = true;
  scores::ScoreFileFailed = false;
  console::ClrScr();
  pools::InitCategoryRanges();
  QuitRequested = false;
  exam::ExamState.ExamAborted = false;
  // A file that fails to open is shown in the status pop-up; start-up goes on, and its
  // reads find nothing.
  questions::QuestionFileFailed = false;
  questions::OpenQuestionFile();
  missed::MissedFileFailed = false;
  missed::OpenMissedFile();
  // The bank's catalogue is asked for now and comes while the welcome screen is drawn.
  pools::PrepareBankPools();
  ShowWelcome();
  console::SetTextAttribute(colours::kLightCyan);
  console::GotoXY(kLoadingColumn, kLoadingRow);
  console::Write(kLoadingText);
  // Loading waits for nothing, so the screen is shown now: the text stands while it runs.
  console::Present();
  pools::LoadBankPools();
  console::SetTextAttribute(colours::kLightCyanBlinking);
  console::GotoXY(kPressKeyColumn, kLoadingRow);
  console::Write(kPressKeyText);
  shared::WaitAnyKey();
}

// The exam road shared by B and M; every step runs only while the exam stands.
void RunExamFlow() {
  if (!exam::ExamState.ExamAborted) setup::RunExamSetup();
  if (!exam::ExamState.ExamAborted) {
    pick::PickExamQuestions();
    pick::ShuffleExam();
    console::SetTextAttribute(colours::kYellowOnBlack);
    runner::RunExam();
  }
  if (!exam::ExamState.ExamAborted) {
    results::RunResults();
    console::SetTextAttribute(colours::kYellowOnBlack);
    if (exam::ExamState.WrongCount != 0) examreview::ExamReview();
  }
}

// The section menu and the study review, until the student leaves the menu.
void RunStudyLoop() {
  do {
    study::SubjectMenu();
    if (study::SelectedSection != study::kExit) study::StudyReview();
  } while (study::SelectedSection != study::kExit);
}

void Dispatch() {
  exam::ExamRecord& state = exam::ExamState;
  switch (MainMenuChoice.empty() ? '\0' : MainMenuChoice[0]) {
    case 'M':
      if (MissedPoolsStale) {
        if (!missed::FindMissedNear(1)) {
          state.ExamAborted = true;
          study::NoQuestionsInFilePopup();
        } else {
          pools::LoadMissedPools();
          MissedPoolsStale = false;
          // A setup abandoned earlier must not keep this exam from starting.
          state.ExamAborted = false;
        }
      } else {
        state.ExamAborted = false;
      }
      state.ExamTitle = exam::kMissedExamTitle;
      RunExamFlow();
      break;
    case 'B':
      state.ExamTitle = exam::kBankExamTitle;
      state.ExamAborted = false;
      RunExamFlow();
      break;
    case 'R':
      RunStudyLoop();
      break;
    case 'V':
      if (!missed::FindMissedNear(1)) {
        state.ExamAborted = true;
        study::NoQuestionsInFilePopup();
        break;
      }
      if (MissedPoolsStale) {
        pools::LoadMissedPools();
        MissedPoolsStale = false;
      }
      RunStudyLoop();
      break;
    case 'P':
      reports::ScoreReports();
      break;
    case 'E':
      QuitRequested = true;
      break;
    default:
      break;
  }
}

}  // namespace

void MainMenu() {
  ComposeImages();
  if (keys::RunMenu(MainMenuChoice, menuImage, kMenuRow, kMenuColumn, kMainMenuKeys, kMenuItems) ==
      '\0') {
    MainMenuChoice = "E";
  }
}

void ShowWelcome() {
  ComposeImages();
  ShowFullScreen(welcomeImage, 1, kWelcomeColumn);
}

void ShowGoodbye() {
  ComposeImages();
  ShowFullScreen(goodbyeImage, kGoodbyeRow, kGoodbyeColumn);
}

int RunProgram() {
  StartUp();
  while (!QuitRequested) {
    MainMenu();
    Dispatch();
  }
  questions::CloseQuestionFile();
  missed::CloseMissedFile();
  lpt::PrinterOutput.Close();
  ShowGoodbye();
  return 0;
}

}  // namespace shell
