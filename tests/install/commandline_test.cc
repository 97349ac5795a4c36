// examprep's command line: --help and --version, a wrong command line refused with a
// usage on standard error and exit code 2 before anything is made, and examprep DIR
// running in DIR, made for the user alone when it is missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "recmgr/testing.h"
#include "tests/e2e/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

std::string FileText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs examprep with these arguments in cwd, without a terminal; its output is kept
// outside cwd.
Outcome Examprep(const std::string& cwd, const std::string& arguments) {
  const std::string outputs = e2e::TemporaryDirectory();
  std::string ignored;
  Outcome run;
  run.code = recmgrtest::RunCommand("{ cd '" + cwd + "' && '" + e2e::Binary("examprep") + "' " + arguments + " >'" +
                                        outputs + "/out' 2>'" + outputs + "/err' </dev/null; }",
                                    &ignored);
  run.out = FileText(outputs + "/out");
  run.err = FileText(outputs + "/err");
  fs::remove_all(outputs);
  return run;
}

TEST(CommandLineTest, HelpAndVersionOnStandardOutput) {
  const std::string cwd = e2e::TemporaryDirectory();
  const Outcome help = Examprep(cwd, "--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: examprep [DIR]\n")) << help.out;
  EXPECT_EQ(help.err, "");
  const Outcome version = Examprep(cwd, "--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("examprep ") + cli::Version() + "\n");
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(fs::is_empty(cwd));
  fs::remove_all(cwd);
}

// A wrong command line says so on standard error and makes nothing: neither the named
// directories nor a data file in the current one.
TEST(CommandLineTest, WrongCommandLinesMakeNothing) {
  const struct {
    const char* arguments;
    const char* message;
  } kCases[] = {
      {"--bogus", "examprep: unknown option --bogus\n"},
      {"-x new", "examprep: unknown option -x\n"},
      {"new --bogus", "examprep: unknown option --bogus\n"},
      {"one two", "examprep: more than one directory\n"},
      {"-- one two", "examprep: more than one directory\n"},
  };
  for (const auto& [arguments, message] : kCases) {
    SCOPED_TRACE(arguments);
    const std::string cwd = e2e::TemporaryDirectory();
    const Outcome run = Examprep(cwd, arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string(message) + "usage: examprep [--help | --version] [DIR]\n");
    EXPECT_TRUE(fs::is_empty(cwd));
    fs::remove_all(cwd);
  }
}

TEST(CommandLineTest, DirectoryThatCannotBeEnteredIsAnError) {
  const std::string cwd = e2e::TemporaryDirectory();
  std::ofstream(cwd + "/file") << "x";
  const Outcome run = Examprep(cwd, "file/exams");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "examprep: file/exams: Not a directory\n");
  fs::remove_all(cwd);
}

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(recmgrtest::StartServer().ok()); }
  void TearDown() override { recmgrtest::StopServer(); }

  // Runs examprep DIR from the fixture's directory to the welcome screen and out again.
  void RunIn(const std::string& dir) {
    e2e::Session s({.program = e2e::Binary("examprep"), .cwd = recmgrtest::Directory(), .args = {dir}});
    ASSERT_TRUE(s.WaitForText("Press any key to continue", kWaitMs)) << s.Screen();
    s.Send(" ");
    ASSERT_TRUE(s.WaitForText("Review Basic Science", kWaitMs)) << s.Screen();
    s.Key(VTERM_KEY_ESCAPE);
    EXPECT_EQ(s.WaitExit(kWaitMs), 0);
  }
};

mode_t Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A missing directory, and those above it, are made for the user alone; the data files
// are made there and not in the current directory.
TEST_F(DirectoryTest, MissingDirectoryIsMadePrivate) {
  const fs::path cwd = recmgrtest::Directory();
  RunIn("a/b");
  EXPECT_EQ(Mode(cwd / "a"), 0700u);
  EXPECT_EQ(Mode(cwd / "a/b"), 0700u);
  EXPECT_TRUE(fs::exists(cwd / "a/b/Question.000"));
  EXPECT_TRUE(fs::exists(cwd / "a/b/Missed.000"));
  EXPECT_FALSE(fs::exists(cwd / "Question.000"));
}

// A directory that exists keeps its mode; without DIR the current directory is used.
TEST_F(DirectoryTest, ExistingDirectoryAndCurrentDirectory) {
  const fs::path cwd = recmgrtest::Directory();
  fs::create_directory(cwd / "shared");
  fs::permissions(cwd / "shared", fs::perms(0750));
  RunIn(cwd / "shared");
  EXPECT_EQ(Mode(cwd / "shared"), 0750u);
  EXPECT_TRUE(fs::exists(cwd / "shared/Question.000"));

  e2e::Session s({.program = e2e::Binary("examprep"), .cwd = cwd});
  ASSERT_TRUE(s.WaitForText("Press any key to continue", kWaitMs)) << s.Screen();
  EXPECT_TRUE(fs::exists(cwd / "Question.000"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Review Basic Science", kWaitMs)) << s.Screen();
  s.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s.WaitExit(kWaitMs), 0);
}

}  // namespace
