// The qbank command against a real record manager: export then import gives the same
// records in every format, the samples import, import replaces the old bank only when
// everything succeeded and never loses one by mistake, what a signal or a kill leaves,
// what it says when no record manager answers or one of the first protocol version
// does, the listing, the command line.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/cp437.h"

#include "recmgr/channel.h"
#include "recmgr/protocol.h"
#include "recmgr/testing.h"
#include "storage/rmcall.h"
#include "tools/qbank/bank.h"
#include "tools/qbank/qbank_testing.h"

namespace {

using questions::QuestionRecord;
using recmgrtest::RunCommand;

// Most tests paste this path and the fixture's paths into command lines that a shell reads,
// without quotes, so neither may hold blanks or shell signs. AnInterruptedImportLeavesNoNewFile
// starts the same binary with execl instead.
const std::string kQbank = std::string(EXAMPREP_BIN_DIR) + "/qbank";
const std::string kData = std::string(EXAMPREP_SOURCE_DIR) + "/data";

// Questions in four categories, out of order, with every kind of text the format keeps:
// CP437 letters and signs, leading and trailing blanks, empty lines inside a text, the
// longest lines, all six text and seven explanation lines, an empty choice.
const std::string kRichSource =
    "# round trip\n"
    "Question: 7500\n"
    "Text: A 45-year-old man takes a β-blocker; his pulse is 48/min at 37 °C.\n"
    "Text:\n"
    "Text:    Which is the most likely cause?  \n"
    "A: Atenolol ± verapamil\n"
    "B: Digoxin ≥ 2 ng/mL\n"
    "C: Hypothyroidism\n"
    "D:\n"
    "E: Thyroid storm · ½ of the time\n"
    "Answer: A\n"
    "Explain: Both slow the AV node; α and µ are kept as CP437 letters.\n"
    "Explain:\n"
    "Explain: ☺ ♪ ◙ and ß\n"
    "\n"
    "Question: 1\n" +
    [] {
      // Each line repeats a letter of its own, a to f, so lines that were swapped, merged or cut
      // would show in the byte comparison.
      std::string lines;
      for (int i = 0; i < 6; ++i) lines += "Text: " + std::string(76, char('a' + i)) + "\n";
      lines += "A: " + std::string(75, 'x') + "\n";
      return lines;
    }() +
    "B: b\nC: c\nD: d\nE: e\n"
    "Answer: E\n" +
    [] {
      std::string lines;
      // The digits 0 to 6 mark the seven lines, as the letters do above.
      for (int i = 0; i < 7; ++i) lines += "Explain: " + std::string(76, char('0' + i)) + "\n";
      return lines;
    }() +
    "\n"
    "Question: 1002\n"
    "Text: short\n"
    "A: a\nB: b\nC: c\nD: d\nE: e\n"
    "Answer: C\n"
    "\n"
    "Question: 500\n"
    "Text: the last of its category\n"
    "A: a\nB: b\nC: c\nD: d\nE: e\n"
    "Answer: B\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened reads as the empty text, just as an empty file does, so a caller
  // that must tell the two apart also looks at Entries.
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, so a command
  // started next sees the whole text. What the file held before is replaced, which lets tests use
  // one source name again.
  std::ofstream(path, std::ios::binary) << text;
}

// Lists hidden files too and leaves out only the two directory links. The names are sorted because
// readdir promises no order; a directory that cannot be opened gives an empty list. Tests compare
// the whole list with what they expect, so a building file left beside the bank fails them
// whatever its name.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the text inside the test process, without qbank or a record manager, to get records to
// compare a bank with. A fault fails the test but still returns what was read. Callers that
// compare with a bank sort the result by number first.
std::vector<QuestionRecord> Parsed(const std::string& text) {
  const builder::Reading r = qbanktest::Read(formats::Format::kNative, text);
  EXPECT_TRUE(r.faults.Empty());
  return qbanktest::Records(r);
}

std::vector<int> Numbers(const std::vector<QuestionRecord>& records) {
  std::vector<int> numbers;
  for (const QuestionRecord& q : records) numbers.push_back(q.Number);
  return numbers;
}

// Compares whole records, so the bytes behind the end of a short line count as well as the visible
// text. The fatal size check returns from this helper alone, before b could be read past its end;
// the calling test goes on.
void ExpectSameBytes(const std::vector<QuestionRecord>& a, const std::vector<QuestionRecord>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof a[i]), 0) << "question " << a[i].Number;
  }
}

// What a record manager between qbank and the fixture's server does with a request.
enum class Act {
  kPass,     // hands it on and its answer back
  kUnknown,  // answers 1, as a server that does not know the operation
  kDrop,     // drops both connections, as a server that ends
};

// A record manager of the first protocol version: the operations 0 to 25 but the
// transactions.
Act FirstVersion(int16_t operation) {
  // Two ranges are needed because the transactions lie among the old operations: everything above
  // kOpStop is new, and kOpBegin to kOpAbort are taken out below it. Thus kOpBegin and
  // kOpInsertBatch both get kUnknown, and a plain insert passes.
  const bool second = operation > protocol::kOpStop ||
                      (operation >= protocol::kOpBegin && operation <= protocol::kOpAbort);
  return second ? Act::kUnknown : Act::kPass;
}

// Gives each test a record manager and a directory of its own. A test may put one proxy in front
// of that server; there is one pid to remember, and the proxy's socket and log have fixed names,
// so StartProxy is meant to be called once a test.
class QbankTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void TearDown() override {
    // The proxy serves without end, so it has to be killed, and then reaped. The check matters:
    // without a proxy the pid is -1, and kill with -1 would signal every process this user may
    // signal. It goes before StopServer, which removes the directory holding its socket and log.
    if (proxy_ > 0) {
      kill(proxy_, SIGKILL);
      waitpid(proxy_, nullptr, 0);
    }
    recmgrtest::StopServer();
  }

  // Starts a record manager in front of the fixture's server, each connection to it
  // one of its own to that server, and returns its socket; rule decides for each
  // request. The operations it answered itself are listed by Unknown.
  std::string StartProxy(std::function<Act(int16_t)> rule) {
    const std::string path = recmgrtest::Directory() + "/proxy.sock";
    const std::string server = recmgrtest::SocketPath();
    const std::string log = recmgrtest::Directory() + "/proxy.log";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding and listening happen before the fork, so a command started as soon as this method
    // returns finds the socket there. Its connection waits in the queue until the child reaches
    // accept.
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 4), 0);
    // The child gets its own copy of rule, and that copy lives as long as the proxy. A rule that
    // keeps state therefore keeps it across connections, while nothing it changes is seen in the
    // test process.
    proxy_ = fork();
    if (proxy_ == 0) {
      // Connections are served one after another: the next client waits in the listen queue until
      // the present one has hung up.
      for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        int upstream = -1;
        channel::Peer peer;
        if (client < 0 || channel::Connect(server, 5000, &upstream, &peer) != channel::ConnectResult::kConnected) {
          // Ends the child at once, without running the exit handlers or flushing the output
          // buffers it copied from the test process.
          _exit(1);
        }
        protocol::Greeting greeting;
        // The client is told the mode of the server behind, so qbank acts as it would when
        // connected to that server directly.
        greeting.multiUser = peer.multiUser;
        channel::WriteAll(client, protocol::EncodeGreeting(greeting));
        std::vector<uint8_t> payload;
        protocol::Request request;
        // Ends when the client hangs up or sends something that is no request; both connections
        // are then closed and the next client is accepted.
        while (channel::ReadFrame(client, -1, &payload) && protocol::DecodeRequest(payload, &request)) {
          const Act act = rule(request.operation);
          // Leaves before anything goes upstream, so the server never sees this request, only the
          // end of its connection.
          if (act == Act::kDrop) break;
          protocol::Answer answer;
          if (act == Act::kUnknown) {
            // As the server answers what it does not know: the block and length as sent.
            answer.status = protocol::kStatusInvalidOperation;
            answer.positionBlock = request.positionBlock;
            answer.dataLength = request.dataLength;
            // Opened and closed for each request, and before the answer goes out: once the client
            // has its answer, the line is in the file for Unknown to read from the other process.
            std::ofstream(log, std::ios::app) << request.operation << "\n";
          } else if (!channel::Exchange(upstream, request, &answer)) {
            break;
          }
          if (!channel::WriteAll(client, protocol::EncodeAnswer(answer))) break;
        }
        close(client);
        // Each client has its own upstream connection, and closing it is what tells the server to
        // give up the files and the transaction that client held.
        close(upstream);
      }
    }
    // Only the parent comes here, since the child's loop is left by _exit alone. The child keeps
    // its own copy of the listening socket, so the proxy goes on accepting.
    close(listener);
    return path;
  }

  // Reads the proxy's log back as a set, so neither the order of the requests nor how often one
  // was repeated matters. Without a log, when nothing was refused, the set is empty.
  std::set<int> Unknown() {
    std::set<int> operations;
    std::ifstream in(recmgrtest::Directory() + "/proxy.log");
    for (int operation; in >> operation;) operations.insert(operation);
    return operations;
  }

  void Start(const std::vector<std::string>& args) {
    // A failure prints the server's own log. Called from SetUp, a fatal failure here also keeps
    // the test body from running.
    ASSERT_TRUE(recmgrtest::StartServer(args).ok()) << recmgrtest::ServerLog();
  }

  // A new directory inside the fixture's, which StopServer removes.
  std::string Dir(const std::string& name) {
    const std::string dir = recmgrtest::Directory() + "/" + name;
    // The result is ignored on purpose of use: a directory that exists already is simply used
    // again, as Source does with "sources" on every call. Only the last part of the path is made,
    // so a nested name needs its parent first.
    mkdir(dir.c_str(), 0700);
    return dir;
  }

  std::string Source(const std::string& name, const std::string& text) {
    const std::string path = Dir("sources") + "/" + name;
    WriteFile(path, text);
    return path;
  }

  int Qbank(const std::string& args, std::string* output) {
    return RunCommand(kQbank + " " + args, output);
  }

  // Export to a file; *output gets what it says on standard error.
  int Export(const std::string& dir, const std::string& file, std::string* output) {
    // The redirection stands inside the parentheses and takes only the command's standard output,
    // the bank's text. Its standard error still reaches RunCommand, so an empty *output means that
    // the export had nothing to say.
    return RunCommand("(" + kQbank + " export " + dir + " > " + file + ")", output);
  }

  // Reads the bank in the test process rather than through the command, so a fault in qbank's own
  // export or list cannot hide what an import stored. It does not go through the proxy either,
  // whose socket is given only to single commands.
  std::vector<QuestionRecord> Bank(const std::string& dir) {
    std::vector<QuestionRecord> records;
    const recmgr::Status read = bank::ReadAll(dir, &records);
    EXPECT_TRUE(read.ok()) << read.message();
    return records;
  }

  pid_t proxy_ = -1;
};

TEST_F(QbankTest, ExportThenImportGivesTheSameRecords) {
  const std::string first = Dir("first");
  const std::string second = Dir("second");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("rich.txt", kRichSource) + " " + first, &output), 0) << output;
  EXPECT_EQ(output, first + "/Question.000: 4 questions\n");

  // The bank holds exactly the parsed records, in number order.
  std::vector<QuestionRecord> expected = Parsed(kRichSource);
  // The source gives 7500, 1, 1002 and 500 in that order while the bank is read by rising number,
  // so the parsed records are sorted before the two are compared one by one.
  std::sort(expected.begin(), expected.end(),
            [](const QuestionRecord& a, const QuestionRecord& b) { return a.Number < b.Number; });
  const std::vector<QuestionRecord> imported = Bank(first);
  EXPECT_EQ(Numbers(imported), (std::vector<int>{1, 500, 1002, 7500}));
  ExpectSameBytes(imported, expected);

  const std::string exported = first + ".txt";
  ASSERT_EQ(Export(first, exported, &output), 0) << output;
  EXPECT_EQ(output, "");
  ASSERT_EQ(Qbank("import " + exported + " " + second, &output), 0) << output;
  ExpectSameBytes(Bank(second), imported);

  // And the text is stable: the second bank exports to the same text.
  ASSERT_EQ(Export(second, second + ".txt", &output), 0) << output;
  EXPECT_EQ(ReadFile(second + ".txt"), ReadFile(exported));
  // The comparisons above cannot catch a reader that trims blanks, because the expected records
  // come from the same reader. Looking for the source line itself, with its leading and trailing
  // blanks, does.
  EXPECT_NE(ReadFile(exported).find("Text:    Which is the most likely cause?  \n"), std::string::npos);
}

TEST_F(QbankTest, ImportReplacesTheBankOnlyWithAValidSource) {
  const std::string dir = Dir("bank");
  const std::string bankFile = dir + "/Question.000";
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;
  const std::string oldBytes = ReadFile(bankFile);

  const std::string bad = Source("bad.txt",
                                 "Question: 3\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n"
                                 "Question: 3\nText: “y”\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: Q\n");
  EXPECT_EQ(Qbank("import " + bad + " " + dir, &output), 1);
  EXPECT_EQ(output, bad + ":9: question 3 is given twice (first on line 1)\n" +
                    bad + ":10: character U+201C “ at column 7 has no CP437 form\n" +
                    bad + ":10: character U+201D ” at column 9 has no CP437 form\n" +
                    bad + ":16: Answer: must be one letter, A to E, not \"Q\"\n");
  // Equal bytes show that the old bank was not touched, and the directory listing that no
  // half-built file stayed beside it.
  EXPECT_EQ(ReadFile(bankFile), oldBytes);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});
  EXPECT_EQ(Qbank("check " + bad, &output), 1);

  const std::string fresh = Source("new.txt", "Question: 2004\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: D\n");
  EXPECT_EQ(Qbank("check " + fresh, &output), 0);
  // The one question has answer D, hence 100% there. All its choices are one letter long, so
  // picking the longest is a tie among five and scores one in five, 20%.
  EXPECT_EQ(output, fresh + ": read as native (from its content)\n" +
                    fresh + ": right letters A 0% B 0% C 0% D 100% E 0%; picking the longest "
                            "choice scores 20% (Biochemistry 20%)\n" +
                    fresh + ": 1 questions, no faults\n");
  ASSERT_EQ(Qbank("import " + fresh + " " + dir, &output), 0) << output;
  EXPECT_EQ(Numbers(Bank(dir)), std::vector<int>{2004});
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});
}

TEST_F(QbankTest, AFailureHalfWayLeavesTheOldBankAndNoStrayFile) {
  // A disk that fills up: no file may grow beyond a few pages.
  recmgrtest::StopServer();
  // The server is started anew because the limit is one of its arguments. Stopping it removes the
  // fixture's directory, so sources and banks are made only after this. The limit has to leave
  // room for the four questions of the old bank and be too small for the fifty that follow.
  Start({"--test-page-limit", "12"});
  std::string many;
  // The numbers 1503 to 1552 all lie in Physiology's range, so the source itself is faultless and
  // the import can fail only while it is storing the records.
  for (int n = 1503; n < 1503 + 50; ++n) {
    many += "Question: " + std::to_string(n) + "\nText: " + std::string(76, 't') +
            "\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n";
  }
  // In one transaction, and from a record manager of the first version, which has none,
  // one durable insert after another.
  int way = 0;
  // Both sockets are ready before the first round, and the proxy passes requests on to the server
  // restarted with the limit. The same limit thus stops both ways of writing, and each way has a
  // bank directory of its own.
  for (const std::string& socket : {recmgrtest::SocketPath(), StartProxy(FirstVersion)}) {
    SCOPED_TRACE(socket);
    const std::string via = "RECMGR_SOCKET=" + socket + " ";
    const std::string dir = Dir("bank" + std::to_string(++way));
    std::string output;
    ASSERT_EQ(RunCommand(via + kQbank + " import " + Source("old.txt", kRichSource) + " " + dir, &output), 0)
        << output;
    const std::string oldBytes = ReadFile(dir + "/Question.000");

    EXPECT_EQ(RunCommand(via + kQbank + " import " + Source("many.txt", many) + " " + dir, &output), 1);
    EXPECT_NE(output.find("qbank: cannot insert question "), std::string::npos) << output;
    EXPECT_NE(output.find(": record manager status 18 (Disk Full)\n"), std::string::npos) << output;
    // The inserts went into a file under another name, so the full disk must leave the old bank
    // byte for byte as it was, and the unfinished file must be gone.
    EXPECT_EQ(ReadFile(dir + "/Question.000"), oldBytes);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});
  }
}

// A failed batch insert names the question it stopped at, in whichever batch; one that
// never reached the record manager (the connection was lost with the transaction) names
// the first question of its batch, of which none was stored.
TEST_F(QbankTest, AFailedInsertNamesTheQuestionItStoppedAt) {
  const std::string dir = Dir("bank");
  const std::string bankFile = dir + "/Question.000";
  // A new bank is built beside the old one, under its name with ".new-" and the pid of the
  // importing process added.
  const std::string building = bankFile + ".new-";
  const std::string source = Source("rich.txt", kRichSource);
  std::string output;
  ASSERT_EQ(Qbank("import " + source + " " + dir, &output), 0) << output;
  const std::string oldBytes = ReadFile(bankFile);

  // Far more than one request holds; the 56th repeats the third's number.
  std::vector<QuestionRecord> records(120);
  // Numbers run from 1 to 120, then record 56 gets 3 again. The message must name 3, the number of
  // the record that was refused, and neither the first of its batch nor the first of all.
  for (size_t i = 0; i < records.size(); ++i) records[i].Number = static_cast<int16_t>(i + 1);
  records[55].Number = 3;
  const recmgr::Status replaced = bank::Replace(dir, records);
  // Replace runs in the test process here, so the building file carries this process's pid. For
  // the command further down the pid is not known, and only the part before it is compared.
  EXPECT_EQ(replaced.message(), "cannot insert question 3 into " + building + std::to_string(getpid()) +
                                    ": record manager status 5 (Duplicates Error)");
  EXPECT_EQ(ReadFile(bankFile), oldBytes);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});

  bool dropped = false;
  // The flag is captured by value and changed inside the proxy's own copy of the rule, so exactly
  // the first batch insert is dropped, over all connections. Later ones would pass, so an import
  // that quietly started over could succeed instead of ending with 1.
  const std::string via = "RECMGR_SOCKET=" + StartProxy([dropped](int16_t operation) mutable {
                            if (operation != protocol::kOpInsertBatch || dropped) return Act::kPass;
                            dropped = true;
                            return Act::kDrop;
                          }) + " ";
  EXPECT_EQ(RunCommand(via + kQbank + " import " + source + " " + dir, &output), 1);
  EXPECT_EQ(output.find("qbank: cannot insert question 1 into " + building), 0u) << output;
  EXPECT_NE(output.find(": record manager status 36 (Transaction Error)\n"), std::string::npos) << output;
  // The record manager closes the files of the dropped connection in its own time.
  for (int wait = 0; wait < 500 && Entries(dir).size() > 1; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ReadFile(bankFile), oldBytes);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"});
}

// A record manager of the first protocol version knows no transactions, batch reads or
// batch inserts: qbank writes and reads one record a request there, to the same bank.
TEST_F(QbankTest, ARecordManagerOfTheFirstVersionGetsTheSameBank) {
  const std::string via = "RECMGR_SOCKET=" + StartProxy(FirstVersion) + " ";
  const std::string dir = Dir("bank");
  std::string output;
  ASSERT_EQ(RunCommand(via + kQbank + " import " + Source("rich.txt", kRichSource) + " " + dir, &output), 0)
      << output;
  std::vector<QuestionRecord> expected = Parsed(kRichSource);
  std::sort(expected.begin(), expected.end(),
            [](const QuestionRecord& a, const QuestionRecord& b) { return a.Number < b.Number; });
  // Read back straight from the fixture's server, which has batch reads, so what was written
  // record by record is checked without the fallback that reads that way.
  ExpectSameBytes(Bank(dir), expected);

  // The bank an import would replace is counted, and the one it adds to read, record by
  // record.
  const std::string empty = Source("empty.txt", "");
  EXPECT_EQ(RunCommand(via + kQbank + " import " + empty + " " + dir, &output), 1);
  EXPECT_EQ(output, "qbank: " + empty + " holds no questions and " + dir +
                        "/Question.000 holds 4; give --allow-empty to replace it by an empty bank\n");
  // Aiken text carries neither a number nor a category, so the category is given on the command
  // line. The one question joins the four of the bank, which makes five.
  const std::string aiken = Source("more.aiken", "First?\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: C\n");
  ASSERT_EQ(RunCommand(via + kQbank + " import --append --category micro " + aiken + " " + dir, &output), 0)
      << output;
  EXPECT_EQ(output, dir + "/Question.000: 5 questions, 1 added\n");
  // What the server itself gives is the standard: through the proxy the text must be the same to
  // the letter, messages included.
  for (const std::string command : {" list ", " export "}) {
    std::string direct;
    ASSERT_EQ(Qbank(command + dir, &direct), 0) << direct;
    EXPECT_EQ(RunCommand(via + kQbank + command + dir, &output), 0);
    EXPECT_EQ(output, direct);
  }
  // Each of them asked for what the second version has, and went on without it.
  EXPECT_EQ(Unknown(), (std::set<int>{protocol::kOpBegin, protocol::kOpGetBatch, protocol::kOpHello,
                                      protocol::kOpGetBatchParts, protocol::kOpInsertBatch}));
}

TEST_F(QbankTest, WithoutARecordManagerNothingIsWritten) {
  const std::string dir = Dir("bank");
  const std::string source = Source("rich.txt", kRichSource);
  // Nothing ever listens on this path. The variable stands before a single command, so the other
  // commands of the test still reach the fixture's server.
  const std::string absent = "RECMGR_SOCKET=" + recmgrtest::Directory() + "/absent.sock ";
  const std::string saying = "qbank: no record manager answers; start it with `recmgr start`\n";
  std::string output;
  EXPECT_EQ(RunCommand(absent + kQbank + " import " + source + " " + dir, &output), 1);
  EXPECT_EQ(output, saying);
  // The directory stays wholly empty: the import must find out that nobody answers before it makes
  // any file.
  EXPECT_EQ(Entries(dir), std::vector<std::string>{});
  EXPECT_EQ(RunCommand(absent + kQbank + " list " + dir, &output), 1);
  EXPECT_EQ(output, saying);
  // With one, a directory without a bank says which file it lacks.
  EXPECT_EQ(Qbank("export " + dir, &output), 1);
  EXPECT_EQ(output, "qbank: cannot open " + dir + "/Question.000: record manager status 12 (File Not Found)\n");
}

TEST_F(QbankTest, ListShowsEachCategoryWithItsNumbers) {
  const std::string dir = Dir("bank");
  std::string text = kRichSource;
  // Seventeen neighbouring numbers are more than one row of the listing takes: fifteen stand on
  // the first row and two on the next. With the four of the rich source the total is 21, and
  // categories without questions are still listed, with 0.
  for (int n = 1503; n < 1503 + 17; ++n) {
    text += "Question: " + std::to_string(n) + "\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n";
  }
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("bank.txt", text) + " " + dir, &output), 0) << output;
  ASSERT_EQ(Qbank("list " + dir, &output), 0) << output;
  EXPECT_EQ(output,
            "Behavioral Science (1-500): 2\n"
            "  1 500\n"
            "Pharmacology (501-1001): 0\n"
            "Microbiology (1002-1502): 1\n"
            "  1002\n"
            "Physiology (1503-2003): 17\n"
            "  1503 1504 1505 1506 1507 1508 1509 1510 1511 1512 1513 1514 1515 1516 1517\n"
            "  1518 1519\n"
            "Biochemistry (2004-2504): 0\n"
            "Pathology (2505-3005): 0\n"
            "Anatomy (3006-3506): 0\n"
            "FMGEMS Test (7000-7500): 1\n"
            "  7500\n"
            "Total: 21\n");
}

// As examprep does: the bank stays open for the whole run while it is replaced.
TEST_F(QbankTest, AnImportWhileTheBankIsOpenShowsAfterItIsClosed) {
  const std::string dir = Dir("bank");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;

  rmcall::PositionBlock position{};
  QuestionRecord record{};
  const std::span<uint8_t> data(reinterpret_cast<uint8_t*>(&record), sizeof record);
  std::string name = dir + "/Question.000";
  // The record manager takes the file's name as a key buffer, ended by a zero byte that a vector
  // copied from the string does not have by itself.
  std::vector<uint8_t> nameKey(name.begin(), name.end());
  nameKey.push_back(0);
  int16_t key = 0;
  const std::span<uint8_t> keyBuffer(reinterpret_cast<uint8_t*>(&key), sizeof key);
  uint16_t length = sizeof record;
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kOpen, position, data, length, nameKey, 0), 0);
  // Asks for the first record whose number is at least the smallest an int16_t can hold, which is
  // the first record of the bank. Key and length are set anew each time, so nothing an earlier
  // call left in them can shape the search. Any status but 0 gives -1, which no test expects.
  const auto firstNumber = [&] {
    key = INT16_MIN;
    length = sizeof record;
    return rmcall::CallRecordManager(rmcall::kGetGreaterOrEqual, position, data, length, keyBuffer, 0) == 0
               ? int(record.Number)
               : -1;
  };
  EXPECT_EQ(firstNumber(), 1);

  const std::string fresh = Source("new.txt", "Question: 2004\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: D\n");
  ASSERT_EQ(Qbank("import " + fresh + " " + dir, &output), 0) << output;
  // The import put a new file in place under the same name, while this position block still
  // belongs to the file opened before, so number 1 is still found.
  EXPECT_EQ(firstNumber(), 1);  // the file it opened
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kClose, position, data, length, nameKey, 0), 0);

  // The block is cleared before it is used for another open, so nothing of the closed file is left
  // in it. Only this second open, by name, leads to the new bank and its number 2004.
  position.fill(0);
  length = sizeof record;
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kOpen, position, data, length, nameKey, 0), 0);
  EXPECT_EQ(firstNumber(), 2004);
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kClose, position, data, length, nameKey, 0), 0);
  EXPECT_EQ(Numbers(Bank(dir)), std::vector<int>{2004});
}

TEST_F(QbankTest, ABankMadeElsewhereIsExportedWithWhatImportWouldRefuse) {
  // Built through the record manager directly, with a number that import refuses.
  std::vector<QuestionRecord> records = Parsed(kRichSource);
  // 4000 lies between Anatomy's last number, 3506, and 7000, where FMGEMS Test begins. Replace
  // stores it all the same: the ranges are checked when a source is imported, not when records are
  // written.
  records[2].Number = 4000;
  const std::string dir = Dir("bank");
  ASSERT_TRUE(bank::Replace(dir, records).ok());

  std::string output;
  // The export ends with 1 to make the warning count, yet it writes the whole bank; the next check
  // finds the odd question in the file.
  EXPECT_EQ(Export(dir, dir + ".txt", &output), 1);
  EXPECT_EQ(output, "qbank: " + dir + "/Question.000: question 4000: its number is in no "
                    "category's range; import will not take it as written\n");
  EXPECT_NE(ReadFile(dir + ".txt").find("Question: 4000\n"), std::string::npos);

  ASSERT_EQ(Qbank("list " + dir, &output), 0) << output;
  EXPECT_NE(output.find("In no category: 1\n  4000\nTotal: 4\n"), std::string::npos) << output;
}

}  // namespace

namespace {

// count questions in each of the eight categories, with long texts, so that building
// their bank takes a while.
std::string Big(int count) {
  const int firsts[] = {1, 501, 1002, 1503, 2004, 2505, 3006, 7000};
  std::string out;
  for (const int first : firsts) {
    for (int n = first; n < first + count; ++n) {
      out += "Question: " + std::to_string(n) + "\n";
      for (int i = 0; i < 6; ++i) out += "Text: " + std::string(76, char('a' + i)) + "\n";
      out += "A: a\nB: b\nC: c\nD: d\nE: e\nAnswer: C\n";
      for (int i = 0; i < 7; ++i) out += "Explain: " + std::string(76, char('p' + i)) + "\n";
    }
  }
  return out;
}

// Makes texts comparable whose line breaks differ: the lines are joined by one blank and empty
// lines are skipped, so "ab", "", "cd" becomes "ab cd". Aiken's export wraps the text anew, and a
// comparison line by line would fail there.
std::string Joined(const QuestionRecord& q) {
  std::string out;
  for (const auto& line : q.TextLines) {
    if (line.text().empty()) continue;
    out += (out.empty() ? "" : " ") + std::string(line.text());
  }
  return out;
}

TEST_F(QbankTest, EachSampleImportsAndPassesTheStrictCheck) {
  // The options end in a blank because the path is appended directly behind them. The Aiken sample
  // needs a category from outside; the other samples are imported without one.
  const struct {
    const char* file;
    const char* options;
    size_t questions;
  } kSamples[] = {
      {"native.txt", "", 3},
      {"microbiology.aiken", "--category Micro ", 4},
      {"pathology.gift", "", 3},
      {"anatomy.csv", "", 3},
      {"physiology.tsv", "", 3},
  };
  for (const auto& sample : kSamples) {
    const std::string path = kData + "/samples/" + sample.file;
    std::string output;
    EXPECT_EQ(Qbank(std::string("check --strict ") + sample.options + path, &output), 0) << output;
    const std::string dir = Dir(sample.file);
    EXPECT_EQ(Qbank(std::string("import ") + sample.options + path + " " + dir, &output), 0) << output;
    EXPECT_EQ(Bank(dir).size(), sample.questions) << sample.file;
  }
}

TEST_F(QbankTest, EveryFormatGivesTheSampleBankBack) {
  const std::string native = Dir("native");
  std::string output;
  ASSERT_EQ(Qbank("import " + kData + "/sample-bank.txt " + native, &output), 0) << output;
  const std::vector<QuestionRecord> bank = Bank(native);
  ASSERT_FALSE(bank.empty());

  // These four formats must keep everything, down to equal records. No format is named at the
  // import, so qbank also has to recognise each exported file by itself.
  for (const char* format : {"native", "gift", "csv", "tsv"}) {
    const std::string file = recmgrtest::Directory() + "/sample." + format;
    ASSERT_EQ(RunCommand("(" + kQbank + " export --format " + format + " " + native + " > " + file + ")",
                         &output),
              0)
        << format << ": " << output;
    EXPECT_EQ(output, "") << format;
    const std::string dir = Dir(format);
    ASSERT_EQ(Qbank("import " + file + " " + dir, &output), 0) << format << ": " << output;
    ExpectSameBytes(Bank(dir), bank);
  }

  // Aiken, one category at a time: the choices, the key and the text, rewrapped.
  const std::string aiken = Dir("aiken");
  for (int c = 1; c <= pools::kCategories; ++c) {
    // Quoted for the shell, as names such as Behavioral Science hold a blank. Categories are
    // counted from 1.
    const std::string name = "\"" + std::string(builder::kCategoryNames[c]) + "\"";
    const std::string file = recmgrtest::Directory() + "/sample" + std::to_string(c) + ".aiken";
    ASSERT_EQ(RunCommand("(" + kQbank + " export --format aiken --category " + name + " " + native +
                             " > " + file + ")",
                         &output),
              0)
        << output;
    // Said once, when there is something to say.
    EXPECT_TRUE(output.empty() || (output.find("qbank: aiken has no place for explanations: ") == 0 &&
                                   output.find('\n') == output.size() - 1))
        << output;
    // The first round appends to a directory that has no bank yet, and this must work as well as
    // adding to one.
    ASSERT_EQ(Qbank("import --append --category " + name + " " + file + " " + aiken, &output), 0) << output;
  }
  const std::vector<QuestionRecord> back = Bank(aiken);
  ASSERT_EQ(back.size(), bank.size());
  // The categories were added in rising order and keep their inner order, so equal places hold the
  // same question. The numbers may differ, since Aiken loses them, hence only their category is
  // compared. The explanations must be empty because the format has no place for them.
  for (size_t i = 0; i < bank.size(); ++i) {
    EXPECT_EQ(builder::CategoryOfNumber(back[i].Number), builder::CategoryOfNumber(bank[i].Number));
    EXPECT_EQ(Joined(back[i]), Joined(bank[i])) << bank[i].Number;
    EXPECT_EQ(std::memcmp(back[i].Choices, bank[i].Choices, sizeof bank[i].Choices), 0) << bank[i].Number;
    EXPECT_EQ(back[i].CorrectChoice, bank[i].CorrectChoice) << bank[i].Number;
    EXPECT_EQ(back[i].ExplanationLines[0].length, 0) << bank[i].Number;
  }
}

TEST_F(QbankTest, ImportRefusesToLoseABankByMistake) {
  const std::string dir = Dir("bank");
  const std::string bankFile = dir + "/Question.000";
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;
  const std::string oldBytes = ReadFile(bankFile);

  // A source of comments and empty lines counts as empty just as a file of no bytes does: what
  // matters is the number of questions in it.
  for (const std::string& empty : {std::string(), std::string("# only a comment\n\n")}) {
    const std::string source = Source("empty.txt", empty);
    EXPECT_EQ(Qbank("import " + source + " " + dir, &output), 1);
    EXPECT_EQ(output, "qbank: " + source + " holds no questions and " + bankFile +
                          " holds 4; give --allow-empty to replace it by an empty bank\n");
    EXPECT_EQ(ReadFile(bankFile), oldBytes);
  }
  ASSERT_EQ(Qbank("import --allow-empty " + Source("empty.txt", "") + " " + dir, &output), 0) << output;
  EXPECT_TRUE(Bank(dir).empty());
  // An empty bank may be replaced by an empty source.
  EXPECT_EQ(Qbank("import " + Source("empty.txt", "") + " " + dir, &output), 0) << output;

  // A file of that name that is no bank at all.
  const std::string source = Source("new.txt", kRichSource);
  // Overwrites the bank with plain text, which the record manager cannot open as one of its files.
  // The import must not take that for a missing bank and write over the notes.
  WriteFile(bankFile, "my notes, not a bank\n");
  EXPECT_EQ(Qbank("import " + source + " " + dir, &output), 1);
  EXPECT_EQ(output, "qbank: " + bankFile +
                        " is not a record-manager file, not a question bank; give --force to "
                        "replace it\n");
  EXPECT_EQ(ReadFile(bankFile), "my notes, not a bank\n");
  EXPECT_EQ(Qbank("import --force " + source + " " + dir, &output), 0) << output;
  EXPECT_EQ(Bank(dir).size(), 4u);

  // Another record manager file, of 4-byte records.
  const std::string other = Dir("other");
  rmcall::PositionBlock position{};
  std::vector<uint8_t> definition = recmgrtest::DefinitionBytes({});
  std::string name = other + "/Question.000";
  std::vector<uint8_t> nameKey(name.begin(), name.end());
  nameKey.push_back(0);
  uint16_t length = static_cast<uint16_t>(definition.size());
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kCreate, position, definition, length, nameKey, 0), 0);
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kOpen, position, definition, length, nameKey, 0), 0);
  // The first two bytes are 7 in little-endian order, the same value as the key given with the
  // insert. A record of four bytes is what makes this file differ from a bank, and the message
  // below names that length.
  uint8_t record[4] = {7, 0, 1, 0};
  int16_t key = 7;
  length = sizeof record;
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kInsert, position, record, length,
                                      {reinterpret_cast<uint8_t*>(&key), sizeof key}, 0),
            0);
  ASSERT_EQ(rmcall::CallRecordManager(rmcall::kClose, position, record, length, nameKey, 0), 0);
  EXPECT_EQ(Qbank("import " + source + " " + other, &output), 1);
  EXPECT_EQ(output, "qbank: " + name +
                        " is a record-manager file of 4-byte records, not a question bank; give "
                        "--force to replace it\n");
  // Adding is refused as well: there are no questions in such a file to add to.
  EXPECT_EQ(Qbank("import --append " + source + " " + other, &output), 1);
}

TEST_F(QbankTest, AnInterruptedImportLeavesNoNewFile) {
  const std::string dir = Dir("bank");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;
  const std::string oldBytes = ReadFile(dir + "/Question.000");
  const std::string big = Source("big.txt", Big(50));

  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The record manager makes a file under another name and renames it into place.
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    bool caught = false;
    // Until the signal comes while the new bank is being built, which is nearly always
    // the first time.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      // The command is started by fork and execl and not through a shell, because exec keeps the
      // pid. The child's pid is thus both the end of the building file's name and the process that
      // gets the signal.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(kQbank.c_str(), "qbank", "import", big.c_str(), dir.c_str(), nullptr);
        _exit(127);
      }
      const std::string building = "Question.000.new-" + std::to_string(child);
      bool seen = false;
      // Reads events until the building file of this very child appears. Names left in the queue
      // by earlier attempts carry another pid and do not match. Twenty seconds without an event
      // end the loop, and the check after it then fails the test.
      while (!seen) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        // The bytes are read in place as inotify_event structures, so the buffer needs their
        // alignment.
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(events + at);
          if (e->len > 0 && building == e->name) seen = true;
          // Events differ in length: a fixed head and then len bytes of name, padding included.
          // With a head of 16 bytes and a name padded to 32, the next event begins 48 bytes on.
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      ASSERT_TRUE(seen);
      // The record manager holds still, so the import waits in the middle of its work.
      kill(recmgrtest::ServerPid(), SIGSTOP);
      kill(child, signal);
      int status = 0;
      waitpid(child, &status, 0);
      kill(recmgrtest::ServerPid(), SIGCONT);
      // True only when the signal itself ended the child. An import that had finished before has
      // exited normally, and its new bank is in place.
      caught = WIFSIGNALED(status) && WTERMSIG(status) == signal;
      if (!caught) {
        // Puts the old bank back for another attempt. The comparison with oldBytes further down
        // then relies on the same source giving a file of the same bytes.
        ASSERT_EQ(Qbank("import " + Source("old.txt", kRichSource) + " " + dir, &output), 0) << output;
        continue;
      }
      // The record manager closes the files of the dropped connection in its own time.
      for (int wait = 0; wait < 500 && Entries(dir).size() > 1; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_EQ(Entries(dir), std::vector<std::string>{"Question.000"}) << strsignal(signal);
      EXPECT_EQ(ReadFile(dir + "/Question.000"), oldBytes);
    }
    EXPECT_TRUE(caught) << strsignal(signal);
  }
  close(watch);
}

TEST_F(QbankTest, WhatDeadImportsLeftIsClearedAtTheNextImport) {
  const std::string dir = Dir("bank");
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  // Until it is reaped, an ended child still holds its pid and would look alive to whoever asks
  // for it. After this the pid belongs to no process, unless the system gives it out again.
  waitpid(dead, nullptr, 0);
  const std::string gone = "Question.000.new-" + std::to_string(dead);
  const std::string alive = "Question.000.new-" + std::to_string(getpid());
  // Of these, the dead import's file and its two side files must go. The file with this test's pid
  // must stay because its process lives, and the name with an x behind the pid because it does not
  // fit the pattern; the notes have nothing to do with imports.
  for (const std::string& name : {gone, gone + "-wal", gone + "-shm", alive, gone + "x", std::string("notes")}) {
    WriteFile(dir + "/" + name, "left over");
  }
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("rich.txt", kRichSource) + " " + dir, &output), 0) << output;
  std::vector<std::string> expected = {"Question.000", alive, gone + "x", "notes"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(dir), expected);
}

TEST_F(QbankTest, FaultReportsStayBoundedAndEscaped) {
  // One question of eight faults (its number and seven missing parts), 300 more lines.
  std::string text = "Question: \x1b]0;owned\x07\n";
  // With the eight faults of the question these lines make 308. A hundred are printed and the
  // other 208 only counted, so the output has 102 lines with the one about the format.
  for (int i = 0; i < 300; ++i) text += "nonsense " + std::to_string(i) + "\n";
  const std::string source = Source("many.txt", text);
  std::string output;
  EXPECT_EQ(Qbank("check " + source, &output), 1);
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
  EXPECT_EQ(output.find('\x07'), std::string::npos);
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u + 100u + 1u);  // the format, the faults, the rest counted
  // The escape and bell characters come from the source and would act on a terminal if printed
  // raw. They are shown as \x1B and \x07, and the checks above make sure that neither byte appears
  // anywhere in the output.
  EXPECT_EQ(lines[1], source + ":1: \"\\x1B]0;owned\\x07\" is not a question number");
  EXPECT_EQ(lines.back(), source + ": and 208 more faults");
}

TEST_F(QbankTest, AppendAddsAfterTheBanksNumbersOrNothing) {
  const std::string dir = Dir("bank");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("rich.txt", kRichSource) + " " + dir, &output), 0) << output;
  const std::string aiken =
      Source("more.aiken", "First?\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: C\n\n"
                           "Second?\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: D\n");
  ASSERT_EQ(Qbank("import --append --category micro " + aiken + " " + dir, &output), 0) << output;
  EXPECT_EQ(output, dir + "/Question.000: 6 questions, 2 added\n");
  // New questions without numbers follow the highest number of their category: Microbiology held
  // 1002, so they become 1003 and 1004, and 7500 in the last category plays no part.
  EXPECT_EQ(Numbers(Bank(dir)), (std::vector<int>{1, 500, 1002, 1003, 1004, 7500}));

  const std::string oldBytes = ReadFile(dir + "/Question.000");
  const std::string clash = Source("clash.gift", "$CATEGORY: Micro\n\n::1005:: New {=a ~b ~c ~d ~e}\n\n"
                                                 "::1003:: Again {=a ~b ~c ~d ~e}\n");
  EXPECT_EQ(Qbank("import --append " + clash + " " + dir, &output), 1);
  EXPECT_EQ(output, clash + ":5: question 1003 is in the bank already\n");
  EXPECT_EQ(ReadFile(dir + "/Question.000"), oldBytes);
  // Adding nothing loses nothing, so unlike a plain import from an empty source this succeeds
  // without --allow-empty.
  EXPECT_EQ(Qbank("import --append " + Source("none.txt", "") + " " + dir, &output), 0);
  EXPECT_EQ(output, dir + "/Question.000: nothing to add; 6 questions as before\n");
}

// Two imports adding to one bank at once take turns: neither builds on the bank as it
// stood before the other's additions, so every question of both is there.
TEST_F(QbankTest, TwoAppendsAtOnceKeepBothAdditions) {
  const std::string dir = Dir("bank");
  std::string output;
  ASSERT_EQ(Qbank("import " + Source("rich.txt", kRichSource) + " " + dir, &output), 0) << output;
  const size_t before = Bank(dir).size();
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::string both = "(";
    for (int side = 0; side < 2; ++side) {
      // Each import gets a number of its own: round 0 adds 1100 and 1101, round 7 adds 1114 and
      // 1115. No two of them clash, so a number that is missing at the end can only be an addition
      // that was lost.
      const int number = 1100 + 2 * round + side;
      const std::string gift = Source("add" + std::to_string(number) + ".gift",
                                      "$CATEGORY: Micro\n\n::" + std::to_string(number) +
                                          ":: Added {=a ~b ~c ~d ~e}\n");
      both += kQbank + " import --append " + gift + " " + dir + " & ";
    }
    // Both commands run in the background and wait holds the shell until they have ended. With no
    // operands it gives 0 whatever they returned, so the numbers counted after the loop are what
    // tell whether both succeeded.
    both += "wait)";
    ASSERT_EQ(RunCommand(both, &output), 0) << output;
  }
  std::vector<int> numbers = Numbers(Bank(dir));
  EXPECT_EQ(numbers.size(), before + 2 * kRounds);
  for (int n = 1100; n < 1100 + 2 * kRounds; ++n) {
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), n), numbers.end()) << n;
  }
}

TEST_F(QbankTest, StrictTakesTheWarningsForFaults) {
  const std::string source =
      Source("cites.txt", "Question: 3\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n"
                          "Explain: Unlike choice B, it is right.\n");
  // The explanation is the ninth line of the source. Without --strict the same warning is printed
  // and the question is imported all the same, as the last two checks show.
  const std::string warning = source + ":9: warning: the explanation cites a choice by its letter: "
                                       "\"choice B\"; choices are shuffled when shown\n";
  const std::string dir = Dir("bank");
  std::string output;
  EXPECT_EQ(Qbank("check --strict " + source, &output), 1);
  EXPECT_NE(output.find(warning), std::string::npos) << output;
  EXPECT_NE(output.find(": 1 questions, 1 warnings taken for faults (--strict)\n"), std::string::npos) << output;
  EXPECT_EQ(Qbank("import --strict " + source + " " + dir, &output), 1);
  EXPECT_EQ(output, warning + source + ": 1 warnings taken for faults (--strict); nothing imported\n");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{});
  EXPECT_EQ(Qbank("import " + source + " " + dir, &output), 0);
  EXPECT_EQ(output, warning + dir + "/Question.000: 1 questions\n");
}

// The bank a student meets on day one: the strict check finds nothing to warn about,
// and every category is full.
TEST_F(QbankTest, TheSampleBankPassesTheStrictCheckWithFullCategories) {
  // The ranges read in the loop below are filled by this call, and they belong to the test
  // process, so it has to make them itself.
  pools::InitCategoryRanges();
  std::string output;
  ASSERT_EQ(Qbank("check --strict " + kData + "/sample-bank.txt", &output), 0) << output;
  EXPECT_EQ(output.find("warning:"), std::string::npos) << output;
  // A missing data directory is made, for the student alone.
  const std::string dir = Dir("full") + "/new/exams";
  ASSERT_EQ(Qbank("sample " + dir, &output), 0) << output;
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(Qbank("list " + dir, &output), 0) << output;
  for (int c = 1; c <= pools::kCategories; ++c) {
    const pools::CategoryRange range = pools::CategoryRanges[c];
    const std::string line = std::string(builder::kCategoryNames[c]) + " (" + std::to_string(range.first) +
                             "-" + std::to_string(range.last) + "): 50\n";
    EXPECT_NE(output.find(line), std::string::npos) << line << output;
  }
  // Eight categories of 50 questions make 400, so nothing lies outside the categories either.
  EXPECT_NE(output.find("Total: 400\n"), std::string::npos) << output;
}

TEST_F(QbankTest, TheSampleBankIsPutInPlace) {
  const builder::Reading sample = qbanktest::Read(formats::Format::kNative, ReadFile(kData + "/sample-bank.txt"));
  const std::string dir = Dir("sample");
  std::string output;
  ASSERT_EQ(Qbank("sample " + dir, &output), 0) << output;
  EXPECT_EQ(Bank(dir).size(), sample.built.size());
  const std::string here = Dir("here");
  // With no operands the import takes the sample bank and the current directory. The cd holds only
  // for the shell of this command.
  ASSERT_EQ(RunCommand("cd " + here + " && " + kQbank + " import", &output), 0) << output;
  EXPECT_EQ(Bank(here).size(), sample.built.size());

  // A qbank outside the build tree finds only the installed one.
  const std::string installed = std::string(EXAMPREP_SHARE_DIR) + "/sample-bank.txt";
  struct stat st;
  // An installed sample bank would be found and imported, and the message tested below could not
  // appear. The checks above have run by then and still count.
  if (stat(installed.c_str(), &st) == 0) GTEST_SKIP() << installed << " is installed";
  const std::string copy = Dir("elsewhere") + "/qbank";
  ASSERT_EQ(RunCommand("cp " + kQbank + " " + copy, &output), 0) << output;
  EXPECT_EQ(RunCommand(copy + " sample " + Dir("none"), &output), 1);
  // The path goes from the copied program's directory to where the share directory would lie
  // beside it. It is normalised as text alone, without a look at the disk, so it works though
  // nothing exists there.
  const std::string beside =
      (std::filesystem::path(Dir("elsewhere")) / EXAMPREP_BIN_TO_SHARE / "sample-bank.txt").lexically_normal();
  EXPECT_EQ(output, "qbank: no sample bank is installed (looked for " + beside + " and " + installed +
                        "); name a SOURCE to import\n");
}

TEST_F(QbankTest, TheCommandLineSaysHowItGoes) {
  std::string output;
  // Standard error is thrown away, so this also shows that help that was asked for goes to
  // standard output, with exit status 0.
  EXPECT_EQ(RunCommand(kQbank + " --help 2>/dev/null", &output), 0);
  EXPECT_EQ(output.find("usage: qbank import [OPTIONS] [SOURCE [DIR]]\n"), 0u) << output;
  EXPECT_EQ(RunCommand(kQbank + " list --version 2>/dev/null", &output), 0);
  EXPECT_EQ(output.find("qbank "), 0u);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);

  // A message of nullptr means that only the usage is printed, with nothing before it.
  const struct {
    const char* args;
    const char* message;
  } kWrong[] = {
      {"", nullptr},
      {"frobnicate", "qbank: unknown command frobnicate\n"},
      {"import --bogus x", "qbank: unknown option --bogus\n"},
      {"check --append x", "qbank: --append does not go with check\n"},
      {"check --format=xml x", "qbank: unknown format \"xml\"; the formats are native, aiken, gift, csv, tsv\n"},
      {"check --category Dentistry x",
       "qbank: unknown category \"Dentistry\"; the categories are Behavioral Science, "
       "Pharmacology, Microbiology, Physiology, Biochemistry, Pathology, Anatomy, FMGEMS Test, or "
       "their short forms\n"},
      {"check --format", "qbank: --format needs a value\n"},
      {"check a b", "qbank: wrong number of operands for check\n"},
      {"list --strict", "qbank: --strict does not go with list\n"},
  };
  for (const auto& c : kWrong) {
    // The order of the redirections counts: standard error first goes where the output is
    // captured, then standard output alone is dropped. Turned round, both would be dropped. A
    // wrong command line ends with 2, apart from the 1 of a command that was understood but
    // failed.
    EXPECT_EQ(RunCommand("(" + kQbank + " " + c.args + " 2>&1 >/dev/null)", &output), 2) << c.args;
    // Compares just what stands before the usage. Were there no usage, the whole output would be
    // compared, and the next check would fail too.
    EXPECT_EQ(output.substr(0, output.find("usage:")), c.message == nullptr ? "" : c.message) << c.args;
    EXPECT_NE(output.find("usage: qbank import"), std::string::npos) << c.args;
  }
}

}  // namespace
