// The Aiken format: reading into the shared builder, and writing.
#include "tools/qbank/aiken.h"

#include "platform/cp437.h"

namespace aiken {

using builder::Draft;
using builder::Reading;
using questions::QuestionRecord;

namespace {

// Returns s.size() when nothing but blanks is left, which Parse uses as its test for an empty
// line.
size_t SkipBlanks(const std::u32string& s, size_t i) {
  while (i < s.size() && builder::IsBlank(s[i])) ++i;
  return i;
}

// "A. text", "A) text" or "A." alone: the letter and where the text starts.
bool IsChoice(const std::u32string& s, char32_t* letter, size_t* text) {
  const size_t i = SkipBlanks(s, 0);
  if (i + 1 >= s.size() || s[i] < U'A' || s[i] > U'Z') return false;
  if (s[i + 1] != U'.' && s[i + 1] != U')') return false;
  // The letter's mark must end the line or be followed by a blank, so "A.M. is short for" stays
  // question text while "A." alone is an empty choice.
  if (i + 2 < s.size() && !builder::IsBlank(s[i + 2])) return false;
  *letter = s[i];
  *text = SkipBlanks(s, i + 2);
  return true;
}

// "ANSWER: X" (the keyword in either case): where its value starts.
bool IsAnswer(const std::u32string& s, size_t* value) {
  const size_t i = SkipBlanks(s, 0);
  static constexpr char32_t kKeyword[] = U"ANSWER:";
  // Only a to z are folded to capitals, and a line shorter than the keyword fails at its end. For
  // "  Answer: c", i is 2 and the value starts at 9, on the blank that Parse trims off later.
  for (size_t k = 0; kKeyword[k] != 0; ++k) {
    if (i + k >= s.size()) return false;
    char32_t ch = s[i + k];
    if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
    if (ch != kKeyword[k]) return false;
  }
  *value = i + 7;
  return true;
}

enum class State { kBetween, kInText, kInChoices };

struct Reader {
  Reading* r;
  State state = State::kBetween;
  Draft draft;

  void Begin(int line) {
    draft = Draft();
    draft.line = line;
    if (r->options.category > 0) draft.category = r->options.category;
    const std::u32string& s = r->source.lines[line - 1];
    draft.text = builder::Trimmed(builder::Slice(r->source, line, 0, s.size()));
    state = State::kInText;
  }

  // Called for faulty questions too; going back to kBetween lets the next line that isn't blank
  // open a new question.
  void End() {
    builder::Assemble(draft, r->options, &r->converter, &r->faults, &r->built);
    state = State::kBetween;
  }
};

}  // namespace

void Parse(Reading* r) {
  Reader reader{r, State::kBetween, Draft()};
  for (size_t i = 0; i < r->source.lines.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::u32string& s = r->source.lines[i];
    if (SkipBlanks(s, 0) == s.size()) continue;
    size_t at = 0;
    char32_t letter = 0;
    if (IsAnswer(s, &at)) {
      if (reader.state == State::kBetween) {
        r->faults.Add(line, "an ANSWER: line without a question before it");
        continue;
      }
      Draft& d = reader.draft;
      // The fault doesn't stop the line from ending the question; otherwise the next question's
      // text would be joined to this one.
      if (reader.state == State::kInText) r->faults.Add(line, "ANSWER: before any choice");
      const builder::Text value = builder::Trimmed(builder::Slice(r->source, line, at, s.size()));
      d.answerLine = line;
      d.answer = value.size() == 1 ? builder::ChoiceOfLetter(value[0].ch) : builder::kNone;
      if (d.answer == builder::kNone) {
        r->faults.Add(line, value.empty() ? std::string("ANSWER: needs a letter, A to E")
                                          : "ANSWER: must be one letter, A to E, not \"" +
                                                builder::Shown(builder::Plain(value)) + "\"");
        d.answer = builder::kFaulty;
      }
      reader.End();
      continue;
    }
    // Tested before IsChoice, so the first line of a question is its text even when it looks like
    // "A. text".
    if (reader.state == State::kBetween) {
      reader.Begin(line);
      continue;
    }
    Draft& d = reader.draft;
    if (IsChoice(s, &letter, &at)) {
      reader.state = State::kInChoices;
      // The expected letter follows from how many choices are stored, and a misplaced one is
      // stored too: after A, a C is reported (B was due), and a D after it is reported as well (C
      // was due).
      const char32_t expected = U'A' + static_cast<char32_t>(d.choices.size());
      if (letter != expected) {
        r->faults.Add(line, std::string("choice ") + static_cast<char>(letter) +
                                " out of order; choices come A, B, C, D, E");
      }
      d.choices.push_back(builder::Trimmed(builder::Slice(r->source, line, at, s.size())));
      d.choiceLines.push_back(line);
      continue;
    }
    if (reader.state == State::kInText) {
      const builder::Text more = builder::Trimmed(builder::Slice(r->source, line, 0, s.size()));
      d.text.push_back(builder::Char{U' ', line, 0});
      d.text.insert(d.text.end(), more.begin(), more.end());
      continue;
    }
    // Once a choice has been read, text no longer continues anything: the line is reported and
    // dropped, and the question stays open for more choices or its ANSWER: line.
    r->faults.Add(line, "neither a choice (\"A. text\") nor the ANSWER: line of the question");
  }
  // The input ended inside a question; the fault points to the line where that question began.
  if (reader.state != State::kBetween) {
    r->faults.Add(reader.draft.line, "this question has no ANSWER: line");
    reader.draft.answer = builder::kFaulty;
    reader.End();
  }
}

std::string Format(std::span<const QuestionRecord> records) {
  std::string out;
  for (const QuestionRecord& q : records) {
    if (!out.empty()) out += '\n';
    std::string text;
    for (const auto& line : q.TextLines) {
      if (line.text().empty()) continue;
      if (!text.empty()) text += ' ';
      text += cp437::ToUtf8(line.text());
    }
    out += text + "\n";
    // Empty choices are written as a bare "C.", which IsChoice accepts, so later choices keep
    // their letters.
    for (int i = 0; i < questions::kChoices; ++i) {
      out += static_cast<char>('A' + i);
      out += '.';
      if (!q.Choices[i].text().empty()) out += " " + cp437::ToUtf8(q.Choices[i].text());
      out += '\n';
    }
    out += "ANSWER: " + builder::AnswerText(q.CorrectChoice) + "\n";
  }
  return out;
}

std::vector<std::string> Uncarried(const QuestionRecord& q) {
  std::vector<std::string> reasons;
  // Without text, Format writes an empty line, which Parse skips, and the "A." line would then be
  // read as the question.
  if (builder::LinesUsed(q.TextLines, questions::kTextLines) == 0) reasons.push_back("it has no text");
  for (const auto& choice : q.Choices) {
    const std::string_view c = choice.text();
    // Parse trims each choice, so blanks at its ends would be lost; one such choice is enough to
    // give the reason.
    if (!c.empty() && (c.front() == ' ' || c.back() == ' ')) {
      reasons.push_back("a choice begins or ends with a blank");
      break;
    }
  }
  return reasons;
}

}  // namespace aiken
