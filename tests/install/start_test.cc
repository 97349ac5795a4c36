// The data directory that ./run sets up (scripts/start.sh, run with the build's
// programs): made for the user alone, the sample bank put in when the directory has no
// bank or an empty one and never over a bank of questions, and a private print file
// when no printer is set up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "recmgr/testing.h"
#include "tests/e2e/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

mode_t Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recmgrtest::StartServer().ok());
    dir = recmgrtest::Directory() + "/exams";
  }
  void TearDown() override { recmgrtest::StopServer(); }

  // The number of questions in dir's bank, from qbank list.
  int Questions() {
    std::string output;
    EXPECT_EQ(recmgrtest::RunCommand(e2e::Binary("qbank") + " list '" + dir + "'", &output), 0) << output;
    const size_t total = output.rfind("Total: ");
    return total == std::string::npos ? -1 : std::atoi(output.c_str() + total + 7);
  }

  // A bank of its own in dir, from a source of these questions.
  void Import(const std::string& source) {
    fs::create_directories(dir);
    const std::string path = recmgrtest::Directory() + "/source.txt";
    std::ofstream(path) << source;
    std::string output;
    ASSERT_EQ(recmgrtest::RunCommand(e2e::Binary("qbank") + " import '" + path + "' '" + dir + "'", &output), 0)
        << output;
  }

  // Runs the script to examprep's welcome screen and leaves examprep again. The print
  // queue is made unknown, so the print file is used whatever this machine has.
  void Start() {
    e2e::Session s({.program = std::string(EXAMPREP_SOURCE_DIR) + "/scripts/start.sh",
                    .env = {"CUPS_SERVER=/nonexistent/cups.sock"},
                    .args = {EXAMPREP_BIN_DIR, dir}});
    ASSERT_TRUE(s.WaitForText("Press any key to continue", kWaitMs)) << s.Screen();
    s.Send(" ");
    ASSERT_TRUE(s.WaitForText("Review Basic Science", kWaitMs)) << s.Screen();
    s.Key(VTERM_KEY_ESCAPE);
    EXPECT_EQ(s.WaitExit(kWaitMs), 0);
  }

  std::string dir;
};

constexpr char kOneQuestion[] =
    "Question: 1\n"
    "Text: What is this?\n"
    "A: a\nB: b\nC: c\nD: d\nE: e\n"
    "Answer: A\n"
    "Explain: It is a.\n";

TEST_F(StartTest, NewDirectoryIsPrivateAndGetsTheSampleBank) {
  unsetenv("EXAMPREP_LPT1");
  Start();
  EXPECT_EQ(Mode(dir), 0700u);
  EXPECT_GT(Questions(), 1);
  EXPECT_EQ(Mode(dir + "/printer.txt"), 0600u);
}

// examprep leaves an empty bank where it ran without one; the script fills it.
TEST_F(StartTest, EmptyBankGetsTheSampleBank) {
  Import("");
  ASSERT_EQ(Questions(), 0);
  Start();
  EXPECT_GT(Questions(), 1);
}

TEST_F(StartTest, BankOfQuestionsAndPrinterSettingAreKept) {
  Import(kOneQuestion);
  setenv("EXAMPREP_LPT1", (recmgrtest::Directory() + "/lpt1").c_str(), 1);
  Start();
  EXPECT_EQ(Questions(), 1);
  EXPECT_FALSE(fs::exists(dir + "/printer.txt"));
}

}  // namespace
