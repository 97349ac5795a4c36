// examstats: a student's progress from the data directory, as text for an 80-column
// terminal, as one JSON document or as CSV. It only reads: "Scores.Dat" and
// "History.Dat" directly, "Missed.000" and "Question.000" through the record manager.
//   examstats [--ascii | --json | --csv] [DIR]
// DIR defaults to the current directory. Exit code 0; 1 when a file that exists could
// not be read (the rest is written all the same) or the output could not be written;
// 2 on a wrong command line.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <sys/stat.h>

#include "platform/cli.h"
#include "tools/examstats/progress.h"
#include "tools/examstats/report.h"

namespace {

constexpr char kProgram[] = "examstats";
constexpr char kUsage[] =
    "usage: examstats [--ascii | --json | --csv] [DIR]\n"
    "  A student's progress from the examprep data directory DIR (default: here):\n"
    "  the trend of the saved exams, confidence from the answer history, the most\n"
    "  missed questions and the time of timed exams.\n"
    "  --ascii    the text report in plain ASCII, whatever the locale\n"
    "  --json     everything as one JSON document (see examstats(1))\n"
    "  --csv      one row per exam with its percentages per category\n"
    "  --help     this text\n"
    "  --version  the version\n";

enum class Output { kText, kAscii, kJson, kCsv };

bool Utf8Locale() {
  std::setlocale(LC_ALL, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Output output = Output::kText;
  bool chosen = false;
  bool options = true;  // until "--"
  std::string dir;
  bool haveDir = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      const int standard = cli::StandardOption(kProgram, argv[i], kUsage);
      if (standard >= 0) return standard;
      if (arg != "--ascii" && arg != "--json" && arg != "--csv") {
        return cli::UsageError(kProgram, kUsage, ("unknown option " + arg).c_str());
      }
      if (chosen) return cli::UsageError(kProgram, kUsage, "choose one of --ascii, --json and --csv");
      chosen = true;
      output = arg == "--ascii" ? Output::kAscii : arg == "--json" ? Output::kJson : Output::kCsv;
    } else {
      if (haveDir) return cli::UsageError(kProgram, kUsage, "one directory at the most");
      dir = arg;
      haveDir = true;
    }
  }
  if (!haveDir) dir = ".";

  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, dir.c_str(), std::strerror(errno));
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "%s: %s: not a directory\n", kProgram, dir.c_str());
    return 1;
  }

  progress::Progress p;
  const bool allRead = progress::Gather(dir, &p);
  for (const std::string& problem : p.problems) std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
  if (p.historyTail > 0) {
    std::fprintf(stderr, "%s: %s/%s: %zu bytes of a damaged tail ignored\n", kProgram, dir.c_str(),
                 history::kFileName, p.historyTail);
  }

  std::string text;
  switch (output) {
    case Output::kText:
      text = report::Text(p, Utf8Locale());
      break;
    case Output::kAscii:
      text = report::Text(p, false);
      break;
    case Output::kJson:
      text = report::Json(p);
      break;
    case Output::kCsv:
      text = report::Csv(p);
      break;
  }
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", kProgram, std::strerror(errno));
    return 1;
  }
  return allRead ? 0 : 1;
}
