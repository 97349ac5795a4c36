// The GIFT format: reading its multiple-choice questions into the shared builder, and
// writing.
#include "tools/qbank/gift.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"

namespace gift {

using builder::Draft;
using builder::Reading;
using questions::QuestionRecord;

namespace {

// A character of a question after its escapes: escaped ones never act as markup.
struct GiftChar {
  char32_t ch;
  // Also set for the line break that \n stands for, which lets Join tell it from other characters.
  bool escaped;
  // Where the character stood in the source, kept through joining and slicing so that a later
  // fault can still name its place.
  int line;
  int column;
};
using GiftText = std::vector<GiftChar>;

constexpr char kEscapable[] = "~=#{}:\\";
// Starts with a comma because Other puts the kind of question directly in front of it.
constexpr char kOtherKind[] = ", not multiple-choice with one right answer; "
                              "--skip-other leaves such questions out";

bool Escapable(char32_t ch) {
  // strchr also finds the terminating zero, so 0 is ruled out first. The limit of 0x80 keeps the
  // cast from cutting a wide character down to a special one: U+017E would become 0x7E, a tilde.
  return ch < 0x80 && ch != 0 && std::strchr(kEscapable, static_cast<char>(ch)) != nullptr;
}

// A category line names the category, or a path whose last part does.
int CategoryFromName(std::u32string_view name) {
  // The full name is tried before the part after the last slash, so "$course$/top/Pharm" is found
  // as "Pharm". 0 means that neither is a category.
  if (const int c = builder::CategoryNamed(name)) return c;
  const size_t slash = name.rfind(U'/');
  return slash == std::u32string_view::npos ? 0 : builder::CategoryNamed(name.substr(slash + 1));
}

// The question's lines, each without its blanks at either end, joined with a blank
// (none after a \n), the escapes resolved.
GiftText Join(const Reading& r, const std::vector<int>& lines) {
  GiftText out;
  for (const int line : lines) {
    const std::u32string& s = r.source.lines[line - 1];
    size_t from = 0;
    size_t to = s.size();
    while (from < to && builder::IsBlank(s[from])) ++from;
    while (to > from && builder::IsBlank(s[to - 1])) --to;
    // AppendLines writes a \n escape and then a real line break. Adding a blank after the escape
    // would put one at the front of each following line when the text is read back.
    if (!out.empty() && !(out.back().escaped && out.back().ch == U'\n')) {
      out.push_back(GiftChar{U' ', false, line, static_cast<int>(from) + 1});
    }
    for (size_t i = from; i < to; ++i) {
      const int column = static_cast<int>(i) + 1;
      // A backslash before any other character, or at the end of the line, stays in the text as it
      // is.
      if (s[i] == U'\\' && i + 1 < to && (s[i + 1] == U'n' || Escapable(s[i + 1]))) {
        out.push_back(GiftChar{s[i + 1] == U'n' ? U'\n' : s[i + 1], true, line, column});
        ++i;
        continue;
      }
      out.push_back(GiftChar{s[i], false, line, column});
    }
  }
  return out;
}

// False beyond the end, so callers can look ahead at i + 1 or i + 3 without checking the length.
bool At(const GiftText& t, size_t i, char32_t ch) {
  return i < t.size() && !t[i].escaped && t[i].ch == ch;
}

size_t Find(const GiftText& t, size_t from, size_t to, char32_t ch) {
  for (size_t i = from; i < to; ++i) {
    if (At(t, i, ch)) return i;
  }
  return std::u32string::npos;
}

bool IsGeneralFeedback(const GiftText& t, size_t i) {
  return At(t, i, U'#') && At(t, i + 1, U'#') && At(t, i + 2, U'#') && At(t, i + 3, U'#');
}

// The range is half-open and cut off at the end of t. An empty range gives an empty text, which is
// how an answer without feedback is recognised later.
builder::Text ToText(const GiftText& t, size_t from, size_t to) {
  builder::Text out;
  for (size_t i = from; i < to && i < t.size(); ++i) {
    out.push_back(builder::Char{t[i].ch, t[i].line, t[i].column});
  }
  return builder::Trimmed(out);
}

std::u32string Upper(std::u32string s) {
  for (char32_t& ch : s) {
    if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
  }
  return s;
}

struct Answer {
  char32_t mark;  // '=' or '~'
  int line;
  size_t textFrom = 0, textTo = 0;
  size_t feedbackFrom = 0, feedbackTo = 0;
};

// "%50%" at the start of an answer: the weight, and where the text begins after it.
bool Weight(const GiftText& t, size_t from, size_t to, double* weight, size_t* text) {
  // On false neither output has been touched, so the caller's default weight and start of text
  // stand. A percent sign that opens no number, as in "%x%", remains part of the answer.
  if (!At(t, from, U'%')) return false;
  const size_t end = Find(t, from + 1, to, U'%');
  if (end == std::u32string::npos) return false;
  std::string digits;
  for (size_t i = from + 1; i < end; ++i) {
    const char32_t ch = t[i].ch;
    if (!((ch >= U'0' && ch <= U'9') || ch == U'.' || ch == U'-')) return false;
    digits += static_cast<char>(ch);
  }
  if (digits.empty()) return false;
  *weight = std::strtod(digits.c_str(), nullptr);
  *text = end + 1;
  return true;
}

struct Reader {
  Reading* r;
  // Carries over from one block to the next, so a category line holds for the questions after it
  // until another one replaces it. Blocks must be passed in source order.
  int category;  // the current $CATEGORY (or --category before the first), kNone, kFaulty

  void Other(int line, const char* kind) {
    if (r->options.skipOther) {
      ++r->skipped;
    } else {
      r->faults.Add(line, kind + std::string(kOtherKind));
    }
  }

  void Block(std::vector<int> lines);
};

// Takes one run of nonblank lines. It peels off the category, the title and the markup marker,
// finds the braces, rules out the other kinds of question by what the braces hold, and only then
// splits the answers and fills a draft.
void Reader::Block(std::vector<int> lines) {
  {
    const std::u32string& s = r->source.lines[lines.front() - 1];
    size_t i = 0;
    while (i < s.size() && builder::IsBlank(s[i])) ++i;
    if (s.compare(i, 10, U"$CATEGORY:") == 0) {
      builder::Text name =
          builder::Trimmed(builder::Slice(r->source, lines.front(), i + 10, s.size()));
      category = CategoryFromName(builder::Plain(name));
      if (category == 0) {
        r->faults.Add(lines.front(), builder::UnknownCategory(builder::Shown(builder::Plain(name))));
        // Marks the questions that follow, so that a bad category is reported once: in the
        // Dentistry test the question below it adds no fault of its own.
        category = builder::kFaulty;
      }
      // A question may follow its category line without a blank line between; the remaining lines
      // are then read as that question.
      lines.erase(lines.begin());
      if (lines.empty()) return;
    }
  }
  const int start = lines.front();
  const GiftText t = Join(*r, lines);
  size_t i = 0;
  while (i < t.size() && !t[i].escaped && builder::IsBlank(t[i].ch)) ++i;

  Draft d;
  d.line = start;
  d.category = category;
  if (At(t, i, U':') && At(t, i + 1, U':')) {
    size_t end = i + 2;
    while (end < t.size() && !(At(t, end, U':') && At(t, end + 1, U':'))) ++end;
    if (end >= t.size()) {
      r->faults.Add(start, "a title without its closing ::");
      return;
    }
    long number = 0;
    // A title that is a number becomes the question's number, as in ::512::. Any other title, such
    // as ::Second::, is dropped and the number is left to be assigned.
    if (builder::ParseNumber(builder::Plain(ToText(t, i + 2, end)), &number)) d.number = number;
    i = end + 2;
  }
  while (i < t.size() && !t[i].escaped && builder::IsBlank(t[i].ch)) ++i;
  if (At(t, i, U'[')) {
    // The search is limited to 12 characters, enough for [markdown] with its 10. Brackets that
    // hold anything else stay in the question text.
    const size_t end = Find(t, i, std::min(t.size(), i + 12), U']');
    if (end != std::u32string::npos) {
      const std::u32string marker = Upper(builder::Plain(ToText(t, i + 1, end)));
      if (marker == U"HTML" || marker == U"MOODLE" || marker == U"PLAIN" || marker == U"MARKDOWN") {
        i = end + 1;
      }
    }
  }

  const size_t open = Find(t, i, t.size(), U'{');
  if (open == std::u32string::npos) return Other(start, "a description without answers in braces");
  const size_t close = Find(t, open + 1, t.size(), U'}');
  if (close == std::u32string::npos) {
    r->faults.Add(t[open].line, "a { without its }");
    return;
  }

  size_t a = open + 1;
  while (a < close && !t[a].escaped && builder::IsBlank(t[a].ch)) ++a;
  if (a == close) return Other(start, "an essay question");
  // Four # signs open the general feedback, so only a shorter run marks a numeric question.
  if (At(t, a, U'#') && !IsGeneralFeedback(t, a)) return Other(start, "a numeric question");
  {
    const size_t hash = Find(t, a, close, U'#');
    // Feedback is cut off first, so {FALSE#no} gives FALSE. Without a # the hash is npos and the
    // minimum is the closing brace.
    const std::u32string word = Upper(builder::Plain(ToText(t, a, std::min(hash, close))));
    if (word == U"T" || word == U"F" || word == U"TRUE" || word == U"FALSE") {
      return Other(start, "a true/false question");
    }
  }
  if (!At(t, a, U'=') && !At(t, a, U'~') && !IsGeneralFeedback(t, a)) {
    r->faults.Add(t[a].line, "text inside the braces before the first = or ~");
    return;
  }

  // The answers, their feedback and the general feedback, each a range of t.
  std::vector<Answer> answers;
  size_t generalFrom = 0, generalTo = 0;
  enum class Part { kNone, kAnswer, kFeedback, kGeneral } part = Part::kNone;
  size_t from = a;
  // Closes the part that began at from. It has to run before part or from changes, and once more
  // at the closing brace for the last part.
  const auto endPart = [&](size_t at) {
    if (part == Part::kAnswer) answers.back().textFrom = from, answers.back().textTo = at;
    if (part == Part::kFeedback) answers.back().feedbackFrom = from, answers.back().feedbackTo = at;
    if (part == Part::kGeneral) generalFrom = from, generalTo = at;
  };
  for (size_t k = a; k < close;) {
    // Tested before the single #, which would otherwise take the first of the four as the start of
    // an answer's feedback.
    if (IsGeneralFeedback(t, k)) {
      endPart(k);
      part = Part::kGeneral;
      from = k += 4;
    } else if (At(t, k, U'#') && part == Part::kAnswer) {
      endPart(k);
      part = Part::kFeedback;
      from = ++k;
    } else if (At(t, k, U'=') || At(t, k, U'~')) {
      endPart(k);
      answers.push_back(Answer{t[k].ch, t[k].line});
      part = Part::kAnswer;
      from = ++k;
    } else {
      ++k;
    }
  }
  endPart(close);

  int rights = 0, wrongs = 0, partial = 0, right = builder::kNone;
  bool matching = false;
  for (size_t n = 0; n < answers.size(); ++n) {
    Answer& answer = answers[n];
    // The mark sets the weight unless the answer states one: ~%100%x is right, ~%0%x is wrong, and
    // %50% counts as partial after either mark.
    double weight = answer.mark == U'=' ? 100 : 0;
    size_t text = answer.textFrom;
    if (Weight(t, answer.textFrom, answer.textTo, &weight, &text)) answer.textFrom = text;
    for (size_t k = answer.textFrom; k + 1 < answer.textTo; ++k) {
      if (At(t, k, U'-') && At(t, k + 1, U'>')) matching = true;
    }
    if (weight == 100) {
      ++rights;
      right = static_cast<int>(n);
    } else if (weight == 0 && answer.mark == U'~') {
      ++wrongs;
    } else {
      ++partial;
    }
  }
  // The order matters. {=a =b} has two right answers and no wrong one, so it has to be caught as
  // short-answer before the test for more than one right answer, and matching pairs before that.
  if (wrongs == 0 && matching) return Other(start, "a matching question");
  if (wrongs == 0) return Other(start, "a short-answer question");
  if (partial > 0 || rights > 1) return Other(start, "a question with more than one right answer");

  d.text = ToText(t, i, open);
  const builder::Text after = ToText(t, close + 1, t.size());
  if (!after.empty()) {
    // A missing-word question: the answers stand for a gap in the text.
    const int line = after.front().line;
    const char32_t* gap = d.text.empty() ? U"_____ " : U" _____ ";
    // The gap is not in the source, so its characters get column 0 and the line where the text
    // after the braces begins.
    for (const char32_t* p = gap; *p != 0; ++p) d.text.push_back(builder::Char{*p, line, 0});
    d.text.insert(d.text.end(), after.begin(), after.end());
  }
  for (const Answer& answer : answers) {
    d.choices.push_back(ToText(t, answer.textFrom, answer.textTo));
    d.choiceLines.push_back(answer.line);
  }
  // A question like {~a ~b} passes the checks above with no right answer.
  if (right >= 0) {
    d.answer = right;
    d.answerLine = answers[right].line;
  }
  // The general feedback comes first, then the feedback of each answer in the order of the
  // choices, joined with blanks.
  d.explanation = ToText(t, generalFrom, generalTo);
  for (const Answer& answer : answers) {
    const builder::Text feedback = ToText(t, answer.feedbackFrom, answer.feedbackTo);
    if (feedback.empty()) continue;
    if (!d.explanation.empty()) d.explanation.push_back(builder::Char{U' ', feedback.front().line, 0});
    d.explanation.insert(d.explanation.end(), feedback.begin(), feedback.end());
  }
  builder::Assemble(d, r->options, &r->converter, &r->faults, &r->built);
}

std::string Escaped(std::string_view cp437Text) {
  std::string out;
  for (const char c : cp437::ToUtf8(cp437Text)) {
    if (Escapable(static_cast<unsigned char>(c))) out += '\\';
    out += c;
  }
  return out;
}

// An empty line in the middle still writes its \n escape, so the source line is not blank and does
// not end the question when it is read back.
template <int Width>
void AppendLines(std::string& out, const CountedText<Width>* lines, int count) {
  for (int i = 0; i < count; ++i) {
    out += Escaped(lines[i].text());
    if (i + 1 < count) out += "\\n\n";
  }
}

bool EdgeBlank(std::string_view s) { return !s.empty() && (s.front() == ' ' || s.back() == ' '); }

}  // namespace

void Parse(Reading* r) {
  Reader reader{r, r->options.category > 0 ? r->options.category : builder::kNone};
  std::vector<int> block;
  const int count = static_cast<int>(r->source.lines.size());
  // Runs one step past the last line. That step counts as blank and hands over a final question
  // with no empty line after it.
  for (int line = 1; line <= count + 1; ++line) {
    bool blank = true;
    if (line <= count) {
      const std::u32string& s = r->source.lines[line - 1];
      size_t i = 0;
      while (i < s.size() && builder::IsBlank(s[i])) ++i;
      // Skipped before the blank test, so a comment between two lines of a question does not split
      // it.
      if (s.compare(i, 2, U"//") == 0) continue;  // a comment, also inside a question
      blank = i == s.size();
    }
    if (!blank) {
      block.push_back(line);
    } else if (!block.empty()) {
      reader.Block(block);
      block.clear();
    }
  }
}

std::string Format(std::span<const QuestionRecord> records) {
  std::string out;
  int category = -1;
  for (const QuestionRecord& q : records) {
    const int c = builder::CategoryOfNumber(q.Number);
    // Written only when the category changes from the record before. A number outside the
    // categories gives 0 and gets no category line.
    if (c != category && c != 0) {
      if (!out.empty()) out += '\n';
      out += std::string("$CATEGORY: ") + builder::kCategoryNames[c] + "\n";
    }
    category = c;
    out += "\n::" + std::to_string(q.Number) + "::";
    AppendLines(out, q.TextLines, builder::LinesUsed(q.TextLines, questions::kTextLines));
    out += " {\n";
    for (int i = 0; i < questions::kChoices; ++i) {
      out += i == q.CorrectChoice ? '=' : '~';
      out += Escaped(q.Choices[i].text()) + "\n";
    }
    const int explanation = builder::LinesUsed(q.ExplanationLines, questions::kExplanationLines);
    if (explanation > 0) {
      out += "####";
      AppendLines(out, q.ExplanationLines, explanation);
      out += '\n';
    }
    out += "}\n";
  }
  return out;
}

std::vector<std::string> Uncarried(const QuestionRecord& q) {
  std::vector<std::string> reasons;
  const auto add = [&reasons](const char* reason) {
    for (const std::string& r : reasons) {
      if (r == reason) return;
    }
    reasons.push_back(reason);
  };
  const auto lines = [&](const auto* field, int count) {
    const int n = builder::LinesUsed(field, count);
    for (int i = 0; i < n; ++i) {
      const std::string_view s = field[i].text();
      if (!s.empty() && s.front() == ' ') add("a line begins with a blank");
      // Only the last line is at risk: the others are followed by a \n escape, which protects a
      // blank at their end from being stripped by Join.
      if (i == n - 1 && !s.empty() && s.back() == ' ') add("its last line ends with a blank");
      // The first line follows the title or the #### on the same source line, so it cannot be
      // taken for a comment.
      if (i > 0 && s.substr(0, 2) == "//") add("a line begins with //, which GIFT reads as a comment");
    }
    return n;
  };
  if (lines(q.TextLines, questions::kTextLines) == 0) add("it has no text");
  lines(q.ExplanationLines, questions::kExplanationLines);
  for (const auto& choice : q.Choices) {
    const std::string_view c = choice.text();
    if (EdgeBlank(c)) add("a choice begins or ends with a blank");
    // A percent sign has no escape here, so a choice like "%5% off" would lose its start to
    // Weight.
    if (c.size() > 1 && c.front() == '%' && c.find('%', 1) != std::string_view::npos) {
      add("a choice begins like a weight (%N%)");
    }
  }
  return reasons;
}

}  // namespace gift
