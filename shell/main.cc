// examprep: the review and practice-exam program. Its files are in its data directory:
// the one named on the command line (created, private to the user, when missing), else
// the current directory.
//   examprep [DIR]
//   examprep --help | --version
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cli.h"
#include "platform/fileio.h"
#include "platform/console.h"
#include "platform/terminal.h"
#include "shell/shell.h"

namespace {

constexpr const char* kProgram = "examprep";
constexpr const char* kUsage = "usage: examprep [--help | --version] [DIR]\n";
constexpr const char* kHelp =
    "usage: examprep [DIR]\n"
    "The review and practice-exam program for the basic-science board examinations.\n"
    "It keeps its files (Question.000, Missed.000, Scores.Dat, History.Dat) in DIR,\n"
    "created when missing, or else in the current directory. It needs a terminal of\n"
    "at least 80x25 and a running record manager (recmgr start); qbank puts a\n"
    "question bank in place.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end the options: DIR may then begin with a dash\n"
    "\n"
    "See examprep(1).\n";
// Enters the data directory; a message and false when it cannot be made or entered.
bool EnterDirectory(const std::string& dir) {
  if (!fileio::MakePrivateDirectories(dir) || chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, dir.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  bool afterOptions = false;  // after "--" every argument is a directory
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!afterOptions && std::strcmp(argument, "--") == 0) {
      afterOptions = true;
      continue;
    }
    if (!afterOptions && argument[0] == '-' && argument[1] != '\0') {
      const int code = cli::StandardOption(kProgram, argument, kHelp);
      if (code >= 0) return code;
      return cli::UsageError(kProgram, kUsage,
                             (std::string("unknown option ") + argument).c_str());
    }
    if (dir != nullptr) return cli::UsageError(kProgram, kUsage, "more than one directory");
    dir = argument;
  }
  if (dir != nullptr && !EnterDirectory(dir)) return 1;

  if (!terminal::Start()) return 1;
  const int code = shell::RunProgram();
  // The goodbye screen stays on the display.
  console::Close(true);
  return code;
}
