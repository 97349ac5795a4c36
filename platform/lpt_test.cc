// Whether LPT1 is ready, by what EXAMPREP_LPT1 names.
#include "platform/lpt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(LptTest, ReadyWhenThePathOpensForWriting) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lpt_test";
  std::filesystem::create_directories(dir);
  const struct {
    const char* name;
    std::string path;
    bool ready;
  } kCases[] = {
      {"unset", "", false},
      {"a new file", (dir / "printout.txt").string(), true},
      {"the null device", "/dev/null", true},
      {"a directory", dir.string(), false},
      {"a missing directory", (dir / "no" / "such" / "file").string(), false},
  };
  for (const auto& c : kCases) {
    if (c.path.empty()) unsetenv(lpt::kEnvironmentVariable);
    else setenv(lpt::kEnvironmentVariable, c.path.c_str(), 1);
    EXPECT_EQ(lpt::Ready(), c.ready) << c.name;
  }
  unsetenv(lpt::kEnvironmentVariable);
  std::filesystem::remove_all(dir);
}

}  // namespace
