// The manual pages in man/: every page passes groff's and mandoc's checks without a
// warning, and the programs' pages have the sections a reader looks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recmgr/testing.h"

namespace {

namespace fs = std::filesystem;

// Two independent checks on the manual sources. One runs every file directly in man/ whose
// extension is a dot and a digit from 1 to 9 through two external linters. The other works from a
// fixed table of program pages and searches their raw text for headings and variable names, so a
// page missing from the table is only linted.
std::vector<fs::path> Pages() {
  std::vector<fs::path> pages;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(EXAMPREP_SOURCE_DIR) / "man")) {
    const std::string extension = entry.path().extension().string();
    if (extension.size() == 2 && extension[1] >= '1' && extension[1] <= '9') pages.push_back(entry.path());
  }
  return pages;
}

TEST(ManualTest, EveryPagePassesTheLintsWithoutAWarning) {
  const std::vector<fs::path> pages = Pages();
  // Without this, an empty list would let the loop below pass having checked nothing.
  ASSERT_FALSE(pages.empty());
  for (const fs::path& page : pages) {
    for (const std::string lint : {"groff -ww -z -man", "mandoc -T lint"}) {
      std::string output;
      const int code = recmgrtest::RunCommand(lint + " '" + page.string() + "'", &output);
      EXPECT_EQ(code, 0) << lint << " " << page.filename();
      // Checked besides the exit code because groff can warn and still exit with 0.
      EXPECT_EQ(output, "") << lint << " " << page.filename();
    }
  }
}

// Each program's page, with the environment variables that program reads.
TEST(ManualTest, ProgramPagesHaveTheirSections) {
  const std::vector<std::string> sections = {"NAME",        "SYNOPSIS",    "DESCRIPTION", "FILES",
                                             "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"};
  const struct {
    const char* page;
    std::vector<std::string> variables;
  } kPages[] = {
      {"examprep.1", {"RECMGR_SOCKET", "XDG_RUNTIME_DIR", "EXAMPREP_LPT1", "NO_COLOR", "RECMGR_TIMEOUT_MS", "TERM"}},
      {"recmgr.1", {"RECMGR_SOCKET", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "LISTEN_FDS"}},
      {"recstop.1", {"RECMGR_SOCKET", "XDG_RUNTIME_DIR", "RECMGR_TIMEOUT_MS"}},
      {"qbank.1", {"RECMGR_SOCKET", "XDG_RUNTIME_DIR", "RECMGR_TIMEOUT_MS"}},
      {"examstats.1", {"RECMGR_SOCKET", "XDG_RUNTIME_DIR", "RECMGR_TIMEOUT_MS", "LC_ALL"}},
  };
  for (const auto& [page, variables] : kPages) {
    std::ifstream in(fs::path(EXAMPREP_SOURCE_DIR) / "man" / page);
    ASSERT_TRUE(in) << page;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (const std::string& section : sections) {
      // The newlines on both sides make the heading match as a whole line, so the name within a
      // sentence or a longer heading does not count.
      EXPECT_NE(text.find("\n.SH " + section + "\n"), std::string::npos) << page << ": " << section;
    }
    const size_t environment = text.find("\n.SH ENVIRONMENT\n");
    // Starting one past the match keeps the search from finding the ENVIRONMENT heading again.
    // When that section is the last, end is npos, the largest size_t, and at < end still holds.
    const size_t end = text.find("\n.SH ", environment + 1);
    for (const std::string& variable : variables) {
      const size_t at = text.find("\n.B " + variable + "\n", environment);
      EXPECT_TRUE(at != std::string::npos && at < end) << page << ": " << variable;
    }
  }
}

}  // namespace
