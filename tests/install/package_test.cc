// cpack -G DEB on the build: a package named examprep, under the usual file name, that
// holds the programs and their files under /usr and depends on the libraries the
// programs load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cli.h"
#include "recmgr/testing.h"
#include "tests/e2e/session.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = e2e::TemporaryDirectory();
    std::string output;
    ASSERT_EQ(recmgrtest::RunCommand(std::string(EXAMPREP_CPACK) + " -G DEB --config '" + EXAMPREP_BUILD_DIR +
                                         "/CPackConfig.cmake' -B '" + dir + "'",
                                     &output),
              0)
        << output;
    ASSERT_EQ(recmgrtest::RunCommand("dpkg --print-architecture", &architecture), 0);
    architecture = Trimmed(architecture);
    deb = dir + "/examprep_" + cli::Version() + "_" + architecture + ".deb";
    ASSERT_TRUE(fs::exists(deb)) << "no " << deb << " in:\n" << output;
  }
  void TearDown() override { fs::remove_all(dir); }

  // A control field of the package.
  std::string Field(const std::string& name) {
    std::string value;
    EXPECT_EQ(recmgrtest::RunCommand("dpkg-deb -f '" + deb + "' " + name, &value), 0) << value;
    return Trimmed(value);
  }

  std::string dir;
  std::string architecture;
  std::string deb;
};

TEST_F(PackageTest, ControlFields) {
  EXPECT_EQ(Field("Package"), "examprep");
  EXPECT_EQ(Field("Version"), cli::Version());
  EXPECT_EQ(Field("Architecture"), architecture);
  EXPECT_NE(Field("Maintainer"), "");
  const std::vector<std::string> description = Lines(Field("Description"));
  ASSERT_GE(description.size(), 2u);
  EXPECT_EQ(description[0], "text-mode review and practice exams for the basic-science boards");
  // From dpkg-shlibdeps: the libraries the programs link, each with its package.
  const std::string depends = Field("Depends");
  for (const char* library : {"libc6", "libncursesw6", "libtinfo6", "libsqlite3-0", "libstdc++6"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " not in: " << depends;
  }
  // No program links the spooler's library: examprep loads it when it prints to the
  // spooler, so it is only recommended.
  EXPECT_EQ(depends.find("libcups"), std::string::npos) << depends;
  EXPECT_NE(Field("Recommends").find("libcups2"), std::string::npos);
}

TEST_F(PackageTest, HoldsTheInstalledFilesUnderUsr) {
  std::string listing;
  ASSERT_EQ(recmgrtest::RunCommand("dpkg-deb -c '" + deb + "'", &listing), 0) << listing;
  std::vector<std::string> files;
  for (const std::string& line : Lines(listing)) {
    // "-rwxr-xr-x root/root 123 2024-01-01 00:00 ./usr/bin/examprep"
    if (line.empty() || line[0] != '-') continue;
    files.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
  }
  for (const char* needed :
       {"./usr/bin/examprep", "./usr/bin/recmgr", "./usr/bin/recstop", "./usr/bin/qbank",
        "./usr/share/examprep/sample-bank.txt", "./usr/share/man/man1/examprep.1"}) {
    EXPECT_NE(std::find(files.begin(), files.end(), needed), files.end()) << needed << " not in:\n" << listing;
  }
  for (const std::string& file : files) {
    const bool known = file.starts_with("./usr/bin/") || file.starts_with("./usr/share/examprep/") ||
                       file.starts_with("./usr/share/man/man") || file.starts_with("./usr/lib/systemd/user/");
    EXPECT_TRUE(known) << "packaged where nothing belongs: " << file;
  }
}

}  // namespace
