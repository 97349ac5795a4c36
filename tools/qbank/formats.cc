// Format names, detection, and the dispatch to the format modules.
#include "tools/qbank/formats.h"

#include <set>

#include "tools/qbank/aiken.h"
#include "tools/qbank/csv.h"
#include "tools/qbank/gift.h"
#include "tools/qbank/native.h"

namespace formats {

using questions::QuestionRecord;

namespace {

// Name, Named and NameList all read this table, and its order is the order NameList shows. A new
// format also needs its case in Read, Write and Uncarried.
constexpr struct {
  Format format;
  const char* name;
} kFormats[] = {
    {Format::kNative, "native"}, {Format::kAiken, "aiken"}, {Format::kGift, "gift"},
    {Format::kCsv, "csv"},       {Format::kTsv, "tsv"},
};

// Whether a line is a header naming at least the question and answer columns.
bool IsHeader(const std::u32string& line, char32_t separator) {
  bool question = false, answer = false, split = false;
  size_t from = 0;
  for (;;) {
    const size_t end = line.find(separator, from);
    // On the last cell end is npos, and the huge length that results is cut by substr to the rest
    // of the line. Cells are split at every separator, and just an enclosing pair of quotes is
    // taken off afterwards.
    std::u32string cell(builder::TrimBlanks(std::u32string_view(line).substr(from, end - from)));
    if (cell.size() >= 2 && cell.front() == U'"' && cell.back() == U'"') cell = cell.substr(1, cell.size() - 2);
    for (char32_t& ch : cell) {
      if (ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
    }
    question = question || cell == U"question";
    answer = answer || cell == U"answer";
    if (end == std::u32string::npos) break;
    split = true;
    from = end + 1;
  }
  return split && question && answer;
}

// The word must start the line in this exact case, and a number must follow: "Question: 12"
// counts, while "Question: which nerve" does not. The parsed number itself is not needed.
bool IsNativeQuestion(const std::u32string& line) {
  if (line.compare(0, 9, U"Question:") != 0) return false;
  const std::u32string_view rest = builder::TrimBlanks(std::u32string_view(line).substr(9));
  long number = 0;
  return builder::ParseNumber(rest, &number);
}

bool IsAikenAnswer(const std::u32string& line) {
  const std::u32string_view s = builder::TrimBlanks(line);
  // Seven characters for "ANSWER:" and at least one for the letter make 8. A single choice letter
  // has to follow, so "ANSWER: TRUE" is not taken for aiken.
  if (s.size() < 8 || s.compare(0, 7, U"ANSWER:") != 0) return false;
  const std::u32string_view letter = builder::TrimBlanks(s.substr(7));
  return letter.size() == 1 && builder::ChoiceOfLetter(letter[0]) != builder::kNone;
}

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Questions without a reason add nothing, so an empty result means no question has one. Several
// reasons are joined as "question 12: first; second".
std::vector<std::string> PerQuestion(std::span<const QuestionRecord> records,
                                     std::vector<std::string> (*reasons)(const QuestionRecord&)) {
  std::vector<std::string> messages;
  for (const QuestionRecord& q : records) {
    const std::vector<std::string> why = reasons(q);
    if (why.empty()) continue;
    std::string message = "question " + std::to_string(q.Number) + ": ";
    for (size_t i = 0; i < why.size(); ++i) message += (i == 0 ? "" : "; ") + why[i];
    messages.push_back(message);
  }
  return messages;
}

}  // namespace

const char* Name(Format format) {
  for (const auto& f : kFormats) {
    if (f.format == format) return f.name;
  }
  return "native";
}

// Case is ignored, and *format is left untouched when the name is unknown, so a caller's earlier
// value survives.
bool Named(std::string_view name, Format* format) {
  for (const auto& f : kFormats) {
    if (Lowered(name) == f.name) {
      *format = f.format;
      return true;
    }
  }
  return false;
}

std::string NameList() {
  std::string out;
  for (const auto& f : kFormats) out += std::string(out.empty() ? "" : ", ") + f.name;
  return out;
}

const char* BasisText(Basis basis) {
  switch (basis) {
    case Basis::kFileName:
      return "from the file name";
    case Basis::kContent:
      return "from its content";
    case Basis::kNothingElse:
      break;
  }
  return "as no other format fits";
}

// A known ending decides before the bytes are even decoded, so "Exam.CSV" is csv whatever it
// holds.
Format Detect(std::string_view path, std::string_view bytes, Basis* basis) {
  const size_t slash = path.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  // A leading dot starts a hidden file's name and not an ending, so ".csv" is judged by its
  // content.
  if (dot != std::string_view::npos && dot > 0) {
    // An unknown ending such as "txt" matches none of the names below; the basis set here is then
    // overwritten before the content is examined.
    const std::string ending = Lowered(base.substr(dot + 1));
    *basis = Basis::kFileName;
    if (ending == "gift") return Format::kGift;
    if (ending == "csv") return Format::kCsv;
    if (ending == "tsv" || ending == "tab") return Format::kTsv;
    if (ending == "aiken") return Format::kAiken;
  }

  // Decoding faults are dropped because Read decodes the same bytes again and reports them there.
  builder::Faults ignored;
  const builder::Source source = builder::Decode(bytes, &ignored);
  *basis = Basis::kContent;
  // A header counts on the first line that is not blank; the break keeps later lines from being
  // taken for one.
  for (const std::u32string& line : source.lines) {
    if (builder::TrimBlanks(line).empty()) continue;
    if (IsHeader(line, U'\t')) return Format::kTsv;
    if (IsHeader(line, U',')) return Format::kCsv;
    break;
  }
  bool aiken = false, gift = false, brace = false;
  for (const std::u32string& line : source.lines) {
    if (IsNativeQuestion(line)) return Format::kNative;
    aiken = aiken || IsAikenAnswer(line);
    const std::u32string_view s = builder::TrimBlanks(line);
    // Comments are skipped for the gift marks alone; the native and aiken tests have already seen
    // the line.
    if (s.compare(0, 2, U"//") == 0) continue;
    if (s.compare(0, 10, U"$CATEGORY:") == 0) gift = true;
    // brace is declared outside the loop over lines, so an answer block may open on one line and
    // have its "=" or "~" on a later one.
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == U'\\') {
        ++i;  // an escaped character is no markup
      } else if (s[i] == U'{') {
        brace = true;
      } else if (brace && (s[i] == U'=' || s[i] == U'~')) {
        gift = true;
      }
    }
  }
  // A source that shows both kinds of marks is taken as aiken.
  if (aiken) return Format::kAiken;
  if (gift) return Format::kGift;
  *basis = Basis::kNothingElse;
  return Format::kNative;
}

// The order matters: parsers need the decoded source, Flush needs all the text converted, and
// Finish needs all the questions, since a number given late in the source affects those handed out
// earlier. Settling comes last because it sorts the faults by line and cuts the list.
void Read(Format format, std::string_view bytes, const builder::Options& options,
          std::span<const int16_t> existing, builder::Reading* r) {
  r->options = options;
  r->source = builder::Decode(bytes, &r->faults);
  // The converter points into r itself, so a copy of the Reading would still refer to this one's
  // source.
  r->converter.source = &r->source;
  r->converter.mapTypography = format != Format::kNative;
  switch (format) {
    case Format::kNative:
      native::Parse(r);
      break;
    case Format::kAiken:
      aiken::Parse(r);
      break;
    case Format::kGift:
      gift::Parse(r);
      break;
    case Format::kCsv:
      csv::Parse(U',', r);
      break;
    case Format::kTsv:
      csv::Parse(U'\t', r);
      break;
  }
  r->converter.Flush(&r->faults);
  builder::Finish(existing, &r->faults, &r->built);
  r->faults.Settle();
  r->warnings.Settle();
}

std::string Write(Format format, std::span<const QuestionRecord> records) {
  switch (format) {
    case Format::kNative:
      break;
    case Format::kAiken:
      return aiken::Format(records);
    case Format::kGift:
      return gift::Format(records);
    case Format::kCsv:
      return csv::Format(U',', records);
    case Format::kTsv:
      return csv::Format(U'\t', records);
  }
  // Native leaves the switch by break, so this line serves it and any value outside the enum.
  return native::Format(records);
}

std::vector<std::string> Notes(Format format, std::span<const QuestionRecord> records) {
  std::vector<std::string> notes;
  if (format != Format::kAiken) return notes;
  long explained = 0;
  std::set<int> categories;
  for (const QuestionRecord& q : records) {
    // Counts questions that have an explanation, not the lines of it.
    explained += builder::LinesUsed(q.ExplanationLines, questions::kExplanationLines) > 0 ? 1 : 0;
    categories.insert(builder::CategoryOfNumber(q.Number));
  }
  if (explained > 0) {
    notes.push_back("aiken has no place for explanations: " + std::to_string(explained) +
                    (explained == 1 ? " explanation is" : " explanations are") + " left out");
  }
  // One category is no loss, since --category can give it back on import; with two or more the
  // source no longer tells which question belongs where.
  if (categories.size() > 1) {
    notes.push_back("aiken has no place for categories: export one category at a time "
                    "(--category) to import each with its --category");
  }
  return notes;
}

// Csv and tsv share one check because they differ in nothing but the separator. Native has no
// reasons to give and returns an empty list.
std::vector<std::string> Uncarried(Format format, std::span<const QuestionRecord> records) {
  switch (format) {
    case Format::kNative:
      break;
    case Format::kAiken:
      return PerQuestion(records, aiken::Uncarried);
    case Format::kGift:
      return PerQuestion(records, gift::Uncarried);
    case Format::kCsv:
    case Format::kTsv:
      return PerQuestion(records, csv::Uncarried);
  }
  return {};
}

}  // namespace formats
