// The text report, the JSON document and the CSV rows of a student's progress.
#include "tools/examstats/report.h"

#include <cstdarg>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/numbertext.h"
#include "tools/examstats/chart.h"

namespace report {

namespace {

using progress::Progress;
using recordfiles::Outcome;

// Decimals of every percentage in all three outputs, since each of them formats through Percent.
constexpr int kDecimals = 2;
constexpr const char* kNone = "-";  // a figure the text report has no value for
constexpr size_t kLineWidth = 60;   // of a question's first line in the text report
// An array and not a pointer, so that sizeof gives 4 and TerminalText can work out the three
// visible characters.
constexpr char kCut[] = "...";

// --- Figures -----------------------------------------------------------------------------

bool Blank(double percent) { return percent == scorefile::kBlankReal; }

// A percentage as the forms show it, without the padding; empty for the blank.
std::string Percent(double percent) {
  return Blank(percent) ? std::string() : numbertext::FormatNumber(percent, 0, kDecimals);
}

// No value and a stored blank both come out as an empty string, so callers need only one test for
// a missing figure.
std::string Percent(const std::optional<double>& percent) {
  return percent ? Percent(*percent) : std::string();
}

// MMDDYY shown as MM/DD/YY, as the forms' date fields show it. A damaged record's
// date may hold anything: what is not a digit shows as '?'.
std::string Date(std::string mmddyy) {
  mmddyy.resize(6, ' ');
  for (char& c : mmddyy) {
    if (c < '0' || c > '9') c = '?';
  }
  return mmddyy.substr(0, 2) + "/" + mmddyy.substr(2, 2) + "/" + mmddyy.substr(4, 2);
}

// Category numbers start at 1 here; the callers pass 1 to kCategories or the number stored in a
// CategoryResult.
std::string Name(int category) { return std::string(pools::kCategoryNames[category]); }

// The attribute lets the compiler check the arguments against the format: parameter 1 is the
// format, and the values start at parameter 2.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  // vsnprintf ends the text with a zero and cuts it at 255 characters, so this is meant for single
  // short lines.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// For table cells, where an empty string would leave a hole in the column.
std::string OrNone(const std::string& text) { return text.empty() ? kNone : text; }

// --- The text report ---------------------------------------------------------------------

// A bank text for the terminal, cut to width columns: CP437 is one column a character.
std::string TerminalText(std::string cp437, size_t width, bool unicode) {
  while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
  // A text of 61 characters at width 60 keeps its first 57 and gains the three dots. The width
  // must be at least 3, or the unsigned subtraction wraps.
  if (cp437.size() > width) cp437 = cp437.substr(0, width - (sizeof kCut - 1)) + kCut;
  // Converted only after the cut: one CP437 character may become several UTF-8 bytes, and size()
  // would then no longer count columns.
  if (unicode) return cp437::ToUtf8(cp437);
  for (char& c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    // Control codes and everything outside ASCII become one question mark each, so the width stays
    // as it was.
    if (code < 0x20 || code >= 0x7F) c = '?';
  }
  return cp437;
}

// Each section method appends its lines to out_ through Line, and Build calls them in the order of
// the report. The object serves for one Build, since out_ is not emptied, and the Progress must
// outlive it because only a reference is kept.
class TextReport {
 public:
  TextReport(const Progress& p, bool unicode) : p_(p), unicode_(unicode) {}

  std::string Build() {
    Line("Progress in " + p_.dir);
    Trend();
    Categories();
    Confidence();
    MostMissed();
    Time();
    return out_;
  }

 private:
  void Line(std::string line = "") {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Padding at the end of a line has been removed by now, so rows with an empty last column
    // carry no trailing blanks.
    out_ += line + "\n";
  }
  void Heading(const std::string& title) {
    Line();
    Line(title);
  }

  void Trend() {
    Heading("Trend");
    // Leaving here also spares the chart and the summary line from having no percentages to show.
    if (p_.exams.empty()) {
      Line("  No saved exams in Scores.Dat.");
      return;
    }
    Line("  Exam  Date      Title                  Questions  Correct  Percent");
    for (const progress::ExamRow& e : p_.exams) {
      // The column widths must match the heading line above; a change to one needs the same change
      // in the other.
      Line(Format("  %4d  %-8s  %-21s  %9d  %7d  %7s", e.number, Date(e.date).c_str(),
                  e.title.c_str(), e.questions, e.correct, OrNone(Percent(e.percent)).c_str()));
    }
    // The label spans the first three columns: 4 for the number, 8 for the date, 21 for the title
    // and two gaps of 2 make 37.
    Line(Format("  %-37s  %9d  %7d  %7s", "All exams", p_.sums.QuestionCount, p_.sums.TotalCorrect,
                OrNone(Percent(p_.overallSumPercent)).c_str()));
    Line();
    Line("  Overall percentage by exam");
    for (const std::string& line : chart::BarChart(p_.overall.percents, unicode_)) Line(line);
    const progress::Trend& t = p_.overall;
    Line(Format("  First %s   Last %s   Best %s   Last five %s", Percent(t.first).c_str(),
                Percent(t.last).c_str(), Percent(t.best).c_str(), Percent(t.lastFew).c_str()));
  }

  void Categories() {
    // Says nothing, because Trend has already told the reader that there are no exams.
    if (p_.exams.empty()) return;
    Line();
    Line("  Category            Exams  First   Last   Best Last 5    All  Recent");
    for (int k = 1; k <= progress::kCategories; ++k) {
      const progress::Trend& t = p_.byCategory[k];
      // The trend columns come from each exam's own percentage, while All comes from the summed
      // questions. With 1 of 2 right in one exam and 9 of 10 in another, Last 5 is the mean of 50
      // and 90, which is 70, but All rests on 10 of 12.
      Line(Format("  %-18s  %5zu %6s %6s %6s %6s %6s  %s", Name(k).c_str(), t.percents.size(),
                  OrNone(Percent(t.first)).c_str(), OrNone(Percent(t.last)).c_str(),
                  OrNone(Percent(t.best)).c_str(), OrNone(Percent(t.lastFew)).c_str(),
                  OrNone(Percent(p_.sumPercent[k])).c_str(),
                  chart::Sparkline(t.percents, kSparkWidth, unicode_).c_str()));
    }
    Line("  Last 5: the mean of the last five.  All: all exams summed, as the all-exams");
    Line("  report gives it.");
  }

  void Confidence() {
    const size_t withHistory = p_.history.size();
    Heading(withHistory == 0 ? "Confidence"
                             : Format("Confidence, from the answer history of %zu exam%s",
                                      withHistory, withHistory == 1 ? "" : "s"));
    // Without history every count would be zero, and a table of zeros would read like a result.
    if (withHistory == 0) {
      Line("  No answer history (History.Dat) yet: it is kept for the exams saved from now on.");
      return;
    }
    Line("                        ---- Sure ----   -- Guessed ---           Sure but");
    Line("  Category              Right   Wrong    Right   Wrong   Blank       wrong");
    for (int k = 1; k <= progress::kCategories; ++k) ConfidenceRow(Name(k), p_.confidence[k]);
    // Slot 0 was counted along with the categories, so the total is not added up here.
    ConfidenceRow("All categories", p_.confidence[0]);
    if (p_.sureWrongRepeated.empty()) {
      Line();
      Line("  No question was answered sure and wrong more than once.");
      return;
    }
    Line();
    Line("  Answered sure and wrong more than once");
    Questions(p_.sureWrongRepeated);
  }

  void ConfidenceRow(const std::string& name, const progress::Confidence& c) {
    // The percent sign joins the number before padding, so the column aligns on the sign; a
    // category without sure answers shows the dash alone.
    const std::string share = Blank(c.sureWrongPercent) ? kNone : Percent(c.sureWrongPercent) + "%";
    Line(Format("  %-18s  %7d %7d  %7d %7d %7d  %10s", name.c_str(), c.sureRight, c.sureWrong,
                c.guessedRight, c.guessedWrong, c.unanswered, share.c_str()));
  }

  // Times, number and first line, kListed at most.
  void Questions(const std::vector<progress::QuestionCount>& list) {
    Line("  Times  Question  First line");
    for (size_t i = 0; i < list.size() && i < kListed; ++i) {
      // A question without an entry still gets its row, with only the count and the number. That
      // happens when the bank lacks it or its text could not be read.
      const auto text = p_.firstLines.find(list[i].number);
      std::string line = Format("  %5d  %8d  ", list[i].times, list[i].number);
      // Added after Format, which pads by bytes and has a fixed buffer; a UTF-8 text may take more
      // bytes than columns.
      if (text != p_.firstLines.end()) line += TerminalText(text->second, kLineWidth, unicode_);
      Line(line);
    }
    // Counts only what this list leaves out. The most missed list was already cut while gathering,
    // so its full size appears in the heading instead.
    if (list.size() > kListed) Line(Format("  and %zu more", list.size() - kListed));
  }

  void MostMissed() {
    const recordfiles::Reading& r = p_.missedReading;
    // The pool's size is mentioned only after a complete reading with entries. After a failure
    // missedEntries may hold just the part read so far.
    Heading(r.outcome == Outcome::kRead && p_.missedEntries > 0
                ? Format("Most missed, of %zu questions in Missed.000", p_.missedEntries)
                : "Most missed");
    // Every outcome but kRead prints its reason and leaves, so the list below comes only from a
    // complete reading.
    switch (r.outcome) {
      case Outcome::kNoRecordManager:
        Line("  Most missed needs the record manager recmgr, which does not answer:");
        Line("  start it with `recmgr start`.");
        return;
      case Outcome::kNoFile:
        Line("  No missed questions yet (no Missed.000).");
        return;
      case Outcome::kFailed:
        Line("  Missed.000 could not be read.");
        return;
      case Outcome::kRead:
        break;
    }
    if (p_.mostMissed.empty()) {
      Line("  No missed questions yet.");
      return;
    }
    Questions(p_.mostMissed);
  }

  void Time() {
    Heading("Time of timed exams");
    if (p_.timed.empty()) {
      // Tells a student without any history apart from one whose recorded exams were all untimed.
      Line(p_.history.empty() ? "  Time used is kept with the answer history, of which there is none yet."
                              : "  No timed exam in the answer history.");
      return;
    }
    Line("  Exam  Date      Questions     Used  Allowed    Share");
    for (const progress::TimedExam& t : p_.timed) {
      const std::string share = Blank(t.percentUsed) ? kNone : Percent(t.percentUsed) + "%";
      Line(Format("  %4d  %-8s  %9d  %7s  %7s  %7s", t.number, Date(t.date).c_str(), t.questions,
                  Clock(t.secondsUsed).c_str(), Clock(t.secondsAllowed).c_str(), share.c_str()));
    }
  }

  static std::string Clock(int32_t seconds) {
    // Division and remainder of a negative number would print minus signs in both parts.
    if (seconds < 0) return kNone;
    // Minutes are not turned into hours: 3725 seconds show as 62:05.
    return Format("%d:%02d", seconds / 60, seconds % 60);
  }

  const Progress& p_;
  const bool unicode_;
  std::string out_;
};

// --- JSON --------------------------------------------------------------------------------

std::string Quoted(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // the cast lets them through unchanged.
    const auto code = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20) {
      out += Format("\\u%04x", code);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The number goes out bare, not as a string. A blank has to become null, because the empty text
// from Percent would leave a member without a value.
std::string JsonPercent(double percent) { return Blank(percent) ? "null" : Percent(percent); }
std::string JsonPercent(const std::optional<double>& percent) {
  return percent ? JsonPercent(*percent) : "null";
}

// The first line of a question as a JSON string, or null when the bank gave none.
std::string JsonText(const Progress& p, int16_t number) {
  // Null means that no text was found; a stored line of nothing but blanks gives an empty string
  // instead.
  const auto text = p.firstLines.find(number);
  if (text == p.firstLines.end()) return "null";
  std::string line = text->second;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Converted first and quoted afterwards, since Quoted copies high bytes as they are and raw
  // CP437 would make the JSON invalid.
  return Quoted(cp437::ToUtf8(line));
}

// Members joined into an object or items into an array, one a line at the given depth.
std::string Block(char open, const std::vector<std::string>& members, int depth, char close) {
  if (members.empty()) return std::string(1, open) + close;
  // The depth is that of the closing bracket, with members one level deeper: at depth 1 they start
  // after 4 spaces and the bracket after 2.
  const std::string inner(2 * (depth + 1), ' ');
  std::string out(1, open);
  // Members are inserted as they come and their inner lines are not indented again. A nested block
  // must therefore be built with the depth at which it will stand.
  for (size_t i = 0; i < members.size(); ++i) out += (i ? ",\n" : "\n") + inner + members[i];
  return out + "\n" + std::string(2 * depth, ' ') + close;
}
std::string Object(const std::vector<std::string>& members, int depth) {
  return Block('{', members, depth, '}');
}
std::string Array(const std::vector<std::string>& items, int depth) {
  return Block('[', items, depth, ']');
}
// Only the key is quoted here. The value must already be JSON, so text has to pass through Quoted
// first.
std::string Member(const std::string& key, const std::string& value) {
  return Quoted(key) + ": " + value;
}
std::string Int(long long value) { return std::to_string(value); }

// A one-line object.
std::string Inline(const std::vector<std::string>& members) {
  std::string out = "{";
  for (size_t i = 0; i < members.size(); ++i) out += (i ? ", " : "") + members[i];
  return out + "}";
}

// A category's one-line object: its number and name, then these members.
std::string CategoryObject(int category, std::vector<std::string> members) {
  // Placed in front, so that each category object starts with the same two members whatever
  // figures the caller adds.
  members.insert(members.begin(),
                 {Member("category", Int(category)), Member("name", Quoted(Name(category)))});
  return Inline(members);
}

std::string JsonExam(const Progress& p, const progress::ExamRow& e) {
  std::vector<std::string> categories;
  for (const progress::CategoryResult& c : e.categories) {
    categories.push_back(CategoryObject(c.category, {Member("questions", Int(c.questions)),
                                                     Member("correct", Int(c.correct)),
                                                     Member("percent", JsonPercent(c.percent))}));
  }
  // Null when the exam has no history record, which the members below turn into JSON nulls.
  const history::Exam* h = e.historyIndex >= 0 ? &p.history[e.historyIndex] : nullptr;
  // Whether the exam was timed has three answers: true, false, or null when no history tells. The
  // two times are null unless it was timed. Depth 2 fits an item of the exams array inside the
  // root object, and its own categories go one deeper.
  return Object({Member("number", Int(e.number)), Member("date", Quoted(Date(e.date))),
                 Member("title", Quoted(e.title)), Member("questions", Int(e.questions)),
                 Member("correct", Int(e.correct)), Member("percent", JsonPercent(e.percent)),
                 Member("categories", Array(categories, 3)),
                 Member("history", h ? "true" : "false"),
                 Member("timed", h ? (h->timed ? "true" : "false") : "null"),
                 Member("seconds_used", h && h->timed ? Int(h->secondsUsed) : "null"),
                 Member("seconds_allowed", h && h->timed ? Int(h->secondsAllowed) : "null")},
                2);
}

// The percentages come from the sums over all exams, so they can differ from the means in the
// trend object.
std::string JsonAllExams(const Progress& p) {
  std::vector<std::string> categories;
  for (int k = 1; k <= progress::kCategories; ++k) {
    categories.push_back(CategoryObject(k, {Member("questions", Int(p.sums.Questions[k])),
                                            Member("correct", Int(p.sums.Correct[k])),
                                            Member("percent", JsonPercent(p.sumPercent[k]))}));
  }
  return Object({Member("exams", Int(static_cast<long long>(p.exams.size()))),
                 Member("questions", Int(p.sums.QuestionCount)),
                 Member("correct", Int(p.sums.TotalCorrect)),
                 Member("percent", JsonPercent(p.overallSumPercent)),
                 Member("categories", Array(categories, 2))},
                1);
}

// Serves the overall trend and each category alike; CategoryObject puts the number and name in
// front for the latter. Without exams the list is empty and the four figures are null.
std::vector<std::string> TrendMembers(const progress::Trend& t) {
  std::vector<std::string> percents;
  for (double v : t.percents) percents.push_back(JsonPercent(v));
  std::string list = "[";
  for (size_t i = 0; i < percents.size(); ++i) list += (i ? ", " : "") + percents[i];
  list += "]";
  return {Member("exams", Int(static_cast<long long>(t.percents.size()))),
          Member("first", JsonPercent(t.first)), Member("last", JsonPercent(t.last)),
          Member("best", JsonPercent(t.best)), Member("last_five", JsonPercent(t.lastFew)),
          Member("percents", list)};
}

std::string JsonTrend(const Progress& p) {
  std::vector<std::string> categories;
  for (int k = 1; k <= progress::kCategories; ++k) {
    categories.push_back(CategoryObject(k, TrendMembers(p.byCategory[k])));
  }
  return Object({Member("overall", Inline(TrendMembers(p.overall))),
                 Member("categories", Array(categories, 2))},
                1);
}

std::vector<std::string> ConfidenceMembers(const progress::Confidence& c) {
  return {Member("sure_right", Int(c.sureRight)), Member("sure_wrong", Int(c.sureWrong)),
          Member("guessed_right", Int(c.guessedRight)), Member("guessed_wrong", Int(c.guessedWrong)),
          Member("unanswered", Int(c.unanswered)),
          Member("sure_wrong_percent", JsonPercent(c.sureWrongPercent))};
}

// Writes the whole list it is given, without the text report's limit of kListed rows. The key for
// the count is a parameter because the two lists count different things: sure mistakes and misses
// in the pool.
std::string JsonQuestions(const Progress& p, const std::vector<progress::QuestionCount>& list,
                          const char* timesKey) {
  std::vector<std::string> items;
  for (const progress::QuestionCount& q : list) {
    items.push_back(Inline({Member("number", Int(q.number)), Member("category", Int(q.category)),
                            Member(timesKey, Int(q.times)), Member("text", JsonText(p, q.number))}));
  }
  return Array(items, 2);
}

// The ignored bytes tell a reader of the JSON that the history had a damaged tail, so the counts
// may cover fewer exams than were recorded.
std::string JsonConfidence(const Progress& p) {
  std::vector<std::string> categories;
  for (int k = 1; k <= progress::kCategories; ++k) {
    categories.push_back(CategoryObject(k, ConfidenceMembers(p.confidence[k])));
  }
  return Object({Member("history_exams", Int(static_cast<long long>(p.history.size()))),
                 Member("history_ignored_bytes", Int(static_cast<long long>(p.historyTail))),
                 Member("categories", Array(categories, 2)),
                 Member("total", Inline(ConfidenceMembers(p.confidence[0]))),
                 Member("sure_wrong_repeated", JsonQuestions(p, p.sureWrongRepeated, "times"))},
                1);
}

std::string JsonMostMissed(const Progress& p) {
  const recordfiles::Reading& r = p.missedReading;
  // Stays null for a complete reading; otherwise it gives the reason. The failure message needs
  // quoting as it may contain any character of the path.
  std::string note = "null";
  switch (r.outcome) {
    case Outcome::kNoRecordManager:
      note = Quoted("most-missed needs the record manager recmgr, which does not answer");
      break;
    case Outcome::kNoFile:
      note = Quoted("no Missed.000");
      break;
    case Outcome::kFailed:
      note = Quoted(r.message);
      break;
    case Outcome::kRead:
      break;
  }
  // Anything but a complete reading makes entries null and not 0, so an unread pool is not taken
  // for an empty one. The questions array is written either way and may hold entries read before a
  // failure.
  const bool read = r.outcome == Outcome::kRead;
  return Object({Member("available", read ? "true" : "false"), Member("note", note),
                 Member("entries", read ? Int(static_cast<long long>(p.missedEntries)) : "null"),
                 Member("questions", JsonQuestions(p, p.mostMissed, "times_missed"))},
                1);
}

// Holds the timed exams of the history only, so an exam's place in this array is not its number;
// use the number member to match it with exams.
std::string JsonTime(const Progress& p) {
  std::vector<std::string> items;
  for (const progress::TimedExam& t : p.timed) {
    items.push_back(Inline({Member("number", Int(t.number)), Member("date", Quoted(Date(t.date))),
                            Member("questions", Int(t.questions)),
                            Member("seconds_used", Int(t.secondsUsed)),
                            Member("seconds_allowed", Int(t.secondsAllowed)),
                            Member("percent_used", JsonPercent(t.percentUsed))}));
  }
  return Array(items, 1);
}

}  // namespace

// The TextReport lives only for this call, so its reference to p cannot outlast the argument.
std::string Text(const Progress& p, bool unicode) { return TextReport(p, unicode).Build(); }

// The root object has depth 0 and its direct children are built with depth 1. The newline is added
// here because Block ends at the closing brace.
std::string Json(const Progress& p) {
  std::vector<std::string> exams;
  for (const progress::ExamRow& e : p.exams) exams.push_back(JsonExam(p, e));
  return Object({Member("examstats", "1"), Member("directory", Quoted(p.dir)),
                 Member("exams", Array(exams, 1)), Member("all_exams", JsonAllExams(p)),
                 Member("trend", JsonTrend(p)), Member("confidence", JsonConfidence(p)),
                 Member("most_missed", JsonMostMissed(p)), Member("time", JsonTime(p))},
                0) +
         "\n";
}

std::string Csv(const Progress& p) {
  std::string out = "exam,date,title,questions,correct,percent";
  // Category columns follow the numbers from 1 up, and the row loop below must keep the same
  // order.
  for (int k = 1; k <= progress::kCategories; ++k) out += "," + Name(k);
  out += "\n";
  for (const progress::ExamRow& e : p.exams) {
    // Made anew for each exam, so no value carries over from the row before. Slot 0 stays unused,
    // which lets the category number serve as the index.
    std::string percents[progress::kCategories + 1];
    // The row lists only the categories its exam held, so they are placed by number and not by
    // position.
    for (const progress::CategoryResult& c : e.categories) percents[c.category] = Percent(c.percent);
    out += Format("%d,%s,%s,%d,%d,%s", e.number, Date(e.date).c_str(), e.title.c_str(), e.questions,
                  e.correct, Percent(e.percent).c_str());
    // A category the exam lacked gives an empty cell, not a missing one: each row keeps as many
    // columns as the heading.
    for (int k = 1; k <= progress::kCategories; ++k) out += "," + percents[k];
    out += "\n";
  }
  return out;
}

}  // namespace report
