// qbank: builds, checks, exports and lists question banks ("Question.000"), which
// examprep only reads. The commands are in qbank(1), the source formats and the lint's
// warnings in examprep-bank(5).
//   qbank import [OPTIONS] [SOURCE [DIR]]   build DIR/Question.000 (all or nothing)
//   qbank check [OPTIONS] SOURCE            report SOURCE's faults and warnings
//   qbank export [--format F] [--category NAME] [DIR]
//   qbank list [DIR]
//   qbank sample [--force] [DIR]            put the installed sample bank in DIR
// DIR defaults to the current directory. Exit code 0, 1 on a fault or failure, 2 on a
// wrong command line.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/cli.h"
#include "platform/fileio.h"
#include "recmgr/status.h"
#include "tools/qbank/bank.h"
#include "tools/qbank/builder.h"
#include "tools/qbank/formats.h"
#include "tools/qbank/lint.h"
#include "tools/qbank/listing.h"

namespace {

using questions::QuestionRecord;

constexpr char kProgram[] = "qbank";
constexpr char kSampleName[] = "sample-bank.txt";

constexpr char kUsage[] =
    "usage: qbank import [OPTIONS] [SOURCE [DIR]]\n"
    "       qbank check [OPTIONS] SOURCE\n"
    "       qbank export [--format F] [--category NAME] [DIR]\n"
    "       qbank list [DIR]\n"
    "       qbank sample [--force] [DIR]\n"
    "       qbank --help | --version\n";

constexpr char kHelp[] =
    "usage: qbank import [OPTIONS] [SOURCE [DIR]]\n"
    "       qbank check [OPTIONS] SOURCE\n"
    "       qbank export [--format F] [--category NAME] [DIR]\n"
    "       qbank list [DIR]\n"
    "       qbank sample [--force] [DIR]\n"
    "       qbank --help | --version\n"
    "\n"
    "Builds, checks and writes out the question bank DIR/Question.000 that examprep\n"
    "reads (DIR: the current directory when not given). import and check report every\n"
    "fault as FILE:LINE; import then writes nothing, and replaces the old bank only\n"
    "when the new one is complete. import, export, list and sample need the record\n"
    "manager (recmgr start).\n"
    "\n"
    "  import      build the bank from SOURCE; without SOURCE, from the installed sample\n"
    "  check       report SOURCE's faults and warnings, and its letter balance\n"
    "  export      write the bank to standard output as a source\n"
    "  list        the numbers, categories and counts of the bank\n"
    "  sample      put the installed sample bank in DIR (as import without SOURCE)\n"
    "\n"
    "  --format F        native, aiken, gift, csv or tsv; without it import and check\n"
    "                    go by the file name, then the content; export writes native\n"
    "  --category NAME   the category of questions that name none; export: only that\n"
    "                    category's questions\n"
    "  --append          add to the bank instead of replacing it (import)\n"
    "  --pad-choices     fill questions of fewer than five choices with empty ones\n"
    "  --skip-other      leave out GIFT questions that are not multiple-choice\n"
    "  --strict          take the warnings for faults\n"
    "  --allow-empty     let a source without questions replace a bank that has some\n"
    "  --force           replace a Question.000 that is not a question bank\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 done, 1 a fault or a failure, 2 a wrong command line.\n"
    "See qbank(1) and examprep-bank(5).\n";

// What the command line set, for all commands alike. ParseOptions refuses options that a command
// does not take, so their fields keep these defaults.
struct Options {
  // Tells a native format asked for from the default one: import and check detect the format only
  // when this is false, while export simply uses the default.
  bool formatGiven = false;
  formats::Format format = formats::Format::kNative;
  // 0 stands for no category given; export then writes all of them.
  int category = 0;
  bool append = false;
  bool padChoices = false;
  bool skipOther = false;
  bool strict = false;
  bool allowEmpty = false;
  bool force = false;
  std::vector<std::string> operands;
};

// The options that take no value, and what each sets.
struct Switch {
  const char* name;
  // A pointer to member, so that one loop can set whichever field belongs to a name.
  bool Options::*field;
};
// The names must be spelled as in kCommands: an option listed there but absent here, and not one
// that takes a value, would be accepted and do nothing.
constexpr Switch kSwitches[] = {
    {"append", &Options::append},          {"pad-choices", &Options::padChoices},
    {"skip-other", &Options::skipOther},   {"strict", &Options::strict},
    {"allow-empty", &Options::allowEmpty}, {"force", &Options::force},
};

// Which options each command takes, and how many operands.
struct Command {
  const char* name;
  // Looked up as " name " with its blanks, so each list must also begin and end with one.
  const char* options;  // the names, each between blanks
  size_t fewest, most;
};
// import must stay first and name every option there is: ParseOptions takes its list for the known
// options when it tells a misplaced option from an unknown one.
constexpr Command kCommands[] = {
    {"import", " format category append pad-choices skip-other strict allow-empty force ", 0, 2},
    {"check", " format category pad-choices skip-other strict ", 1, 1},
    {"export", " format category ", 0, 1},
    {"list", " ", 0, 1},
    {"sample", " force ", 0, 1},
};

int UsageError(const std::string& message) { return cli::UsageError(kProgram, kUsage, message.c_str()); }

// Parses the command line after the command; 0, or the exit code of a wrong one.
int ParseOptions(const Command& command, const std::vector<std::string>& args, Options* o) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only arguments that start with two dashes are options; "-x" or a lone "-" is an operand.
    // After "--" everything is, which lets a file name begin with dashes.
    if (!options || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      o->operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    const size_t equals = arg.find('=');
    // The name lies between the dashes and the equals sign, if there is one: in "--format=gift"
    // the sign is at 8, so 6 characters from position 2 give "format".
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    // The blanks put round the name keep "for" from matching "format" or "force".
    if (std::strstr(command.options, (" " + name + " ").c_str()) == nullptr) {
      // An option that import takes is known, so the message says that it does not go with this
      // command instead of calling it unknown.
      const bool known = std::strstr(kCommands[0].options, (" " + name + " ").c_str()) != nullptr;
      return UsageError(known ? "--" + name + " does not go with " + command.name
                              : "unknown option " + builder::Shown(arg));
    }
    const bool takesValue = name == "format" || name == "category";
    std::string value;
    if (takesValue) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // Takes the next argument as it is, even one that starts with dashes, and moves i on so
        // that it is not read again as an operand.
        value = args[++i];
      } else {
        return UsageError("--" + name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      return UsageError("--" + name + " takes no value");
    }
    if (name == "format") {
      if (!formats::Named(value, &o->format)) {
        return UsageError("unknown format \"" + builder::Shown(value) + "\"; the formats are " +
                          formats::NameList());
      }
      o->formatGiven = true;
    } else if (name == "category") {
      std::u32string wide;
      // Widens the name byte by byte. The cast to unsigned char keeps a byte from 0x80 up at its
      // own value where char is signed; without it the sign would spread into a huge code point.
      for (const char c : value) wide.push_back(static_cast<unsigned char>(c));
      o->category = builder::CategoryNamed(wide);
      // The same 0 that means "not given" in Options is the lookup's failure, so it has to be
      // refused here or the option would be silently ignored.
      if (o->category == 0) {
        return UsageError(builder::UnknownCategory(builder::Shown(value)));
      }
    } else {
      for (const Switch& s : kSwitches) {
        if (name == s.name) o->*s.field = true;
      }
    }
  }
  // Checked once here, so the commands can index their operands without asking again; check, for
  // one, relies on having exactly one.
  if (o->operands.size() < command.fewest || o->operands.size() > command.most) {
    return UsageError(std::string("wrong number of operands for ") + command.name);
  }
  return 0;
}

// A line on standard output, flushed at once so that it keeps its place among the
// messages on standard error.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void Tell(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// Returns the exit code 1, so that a command can report and leave in one statement.
int Fail(const recmgr::Status& status) {
  Tell(std::string(kProgram) + ": " + status.message());
  return 1;
}

std::string PathShown(const std::string& path) { return builder::Shown(path, SIZE_MAX); }

// Reads in binary so that the parser gets the bytes as stored. The contents are appended to *text,
// which callers pass empty.
recmgr::Status ReadFile(const std::string& path, std::string* text) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return recmgr::Status::Error(PathShown(path) + ": " + std::strerror(errno));
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text->append(buffer, n);
  // The error state and errno are saved before fclose, which ends the use of the stream and may
  // change errno itself.
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (failed) return recmgr::Status::Error(PathShown(path) + ": " + std::strerror(error));
  return recmgr::Status::Ok();
}

// Writes text to standard output; false (after saying why) when it cannot.
bool WriteOut(const std::string& text) {
  // The flush belongs to the test: fwrite may only have filled the buffer, and a full disk would
  // otherwise show after success was reported.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
  Fail(recmgr::Status::Error(std::string("cannot write standard output: ") + std::strerror(errno)));
  return false;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // Empty when the path cannot be resolved, for instance because it does not exist; SamplePath
  // tests for that.
  return realpath(path.c_str(), resolved) == nullptr ? std::string() : std::string(resolved);
}

bool IsFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while a directory of that
  // name does not.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The installed sample bank, or, for a program run from the build tree, the source
// tree's; empty when there is none (*looked says where it looked). The installed one is
// looked for beside the program first (PREFIX/bin/qbank finds PREFIX/share/examprep,
// wherever the prefix was moved), then where the build meant to install it.
std::string SamplePath(std::string* looked) {
  // On Linux this link leads to the running program's file, however it was called. If it cannot be
  // resolved, self is empty and the places that depend on it are left out.
  const std::string self = RealPath("/proc/self/exe");
  const std::string selfDir = self.substr(0, self.rfind('/'));
  std::vector<std::string> places;
  if (!self.empty()) {
    // Normalized as text, without touching the disk, so that the path reads well in messages and
    // can be compared with the installed one below.
    places.push_back(std::filesystem::path(selfDir + "/" + EXAMPREP_BIN_TO_SHARE + "/" + kSampleName)
                         .lexically_normal()
                         .string());
  }
  const std::string installed = std::string(EXAMPREP_SHARE_DIR) + "/" + kSampleName;
  // When the program stands where the build meant it to, both paths are the same, and the place is
  // neither tried nor named twice.
  if (places.empty() || places[0] != installed) places.push_back(installed);
  const std::string buildBin = RealPath(EXAMPREP_BIN_DIR);
  // The source tree is considered only when the program runs from the build's own directory. Both
  // sides are resolved paths, so a symbolic link on the way does not spoil the comparison.
  if (!self.empty() && !buildBin.empty() && selfDir == buildBin) {
    places.push_back(std::string(EXAMPREP_SOURCE_DIR) + "/data/" + kSampleName);
  }
  looked->clear();
  for (const std::string& place : places) {
    // The first place that has the file wins, so the order in which they were added is their
    // precedence.
    if (IsFile(place)) return place;
    *looked += (looked->empty() ? "" : " and ") + place;
  }
  return std::string();
}

// Writes the faults and warnings of a source in line order, then how many more there
// were.
void Report(const std::string& path, const builder::Reading& r) {
  const std::string shown = PathShown(path);
  size_t f = 0, w = 0;
  const auto& faults = r.faults.kept;
  const auto& warnings = r.warnings.kept;
  while (f < faults.size() || w < warnings.size()) {
    if (w == warnings.size() || (f < faults.size() && faults[f].line <= warnings[w].line)) {
      Tell(shown + ":" + std::to_string(faults[f].line) + ": " + faults[f].message);
      ++f;
    } else {
      Tell(shown + ":" + std::to_string(warnings[w].line) + ": warning: " + warnings[w].message);
      ++w;
    }
  }
  // Faults beyond those kept have no text left to show, so only their number is given; the same
  // holds for warnings.
  if (r.faults.dropped > 0) Tell(shown + ": and " + std::to_string(r.faults.dropped) + " more faults");
  if (r.warnings.dropped > 0) {
    Tell(shown + ": and " + std::to_string(r.warnings.dropped) + " more warnings");
  }
}

// What reading did beside the questions: the typographic mapping, the questions left out.
void SayNotes(const std::string& path, const builder::Reading& r) {
  const std::string mapped = builder::TypographySummary(r.converter.mapped);
  if (!mapped.empty()) Say(PathShown(path) + ": " + mapped);
  if (r.skipped > 0) {
    Say(PathShown(path) + ": left out " + std::to_string(r.skipped) +
        (r.skipped == 1 ? " question that is" : " questions that are") +
        " not multiple-choice (--skip-other)");
  }
}

// Reads, parses and lints a source; false (after saying why) when it cannot be read.
bool Load(const std::string& path, const Options& o, std::span<const int16_t> existing,
          bool sayFormat, builder::Reading* r) {
  std::string bytes;
  const recmgr::Status read = ReadFile(path, &bytes);
  if (!read.ok()) {
    Fail(read);
    return false;
  }
  formats::Format format = o.format;
  std::string basis = "as --format says";
  // Detection looks at the path and the contents, and only when no format was asked for, so an
  // explicit --format overrides a misleading file name.
  if (!o.formatGiven) {
    formats::Basis how;
    format = formats::Detect(path, bytes, &how);
    basis = formats::BasisText(how);
  }
  if (sayFormat) Say(PathShown(path) + ": read as " + formats::Name(format) + " (" + basis + ")");
  builder::Options options;
  options.padChoices = o.padChoices;
  options.category = o.category;
  options.skipOther = o.skipOther;
  // Gives the reader the numbers already in the bank, which are empty except for import --append.
  formats::Read(format, bytes, options, existing, r);
  lint::Check(r->built, &r->warnings);
  // Settled only after the lint has added its own findings, so that Report gets the whole list in
  // order.
  r->warnings.Settle();
  // True only says that the file was read. Faults in it are left in r->faults, and both callers
  // must look there before they use r->built.
  return true;
}

int Check(const Options& o) {
  const std::string& path = o.operands[0];
  builder::Reading r;
  if (!Load(path, o, {}, true, &r)) return 1;
  // Comes before the exit on faults, so that warnings are shown together with them.
  Report(path, r);
  if (!r.faults.Empty()) return 1;
  const std::string shown = PathShown(path);
  SayNotes(path, r);
  Say(shown + ": " + lint::Summary(r.built));
  const std::string questions = std::to_string(r.built.size()) + " questions";
  const long warnings = r.warnings.Total();
  // Warnings are weighed only after the summary has been printed, so a strict check still shows
  // the letter balance.
  if (o.strict && warnings > 0) {
    Say(shown + ": " + questions + ", " + std::to_string(warnings) +
        " warnings taken for faults (--strict)");
    return 1;
  }
  Say(shown + ": " + questions + ", no faults" +
      (warnings > 0 ? ", " + std::to_string(warnings) + " warnings" : ""));
  return 0;
}

// Imports source (the installed sample bank when there is none) into dir.
int Import(const Options& o, const std::optional<std::string>& source, const std::string& dir) {
  std::string path;
  // Without a source the installed sample is used, and when it is not found the message names
  // every place tried.
  if (source.has_value()) {
    path = *source;
  } else {
    std::string looked;
    path = SamplePath(&looked);
    if (path.empty()) {
      Tell(std::string(kProgram) + ": no sample bank is installed (looked for " + PathShown(looked) +
           "); name a SOURCE to import");
      return 1;
    }
  }
  const std::string bankPath = bank::BankPath(dir);
  // From the read of the bank below to its replacement, another import into dir waits.
  bank::DirectoryLock lock;
  // Handed to LockDirectory to tell the user why nothing happens while another import holds the
  // directory.
  const auto waiting = [&dir] {
    Tell(std::string(kProgram) + ": waiting for another import into " + PathShown(dir) + " ...");
  };

  bank::Inspection inspection;
  std::vector<QuestionRecord> existing;
  std::vector<int16_t> numbers;
  // Appending has to lock and read the bank first, because the source is then parsed against its
  // numbers. A plain import locks only after the source has passed, so a faulty one neither waits
  // nor makes a directory.
  if (o.append) {
    bank::LockDirectory(dir, &lock, waiting);
    const recmgr::Status inspected = bank::Inspect(dir, &inspection);
    if (!inspected.ok()) return Fail(inspected);
    if (inspection.kind == bank::Inspection::kNotABank) {
      Tell(std::string(kProgram) + ": cannot add to " + PathShown(bankPath) + ": it is " +
           inspection.why + ", not a question bank");
      return 1;
    }
    // Any other kind that gets this far leaves existing empty, and the append goes on as a first
    // import.
    if (inspection.kind == bank::Inspection::kBank) {
      const recmgr::Status read = bank::ReadAll(dir, &existing);
      if (!read.ok()) return Fail(read);
    }
    for (const QuestionRecord& q : existing) numbers.push_back(q.Number);
  }

  builder::Reading r;
  if (!Load(path, o, numbers, false, &r)) return 1;
  Report(path, r);
  // Nothing has been written up to here, so leaving on a fault keeps the old bank as it was.
  if (!r.faults.Empty()) return 1;
  const long warnings = r.warnings.Total();
  if (o.strict && warnings > 0) {
    Tell(PathShown(path) + ": " + std::to_string(warnings) +
         " warnings taken for faults (--strict); nothing imported");
    return 1;
  }

  if (o.append) {
    // Returns before the replacement, so a source without questions leaves the existing bank
    // untouched.
    if (r.built.empty()) {
      Say(PathShown(bankPath) + ": nothing to add; " + std::to_string(existing.size()) +
          " questions as before");
      return 0;
    }
  } else {
    // A new data directory is made for the student alone, as examprep makes it.
    if (!fileio::MakePrivateDirectories(dir)) {
      return Fail(recmgr::Status::Error(PathShown(dir) + ": " + std::strerror(errno)));
    }
    bank::LockDirectory(dir, &lock, waiting);
    // Inspected under the lock, so that what the next two tests see still holds against other
    // imports when the bank is replaced.
    const recmgr::Status inspected = bank::Inspect(dir, &inspection);
    if (!inspected.ok()) return Fail(inspected);
    // Guards a file that merely has the bank's name. Appending has no such way out: it refuses the
    // file even with --force.
    if (inspection.kind == bank::Inspection::kNotABank && !o.force) {
      Tell(std::string(kProgram) + ": " + PathShown(bankPath) + " is " + inspection.why +
           ", not a question bank; give --force to replace it");
      return 1;
    }
    // Guards against wiping a bank with an empty or misread source. A bank that is itself empty
    // may be replaced without --allow-empty.
    if (inspection.kind == bank::Inspection::kBank && inspection.questions > 0 && r.built.empty() &&
        !o.allowEmpty) {
      Tell(std::string(kProgram) + ": " + PathShown(path) + " holds no questions and " +
           PathShown(bankPath) + " holds " + std::to_string(inspection.questions) +
           "; give --allow-empty to replace it by an empty bank");
      return 1;
    }
  }

  // Existing records are there only with --append. Even then the whole bank is written anew, the
  // old and the added questions together.
  std::vector<QuestionRecord> records = existing;
  for (const builder::Built& b : r.built) records.push_back(b.record);
  // Puts the records in ascending order of number, the order that the listing expects; a source
  // may give its questions in any order.
  std::sort(records.begin(), records.end(),
            [](const QuestionRecord& a, const QuestionRecord& b) { return a.Number < b.Number; });
  const recmgr::Status replaced = bank::Replace(dir, records);
  if (!replaced.ok()) return Fail(replaced);
  SayNotes(path, r);
  std::string done = PathShown(bankPath) + ": " + std::to_string(records.size()) + " questions";
  if (o.append) done += ", " + std::to_string(r.built.size()) + " added";
  Say(done);
  return 0;
}

// Writes every question, also those that would not come back the same; those are named
// on standard error and make the exit code 1.
int Export(const Options& o) {
  const std::string dir = o.operands.empty() ? "." : o.operands[0];
  std::vector<QuestionRecord> records;
  const recmgr::Status read = bank::ReadAll(dir, &records);
  if (!read.ok()) return Fail(read);
  // Filters before anything is written, so the notes and the checks below also concern only the
  // chosen category.
  if (o.category > 0) {
    std::erase_if(records, [&o](const QuestionRecord& q) {
      return builder::CategoryOfNumber(q.Number) != o.category;
    });
  }
  // Only the source text goes to standard output; all messages go to standard error, so the output
  // can be sent straight to a file.
  if (!WriteOut(formats::Write(o.format, records))) return 1;
  for (const std::string& note : formats::Notes(o.format, records)) {
    Tell(std::string(kProgram) + ": " + note);
  }
  std::vector<std::string> inexact = listing::InexactQuestions(records);
  // Joins what no format could give back with what this format in particular cannot. Any message
  // makes the exit code 1, although the text has been written in full.
  for (std::string& message : formats::Uncarried(o.format, records)) inexact.push_back(message);
  for (const std::string& message : inexact) {
    Tell(std::string(kProgram) + ": " + PathShown(bank::BankPath(dir)) + ": " + message +
         "; import will not take it as written");
  }
  return inexact.empty() ? 0 : 1;
}

int List(const Options& o) {
  const std::string dir = o.operands.empty() ? "." : o.operands[0];
  std::vector<QuestionRecord> records;
  const recmgr::Status read = bank::ReadAll(dir, &records);
  if (!read.ok()) return Fail(read);
  // The listing is built whole before it is written, so a bank that cannot be read prints no
  // partial one.
  if (!WriteOut(listing::Listing(records))) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Looks for --help and --version in every argument up to a "--", before the command is known, so
  // "qbank import --help" works. A result of 0 or more is the exit code; a negative one means that
  // the argument is something else.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    const int standard = cli::StandardOption(kProgram, arg.c_str(), kHelp);
    if (standard >= 0) return standard;
  }
  if (args.empty()) return cli::UsageError(kProgram, kUsage);
  for (const Command& command : kCommands) {
    if (args[0] != command.name) continue;
    Options options;
    // Parsed without the command's own name, so the operands start at 0.
    const int wrong = ParseOptions(command, std::vector<std::string>(args.begin() + 1, args.end()), &options);
    if (wrong != 0) return wrong;
    const std::vector<std::string>& operands = options.operands;
    const std::string name = command.name;
    if (name == "import") {
      std::optional<std::string> source;
      if (!operands.empty()) source = operands[0];
      // ParseOptions has allowed at most two operands: the first is the source and the second the
      // directory, so a directory cannot be given without a source.
      return Import(options, source, operands.size() == 2 ? operands[1] : ".");
    }
    if (name == "check") return Check(options);
    if (name == "export") return Export(options);
    if (name == "list") return List(options);
    // The only command left is sample: an import without a source, whose single operand is the
    // directory instead. It accepts no option but --force, so it always replaces the bank and
    // cannot append.
    return Import(options, std::nullopt, operands.empty() ? "." : operands[0]);  // sample
  }
  return UsageError("unknown command " + builder::Shown(args[0]));
}
