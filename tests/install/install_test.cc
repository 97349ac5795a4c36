// cmake --install into a fresh prefix: the files a user needs land where the system
// looks for them, nothing of the test suite comes along, and the first commands of
// examprep(1) take the installed programs to the main menu on the sample bank.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "recmgr/testing.h"
#include "tests/e2e/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;
// The programs a prefix may hold; examstats joins when the build has it.
const std::set<std::string> kPrograms = {"examprep", "recmgr", "recstop", "qbank", "examstats"};

// Every regular file under root, as a path relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  if (!fs::exists(root)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(root).string());
  }
  return files;
}

std::string Install(const std::string& prefix) {
  std::string output;
  const int code = recmgrtest::RunCommand(std::string(EXAMPREP_CMAKE) + " --install '" + EXAMPREP_BUILD_DIR +
                                              "' --prefix '" + prefix + "'",
                                          &output);
  return code == 0 ? "" : "cmake --install failed: " + output;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = e2e::TemporaryDirectory();
    prefix = root + "/usr";
    const std::string failure = Install(prefix);
    ASSERT_EQ(failure, "");
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root;
  std::string prefix;
};

TEST_F(InstallTest, InstallsWhatAUserNeedsAndNothingElse) {
  const std::set<std::string> installed = FilesUnder(prefix);
  for (const char* needed :
       {"bin/examprep", "bin/recmgr", "bin/recstop", "bin/qbank", "share/examprep/sample-bank.txt",
        "share/man/man1/examprep.1", "share/man/man1/recmgr.1", "share/man/man1/recstop.1"}) {
    EXPECT_TRUE(installed.count(needed)) << needed;
  }
  // Every page, format sample and user unit of the source tree is installed.
  const fs::path source = EXAMPREP_SOURCE_DIR;
  for (const std::string& page : FilesUnder(source / "man")) {
    const std::string section = page.substr(page.size() - 1);
    EXPECT_TRUE(installed.count("share/man/man" + section + "/" + page)) << page;
  }
  for (const std::string& sample : FilesUnder(source / "data/samples")) {
    EXPECT_TRUE(installed.count("share/examprep/samples/" + sample)) << sample;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(source / "recmgr")) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".socket" || extension == ".service") {
      EXPECT_TRUE(installed.count("lib/systemd/user/" + entry.path().filename().string())) << entry.path();
    }
  }

  // Nothing else: the programs in bin/, data, manuals and units in their places.
  for (const std::string& file : installed) {
    const fs::path path = file;
    const std::string top = path.begin()->string();
    if (top == "bin") {
      EXPECT_TRUE(kPrograms.count(path.filename().string())) << "not a program of the package: " << file;
      struct stat st {};
      ASSERT_EQ(stat((prefix + "/" + file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0111, 0111u) << file;
    } else {
      const bool known = file.starts_with("share/examprep/") || file.starts_with("share/man/man") ||
                         file.starts_with("lib/systemd/user/");
      EXPECT_TRUE(known) << "installed where nothing belongs: " << file;
    }
  }
}

// examprep(1) begins with the way from a fresh account to the main menu: the record
// manager, the sample bank in a directory, examprep in that directory.
TEST_F(InstallTest, FirstCommandsReachTheMainMenuOnTheSampleBank) {
  const std::string bin = prefix + "/bin/";
  // A record manager of this test's own, and its log kept here too.
  fs::create_directory(root + "/run");
  setenv("RECMGR_SOCKET", (root + "/run/recmgr.sock").c_str(), 1);
  setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
  const std::string dir = root + "/home/exams";

  std::string output;
  ASSERT_EQ(recmgrtest::RunCommand(bin + "recmgr start", &output), 0) << output;
  struct StopServer {
    std::string recstop;
    ~StopServer() {
      std::string ignored;
      recmgrtest::RunCommand(recstop, &ignored);
    }
  } stop{bin + "recstop"};

  // The installed sample bank, put in place in a directory that does not exist yet.
  ASSERT_EQ(recmgrtest::RunCommand(bin + "qbank sample '" + dir + "'", &output), 0) << output;
  ASSERT_EQ(recmgrtest::RunCommand(bin + "qbank list '" + dir + "'", &output), 0) << output;
  const size_t total = output.rfind("Total: ");
  ASSERT_NE(total, std::string::npos) << output;
  const int questions = std::atoi(output.c_str() + total + 7);
  EXPECT_GT(questions, 0);

  e2e::Session s({.program = bin + "examprep", .args = {dir}});
  ASSERT_TRUE(s.WaitForText("Press any key to continue", kWaitMs)) << s.Screen();
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Review Basic Science", kWaitMs)) << s.Screen();
  // The exam setup counts the bank's questions.
  s.Send("b");
  ASSERT_TRUE(s.WaitForText("Total Pool Questions", kWaitMs)) << s.Screen();
  s.Settle();
  char expected[32];
  std::snprintf(expected, sizeof expected, "Total Pool Questions  %5d", questions);
  EXPECT_EQ(s.Text(19, 17, 27), expected) << s.Screen();
  s.FunctionKey(10);
  ASSERT_TRUE(s.WaitForText("Abort (Y/N)?", kWaitMs)) << s.Screen();
  s.Send("y");
  ASSERT_TRUE(s.WaitForText("Review Basic Science", kWaitMs)) << s.Screen();
  s.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s.WaitExit(kWaitMs), 0);
}

}  // namespace
