// How ./run builds (scripts/build.sh), on a one-file project: it says that it builds
// when there is something to build, and only then; a failed build shows the compiler's
// errors without the progress lines, and exits 1. And the project itself builds its
// programs where the test tools are missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "recmgr/testing.h"
#include "tests/e2e/session.h"

namespace {

namespace fs = std::filesystem;

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = e2e::TemporaryDirectory();
    fs::create_directory(root + "/source");
    std::ofstream(root + "/source/CMakeLists.txt") << "cmake_minimum_required(VERSION 3.20)\n"
                                                      "project(fixture C)\n"
                                                      "add_executable(hello hello.c)\n";
    Write("int main(void) { return 0; }\n");
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& program) { std::ofstream(root + "/source/hello.c") << program; }

  // Runs the build with these options; its exit code, and what it said in output.
  int Build(const std::string& options, std::string* output) {
    return recmgrtest::RunCommand("{ '" EXAMPREP_SOURCE_DIR "/scripts/build.sh' '" + root + "/source' '" + root +
                                      "/build' " + options + " >/dev/null; }",
                                  output);
  }

  std::string root;
};

TEST_F(BuildTest, SaysSoOnlyWhenItBuilds) {
  std::string said;
  ASSERT_EQ(Build("", &said), 0) << said;
  EXPECT_EQ(said, "building examprep, the first time takes a minute ...\n");
  EXPECT_TRUE(fs::exists(root + "/build/hello"));

  ASSERT_EQ(Build("", &said), 0) << said;
  EXPECT_EQ(said, "");

  Write("int main(void) { return 1; }\n");
  ASSERT_EQ(Build("", &said), 0) << said;
  EXPECT_EQ(said, "building examprep ...\n");

  // Other options configure the build again.
  ASSERT_EQ(Build("-DCMAKE_BUILD_TYPE=Release", &said), 0) << said;
  EXPECT_EQ(said, "building examprep ...\n");
  std::ifstream cache(root + "/build/CMakeCache.txt");
  const std::string text{std::istreambuf_iterator<char>(cache), {}};
  EXPECT_NE(text.find("CMAKE_BUILD_TYPE:STRING=Release"), std::string::npos);
}

TEST_F(BuildTest, FailedBuildShowsTheErrors) {
  std::string said;
  ASSERT_EQ(Build("", &said), 0) << said;
  Write("int main(void) { return }\n");
  ASSERT_EQ(Build("", &said), 1) << said;
  EXPECT_TRUE(said.starts_with("building examprep ...\nexamprep: the build failed:\n")) << said;
  EXPECT_NE(said.find("hello.c:1:"), std::string::npos) << said;
  EXPECT_NE(said.find("error"), std::string::npos) << said;
  EXPECT_EQ(said.find("%]"), std::string::npos) << said;
}

// Without GoogleTest the tests are off, and the programs, and nothing else, are built;
// without the JSON library the tests are off too.
TEST(TestToolsTest, ProgramsBuildWithoutThem) {
  const std::string build = e2e::TemporaryDirectory();
  std::string output;
  ASSERT_EQ(recmgrtest::RunCommand(std::string(EXAMPREP_CMAKE) + " -S '" EXAMPREP_SOURCE_DIR "' -B '" + build +
                                       "' -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                   &output),
            0)
      << output;
  EXPECT_NE(output.find("tests are off"), std::string::npos) << output;
  ASSERT_EQ(recmgrtest::RunCommand(std::string(EXAMPREP_CMAKE) + " --build '" + build + "' -j4", &output), 0)
      << output;
  std::set<std::string> built;
  for (const fs::directory_entry& entry : fs::directory_iterator(build + "/bin")) {
    built.insert(entry.path().filename().string());
  }
  built.erase("examstats");  // a program too, where the build has it
  EXPECT_EQ(built, (std::set<std::string>{"examprep", "qbank", "recmgr", "recstop"}));
  fs::remove_all(build);

  const std::string withoutJson = e2e::TemporaryDirectory();
  EXPECT_EQ(recmgrtest::RunCommand(std::string(EXAMPREP_CMAKE) + " -S '" EXAMPREP_SOURCE_DIR "' -B '" + withoutJson +
                                       "' -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON",
                                   &output),
            0)
      << output;
  EXPECT_NE(output.find("tests are off"), std::string::npos) << output;
  fs::remove_all(withoutJson);
}

}  // namespace
