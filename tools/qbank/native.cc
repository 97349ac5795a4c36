// The native source format: the line reader and its faults, and the formatter.
#include "tools/qbank/native.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace native {

using builder::Reading;
using questions::QuestionRecord;

namespace {

// A letter's position is its index in the record's choices, 'A' being 0 and 'E' 4, and ReadAnswer
// turns a match into CorrectChoice by subtracting pointers, so the order of these letters must not
// change.
constexpr char kChoiceLetters[] = "ABCDE";

// The parts of a question, in the order they must come.
enum Phase { kNumbered, kInText, kInChoices, kAnswered, kInExplanation };

constexpr char kOrderHint[] = "; a question goes Question, Text, A to E, Answer, Explain";

// The question being read.
struct Pending {
  builder::Built built;
  // Moves only forward within a question; a line that comes too late leaves it alone, so the
  // comparisons in the Read functions depend on the order of the enumerators.
  Phase phase = kNumbered;
  int textLines = 0;
  int explanationLines = 0;
  int nextChoice = 0;  // the letter that comes next in order
  bool sawText = false;
  bool sawChoice[questions::kChoices] = {};
  bool sawAnswer = false;
};

struct Reader {
  Reading* r = nullptr;
  bool inQuestion = false;
  Pending question;
};

// One keyword line being read.
struct Line {
  int number = 0;
  std::u32string_view keyword;
  // These indexes count from the start of the whole line, not of the value, so that the slice
  // handed to the converter keeps its place: a dash after "Text: an en" is at column 12.
  size_t valueStart = 0;  // index of the value in the line
  size_t valueEnd = 0;
  std::u32string_view value;
};

void Report(Reader& r, int line, std::string message) { r.r->faults.Add(line, std::move(message)); }

// Checks a value against its field and stores its CP437 form there (when field is not
// null); where (when not null) receives the line.
template <int Width>
void StoreText(Reader& r, const Line& line, const std::string& what, CountedText<Width>* field,
               int* where) {
  const int length = static_cast<int>(line.value.size());
  if (length > Width) {
    Report(r, line.number, what + " has " + std::to_string(length) + " characters; at most " +
                               std::to_string(Width) + " fit");
  }
  const builder::Converted converted = r.r->converter.Convert(
      builder::Slice(r.r->source, line.number, line.valueStart, line.valueEnd));
  if (field != nullptr) field->assign(converted.bytes);
  if (where != nullptr) *where = line.number;
}

// Closes the open question, if there is one, and hands it to the reading. A missing part has no
// line of its own, so it is reported on the Question: line. Clearing inQuestion makes a second
// call do nothing.
void FinishQuestion(Reader& r) {
  if (!r.inQuestion) return;
  Pending& q = r.question;
  const int line = q.built.where.question;
  if (!q.sawText) Report(r, line, "this question has no Text: line");
  for (int i = 0; i < questions::kChoices; ++i) {
    if (!q.sawChoice[i]) {
      Report(r, line, std::string("this question has no choice ") + kChoiceLetters[i]);
    }
  }
  if (!q.sawAnswer) Report(r, line, "this question has no Answer: line");
  r.r->built.push_back(q.built);
  r.inQuestion = false;
}

void StartQuestion(Reader& r, const Line& line) {
  // Has to come before the reset below, which would otherwise discard the previous question before
  // it was checked and stored.
  FinishQuestion(r);
  r.inQuestion = true;
  r.question = Pending();
  r.question.built.where.question = line.number;

  long number = 0;
  if (!builder::ParseNumber(builder::TrimBlanks(line.value), &number)) {
    Report(r, line.number, "\"" + builder::Shown(line.value) + "\" is not a question number");
    // The question stays open, so the lines below it are still checked as its parts and are not
    // each reported as coming before any question.
    r.question.built.number = builder::kFaulty;
    return;
  }
  // Its range, its uniqueness and its category's places are settled by builder::Finish.
  r.question.built.number = number;
}

void ReadText(Reader& r, const Line& line) {
  Pending& q = r.question;
  q.sawText = true;
  CountedText<questions::kTextWidth>* field = nullptr;
  int* where = nullptr;
  if (q.phase > kInText) {
    Report(r, line.number, std::string("Text: out of place") + kOrderHint);
  } else {
    q.phase = kInText;
    if (++q.textLines <= questions::kTextLines) {
      field = &q.built.record.TextLines[q.textLines - 1];
      where = &q.built.where.text[q.textLines - 1];
    } else if (q.textLines == questions::kTextLines + 1) {
      Report(r, line.number, "more than " + std::to_string(questions::kTextLines) + " Text lines");
    }
  }
  StoreText(r, line, "Text line", field, where);
}

// Reports at most one fault of order per line, then stores the value whatever the outcome. After
// B, nextChoice is 2, so A (0) is out of order while C (2) is fine; a skipped letter is left for
// FinishQuestion to report.
void ReadChoice(Reader& r, const Line& line, int choice) {
  Pending& q = r.question;
  const char letter = kChoiceLetters[choice];
  if (q.phase > kInChoices) {
    Report(r, line.number, std::string(1, letter) + ": out of place" + kOrderHint);
  } else if (q.sawChoice[choice]) {
    Report(r, line.number, std::string("choice ") + letter + " given twice");
  } else if (choice < q.nextChoice) {
    Report(r, line.number, std::string("choice ") + letter + " out of order; choices come A, B, C, D, E");
  }
  if (q.phase <= kInChoices) q.phase = kInChoices;
  q.sawChoice[choice] = true;
  q.nextChoice = std::max(q.nextChoice, choice + 1);
  StoreText(r, line, std::string("choice ") + letter, &q.built.record.Choices[choice],
            &q.built.where.choices[choice]);
}

void ReadAnswer(Reader& r, const Line& line) {
  Pending& q = r.question;
  if (q.phase > kAnswered) {
    Report(r, line.number, std::string("Answer: out of place") + kOrderHint);
    q.sawAnswer = true;
    return;
  }
  if (q.sawAnswer) {
    Report(r, line.number, "a second Answer: line");
    return;
  }
  q.phase = kAnswered;
  // Set before the letter is examined; a wrong letter then gives one fault, not a second one for a
  // missing answer.
  q.sawAnswer = true;
  q.built.where.answer = line.number;
  const std::u32string_view letter = builder::TrimBlanks(line.value);
  // The cast keeps only the low byte, so without the bound U+0141 would pass as 'A' (0x41). Zero
  // is excluded because strchr would match the string's terminator and give index 5.
  const char* at = letter.size() == 1 && letter[0] < 0x80 && letter[0] != 0
                       ? std::strchr(kChoiceLetters, static_cast<char>(letter[0]))
                       : nullptr;
  if (at == nullptr) {
    Report(r, line.number, letter.empty() ? std::string("Answer: needs a letter, A to E")
                                          : "Answer: must be one letter, A to E, not \"" +
                                                builder::Shown(line.value) + "\"");
    return;
  }
  q.built.record.CorrectChoice = static_cast<int16_t>(at - kChoiceLetters);
}

void ReadExplanation(Reader& r, const Line& line) {
  Pending& q = r.question;
  // No check of place is needed, since this is the last part. Moving the phase here at once makes
  // a Text, choice or Answer line that follows out of place.
  q.phase = kInExplanation;
  CountedText<questions::kTextWidth>* field = nullptr;
  int* where = nullptr;
  if (++q.explanationLines <= questions::kExplanationLines) {
    field = &q.built.record.ExplanationLines[q.explanationLines - 1];
    where = &q.built.where.explanation[q.explanationLines - 1];
  } else if (q.explanationLines == questions::kExplanationLines + 1) {
    Report(r, line.number,
           "more than " + std::to_string(questions::kExplanationLines) + " Explain lines");
  }
  StoreText(r, line, "Explain line", field, where);
}

enum class Keyword { kUnknown, kQuestion, kText, kChoice, kSixthChoice, kAnswer, kExplain };

Keyword Identify(std::u32string_view keyword, int* choice) {
  if (keyword == U"Question") return Keyword::kQuestion;
  if (keyword == U"Text") return Keyword::kText;
  if (keyword == U"Answer") return Keyword::kAnswer;
  if (keyword == U"Explain") return Keyword::kExplain;
  // Any capital from F to Z counts as a sixth choice rather than an unknown keyword. Keywords
  // match exactly, so lower case is unknown.
  if (keyword.size() == 1 && keyword[0] >= U'A' && keyword[0] <= U'Z') {
    *choice = static_cast<int>(keyword[0] - U'A');
    return *choice < questions::kChoices ? Keyword::kChoice : Keyword::kSixthChoice;
  }
  return Keyword::kUnknown;
}

void ReadLine(Reader& r, int number) {
  const std::u32string& text = r.r->source.lines[number - 1];
  const std::u32string_view rest = text;
  // The emptiness test comes first because front() needs at least one character. Only a # in the
  // first column starts a comment.
  if (builder::TrimBlanks(rest).empty() || rest.front() == U'#') return;
  const size_t colon = rest.find(U':');
  if (colon == std::u32string_view::npos) {
    Report(r, number, "not a \"Keyword: value\" line, a comment or an empty line");
    return;
  }
  Line line;
  line.number = number;
  line.keyword = rest.substr(0, colon);
  int choice = 0;
  const Keyword keyword = Identify(line.keyword, &choice);
  const std::string name = builder::Shown(line.keyword) + ":";
  if (keyword == Keyword::kUnknown) {
    Report(r, number, "unknown keyword \"" + builder::Shown(line.keyword) + "\"");
    return;
  }
  // Covers a line that ends at its colon, such as "B:", which has an empty value; substr accepts a
  // start equal to the size.
  line.valueStart = line.valueEnd = rest.size();
  if (colon + 1 < rest.size()) {
    if (rest[colon + 1] != U' ') {
      // Read on as if the blank were there, so that one slip does not hide what follows.
      Report(r, number, "a blank must follow \"" + name + "\"");
      line.valueStart = colon + 1;
    } else {
      // Skips exactly one blank; further ones belong to the text, so "Text:   x" has the value "
      // x".
      line.valueStart = colon + 2;
    }
  }
  line.value = rest.substr(line.valueStart);

  if (keyword == Keyword::kQuestion) {
    StartQuestion(r, line);
    return;
  }
  if (!r.inQuestion) {
    Report(r, number, name + " before any Question: line");
    return;
  }
  switch (keyword) {
    case Keyword::kText:
      ReadText(r, line);
      break;
    case Keyword::kChoice:
      ReadChoice(r, line, choice);
      break;
    case Keyword::kSixthChoice:
      Report(r, number, "a sixth choice \"" + name + "\"; a question has five, A to E");
      break;
    case Keyword::kAnswer:
      ReadAnswer(r, line);
      break;
    case Keyword::kExplain:
      ReadExplanation(r, line);
      break;
    default:
      break;
  }
}

// --- Writing -----------------------------------------------------------------------------

template <int Width>
void AppendField(std::string& out, const char* keyword, const CountedText<Width>& field) {
  out += keyword;
  out += ':';
  // An empty field ends at its colon, without a trailing blank. Otherwise one blank is written,
  // the one ReadLine takes off, so leading blanks in the text survive.
  if (field.text().empty()) {
    out += '\n';
    return;
  }
  out += ' ';
  out += cp437::ToUtf8(field.text());
  out += '\n';
}

}  // namespace

void Parse(Reading* r) {
  Reader reader;
  reader.r = r;
  for (size_t i = 0; i < r->source.lines.size(); ++i) ReadLine(reader, static_cast<int>(i) + 1);
  // The last question has no Question: line after it to close it, so without this call it would be
  // lost.
  FinishQuestion(reader);
}

std::string Format(std::span<const QuestionRecord> records) {
  std::string out;
  for (const QuestionRecord& q : records) {
    if (!out.empty()) out += '\n';
    out += "Question: " + std::to_string(q.Number) + "\n";
    // At least one Text: line, which a question needs.
    const int textLines = std::max(1, builder::LinesUsed(q.TextLines, questions::kTextLines));
    for (int i = 0; i < textLines; ++i) AppendField(out, "Text", q.TextLines[i]);
    for (int i = 0; i < questions::kChoices; ++i) {
      const char keyword[2] = {kChoiceLetters[i], '\0'};
      AppendField(out, keyword, q.Choices[i]);
    }
    out += "Answer: " + builder::AnswerText(q.CorrectChoice) + "\n";
    // May be zero, in which case no Explain: line is written; empty lines before the last used one
    // are kept, because a line's position comes from its order.
    const int explanationLines = builder::LinesUsed(q.ExplanationLines, questions::kExplanationLines);
    for (int i = 0; i < explanationLines; ++i) AppendField(out, "Explain", q.ExplanationLines[i]);
  }
  return out;
}

}  // namespace native
