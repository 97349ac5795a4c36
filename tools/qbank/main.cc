// qbank: builds, checks, exports and lists question banks ("Question.000"), which
// examprep only reads. The source format is described in data/README.md.
//   qbank import SOURCE [DIR]   build DIR/Question.000 from SOURCE (all or nothing)
//   qbank check SOURCE          report SOURCE's faults, write nothing
//   qbank export [DIR]          write DIR/Question.000 as source text to standard output
//   qbank list [DIR]            numbers, categories and counts of DIR/Question.000
// DIR defaults to the current directory. Exit code 0, 1 on a fault or failure, 2 on a
// wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "recmgr/status.h"
#include "tools/qbank/bank.h"
#include "tools/qbank/source.h"

namespace {

using questions::QuestionRecord;

int Usage() {
  std::fputs(
      "usage: qbank import SOURCE [DIR]\n"
      "       qbank check SOURCE\n"
      "       qbank export [DIR]\n"
      "       qbank list [DIR]\n",
      stderr);
  return 2;
}

int Fail(const recmgr::Status& status) {
  std::fprintf(stderr, "qbank: %s\n", status.message().c_str());
  return 1;
}

recmgr::Status ReadFile(const std::string& path, std::string* text) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return recmgr::Status::Error(path + ": " + std::strerror(errno));
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text->append(buffer, n);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  std::fclose(in);
  if (failed) return recmgr::Status::Error(path + ": " + std::strerror(error));
  return recmgr::Status::Ok();
}

bool WriteOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// Reads and parses a source; false (with its faults reported) when it is not valid.
bool LoadSource(const std::string& path, std::vector<QuestionRecord>* records) {
  std::string text;
  const recmgr::Status read = ReadFile(path, &text);
  if (!read.ok()) {
    Fail(read);
    return false;
  }
  const std::vector<source::Fault> faults = source::Parse(text, records);
  for (const source::Fault& fault : faults) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), fault.line, fault.message.c_str());
  }
  return faults.empty();
}

int Import(const std::string& path, const std::string& dir) {
  std::vector<QuestionRecord> records;
  if (!LoadSource(path, &records)) return 1;
  const recmgr::Status replaced = bank::Replace(dir, records);
  if (!replaced.ok()) return Fail(replaced);
  std::printf("%s: %zu questions\n", bank::BankPath(dir).c_str(), records.size());
  return 0;
}

int Check(const std::string& path) {
  std::vector<QuestionRecord> records;
  if (!LoadSource(path, &records)) return 1;
  std::printf("%s: %zu questions, no faults\n", path.c_str(), records.size());
  return 0;
}

// Writes every question, also those that would not come back the same; those are named
// on standard error and make the exit code 1.
int Export(const std::string& dir) {
  std::vector<QuestionRecord> records;
  const recmgr::Status read = bank::ReadAll(dir, &records);
  if (!read.ok()) return Fail(read);
  if (!WriteOut(source::Format(records))) {
    return Fail(recmgr::Status::Error(std::string("cannot write standard output: ") +
                                      std::strerror(errno)));
  }
  const std::vector<std::string> inexact = source::InexactQuestions(records);
  for (const std::string& message : inexact) {
    std::fprintf(stderr, "qbank: %s: %s; import will not take it as written\n",
                 bank::BankPath(dir).c_str(), message.c_str());
  }
  return inexact.empty() ? 0 : 1;
}

int List(const std::string& dir) {
  std::vector<QuestionRecord> records;
  const recmgr::Status read = bank::ReadAll(dir, &records);
  if (!read.ok()) return Fail(read);
  if (!WriteOut(source::Listing(records))) {
    return Fail(recmgr::Status::Error(std::string("cannot write standard output: ") +
                                      std::strerror(errno)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  const size_t operands = args.size() - 1;
  const std::string dirOrHere = operands >= 1 ? args.back() : ".";
  if (command == "import" && (operands == 1 || operands == 2)) {
    return Import(args[1], operands == 2 ? args[2] : ".");
  }
  if (command == "check" && operands == 1) return Check(args[1]);
  if (command == "export" && operands <= 1) return Export(dirOrHere);
  if (command == "list" && operands <= 1) return List(dirOrHere);
  return Usage();
}
