// The source text of a question bank: the line reader and its faults, the formatter,
// the round-trip check of stored records and the listing.
#include "tools/qbank/source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/cp437.h"
#include "storage/pools.h"

namespace source {

using questions::QuestionRecord;

namespace {

// qbank's messages and listing write the last name "FMGEMS Test", not as the exam forms'
// pools::kCategoryNames do.
constexpr const char* kCategoryNames[pools::kCategories + 1] = {
    "",           "Behavioral Science", "Pharmacology", "Microbiology", "Physiology",
    "Biochemistry", "Pathology",        "Anatomy",      "FMGEMS Test",
};

constexpr char kChoiceLetters[] = "ABCDE";
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr int kListingWidth = 80;

// The category of any number, 0 when it belongs to none.
int CategoryOfNumber(long number) {
  // Set up on each lookup, so callers need no particular order of calls.
  pools::InitCategoryRanges();
  // The bounds are tested before the cast: 65537 narrowed to 16 bits is 1 and would pass for
  // question 1.
  if (number < INT16_MIN || number > INT16_MAX) return 0;
  return pools::CategoryOf(static_cast<int16_t>(number));
}

// --- Reading -----------------------------------------------------------------------------

// Decodes one line; false when it is not well-formed UTF-8 (overlong forms, surrogates
// and code points past U+10FFFF count as malformed). A malformed byte reads as U+FFFD.
bool DecodeUtf8(std::string_view s, std::u32string* out) {
  out->clear();
  bool wellFormed = true;
  size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out->push_back(lead);
      ++i;
      continue;
    }
    // Stays 0 for a stray continuation byte and for leads C0, C1 and F5 to FF, which makes the
    // sequence bad below.
    int extra = 0;
    char32_t ch = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, ch = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, ch = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, ch = lead & 0x07, lowest = 0x10000;
    }
    size_t j = i + 1;
    bool good = extra > 0;
    for (int k = 0; good && k < extra; ++k, ++j) {
      if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
        good = false;
      } else {
        ch = (ch << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
      }
    }
    // The bytes E0 80 AF decode to 0x2F, which is below the 0x800 a three-byte form must reach, so
    // they are refused.
    if (good && (ch < lowest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))) good = false;
    if (!good) {
      wellFormed = false;
      out->push_back(kReplacement);
      // Only the lead byte is skipped, so what follows is decoded afresh: C3 41 gives U+FFFD and
      // then an A.
      ++i;
      continue;
    }
    out->push_back(ch);
    i = j;
  }
  return wellFormed;
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t ch : text) cp437::AppendUtf8(out, ch);
  return out;
}

// A tab counts as blank for trimming and for empty lines, but the separator after a keyword's
// colon must be a space.
bool IsBlank(char32_t ch) { return ch == U' ' || ch == U'\t'; }

std::u32string_view TrimBlanks(std::u32string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The parts of a question, in the order they must come.
enum Phase { kNumbered, kInText, kInChoices, kAnswered, kInExplanation };

constexpr char kOrderHint[] = "; a question goes Question, Text, A to E, Answer, Explain";

// The question being read.
struct Pending {
  // Faults about missing parts are reported on this line, as there is no line of their own to
  // point to.
  int line = 0;  // its Question: line
  QuestionRecord record{};
  // Moves only forward within a question; a part whose phase is already past is reported as out of
  // place.
  Phase phase = kNumbered;
  // Goes on counting past the field limit, so that the fault for too many lines is reported just
  // once.
  int textLines = 0;
  int explanationLines = 0;
  int nextChoice = 0;  // the letter that comes next in order
  bool sawText = false;
  bool sawChoice[questions::kChoices] = {};
  bool sawAnswer = false;
};

// The state of one Parse call. The records vector belongs to the caller, and question has meaning
// only while inQuestion is true.
struct Reader {
  std::vector<Fault> faults;
  std::vector<QuestionRecord>* records = nullptr;
  bool inQuestion = false;
  Pending question;
  std::map<long, int> firstLine;  // number -> line of its Question:
  // Slot 0 stays unused, because a number without a category is refused before it is counted.
  int perCategory[pools::kCategories + 1] = {};
};

// One keyword line being read.
struct Line {
  int number = 0;
  std::u32string_view keyword;
  // This view and keyword point into the decoded text local to ReadLine, so a Line must not
  // outlive that call.
  std::u32string_view value;
  int valueColumn = 0;  // 1-based column of the value's first character
  bool wellFormed = true;
};

// Faults may arrive out of line order, since missing parts are found only when a question ends;
// Parse sorts them.
void Report(Reader& r, int line, std::string message) {
  r.faults.push_back(Fault{line, std::move(message)});
}

// Checks a text value against its field and stores its CP437 form in the field.
template <int Width>
void StoreText(Reader& r, const Line& line, const std::string& what, CountedText<Width>* field) {
  // Counts characters, not UTF-8 bytes. Each one becomes a single CP437 byte, so this is also the
  // length the field has to hold.
  const int length = static_cast<int>(line.value.size());
  if (length > Width) {
    Report(r, line.number, what + " has " + std::to_string(length) + " characters; at most " +
                               std::to_string(Width) + " fit");
  }
  std::string cp;
  for (size_t k = 0; k < line.value.size(); ++k) {
    const char32_t ch = line.value[k];
    const int code = cp437::FromUnicode(ch);
    if (code < 0) {
      // A line that is not UTF-8 has been reported as such already.
      if (line.wellFormed) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(ch));
        // Control characters are named by code point alone, which keeps the raw character out of
        // the message.
        std::string shown = ch < 0x20 || ch == 0x7F ? std::string() : " " + Utf8({&ch, 1});
        Report(r, line.number, std::string("character ") + hex + shown + " at column " +
                                   std::to_string(line.valueColumn + int(k)) +
                                   " has no CP437 form");
      }
      cp += '?';
    } else {
      cp += static_cast<char>(code);
    }
  }
  // A null field means the line is out of place or beyond the limit: its text is still checked,
  // but stored nowhere.
  if (field != nullptr) field->assign(cp);
}

// Closes the open question, and does nothing when there is none. The record is appended even when
// parts are missing or wrong, so a caller has to look at the faults before relying on the records.
void FinishQuestion(Reader& r) {
  if (!r.inQuestion) return;
  Pending& q = r.question;
  if (!q.sawText) Report(r, q.line, "this question has no Text: line");
  for (int i = 0; i < questions::kChoices; ++i) {
    if (!q.sawChoice[i]) {
      Report(r, q.line, std::string("this question has no choice ") + kChoiceLetters[i]);
    }
  }
  if (!q.sawAnswer) Report(r, q.line, "this question has no Answer: line");
  r.records->push_back(q.record);
  r.inQuestion = false;
}

void StartQuestion(Reader& r, const Line& line) {
  // The previous question must be closed first, because the assignment below wipes its record and
  // its flags.
  FinishQuestion(r);
  r.inQuestion = true;
  r.question = Pending();
  r.question.line = line.number;

  const std::u32string_view digits = TrimBlanks(line.value);
  // The test for emptiness is needed because all_of is true for an empty range.
  const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char32_t c) {
    return c >= U'0' && c <= U'9';
  });
  if (!numeric) {
    Report(r, line.number, "\"" + Utf8(line.value) + "\" is not a question number");
    // The question stays open after a bad number, so its remaining lines are still checked and not
    // reported as standing before any Question: line.
    return;
  }
  long number = 0;
  // Capping at 1000000 keeps a digit string of any length from overflowing: 12345678 ends as
  // 1000000, which is past the 16-bit range and so has no category. Leading zeros drop out, so 007
  // and 7 are the same question.
  for (char32_t c : digits) number = std::min<long>(number * 10 + (c - U'0'), 1000000);
  const int category = CategoryOfNumber(number);
  if (category == 0) {
    Report(r, line.number, "question " + Utf8(digits) + " is in no category's range");
    return;
  }
  r.question.record.Number = static_cast<int16_t>(number);
  // emplace leaves an existing entry alone, so a third use of a number still cites the line of the
  // first. Repeats return before the category count below.
  const auto [first, fresh] = r.firstLine.emplace(number, line.number);
  if (!fresh) {
    Report(r, line.number, "question " + std::to_string(number) + " is given twice (first on line " +
                               std::to_string(first->second) + ")");
    return;
  }
  // Testing for equality reports a category once, at its first surplus question, and not again for
  // each one after it.
  if (++r.perCategory[category] == pools::kPlaces + 1) {
    Report(r, line.number, std::string("more than ") + std::to_string(pools::kPlaces) +
                               " questions in " + kCategoryNames[category]);
  }
}

void ReadText(Reader& r, const Line& line) {
  Pending& q = r.question;
  // Set even when the line is out of place, so FinishQuestion does not also claim that the text is
  // missing.
  q.sawText = true;
  CountedText<questions::kTextWidth>* field = nullptr;
  if (q.phase > kInText) {
    Report(r, line.number, std::string("Text: out of place") + kOrderHint);
  } else {
    q.phase = kInText;
    if (++q.textLines <= questions::kTextLines) {
      field = &q.record.TextLines[q.textLines - 1];
    } else if (q.textLines == questions::kTextLines + 1) {
      Report(r, line.number, "more than " + std::to_string(questions::kTextLines) + " Text lines");
    }
  }
  StoreText(r, line, "Text line", field);
}

// Each fault here is reported without stopping: the value is still checked and stored, so a
// repeated choice replaces the earlier one.
void ReadChoice(Reader& r, const Line& line, int choice) {
  Pending& q = r.question;
  const char letter = kChoiceLetters[choice];
  if (q.phase > kInChoices) {
    // The three tests are exclusive and their order matters, because a repeated letter is also
    // below nextChoice and would otherwise be called out of order.
    Report(r, line.number, std::string(1, letter) + ": out of place" + kOrderHint);
  } else if (q.sawChoice[choice]) {
    Report(r, line.number, std::string("choice ") + letter + " given twice");
  } else if (choice < q.nextChoice) {
    // With A, C, B, nextChoice is 3 after C, so B (index 1) is reported here. A letter left out
    // altogether is found by FinishQuestion.
    Report(r, line.number, std::string("choice ") + letter + " out of order; choices come A, B, C, D, E");
  }
  // The condition keeps a late choice from pulling the phase back, which would let misplaced lines
  // after it pass.
  if (q.phase <= kInChoices) q.phase = kInChoices;
  q.sawChoice[choice] = true;
  q.nextChoice = std::max(q.nextChoice, choice + 1);
  StoreText(r, line, std::string("choice ") + letter, &q.record.Choices[choice]);
}

void ReadAnswer(Reader& r, const Line& line) {
  Pending& q = r.question;
  // Only an Explain line moves the phase past kAnswered, so this catches an answer that follows an
  // explanation.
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
  // Set before the letter is examined, so an unreadable answer gives one fault and not a
  // missing-answer fault as well.
  q.sawAnswer = true;
  const std::u32string_view letter = TrimBlanks(line.value);
  // The 0x80 limit protects the cast: U+0141 narrowed to a char would be 0x41, an A.
  const char* at = letter.size() == 1 && letter[0] < 0x80
                       ? std::strchr(kChoiceLetters, static_cast<char>(letter[0]))
                       : nullptr;
  // strchr also matches the terminating zero, so a U+0000 character would otherwise count as a
  // choice with index 5. Lower-case letters are not found and are refused.
  if (at == nullptr || *at == '\0') {
    Report(r, line.number, letter.empty() ? std::string("Answer: needs a letter, A to E")
                                          : "Answer: must be one letter, A to E, not \"" +
                                                Utf8(line.value) + "\"");
    return;
  }
  // Stored from zero: A is 0 and E is 4.
  q.record.CorrectChoice = static_cast<int16_t>(at - kChoiceLetters);
}

// Accepted in any phase without a fault of its own. Parts skipped before it are reported when they
// turn up later, as out of place, or by FinishQuestion if they never come.
void ReadExplanation(Reader& r, const Line& line) {
  Pending& q = r.question;
  q.phase = kInExplanation;
  CountedText<questions::kTextWidth>* field = nullptr;
  if (++q.explanationLines <= questions::kExplanationLines) {
    field = &q.record.ExplanationLines[q.explanationLines - 1];
  } else if (q.explanationLines == questions::kExplanationLines + 1) {
    Report(r, line.number,
           "more than " + std::to_string(questions::kExplanationLines) + " Explain lines");
  }
  StoreText(r, line, "Explain line", field);
}

enum class Keyword { kUnknown, kQuestion, kText, kChoice, kSixthChoice, kAnswer, kExplain };

// Matches exactly, with case and blanks counting, so an indented keyword is unknown. choice is
// written only for a single capital letter.
Keyword Identify(std::u32string_view keyword, int* choice) {
  if (keyword == U"Question") return Keyword::kQuestion;
  if (keyword == U"Text") return Keyword::kText;
  if (keyword == U"Answer") return Keyword::kAnswer;
  if (keyword == U"Explain") return Keyword::kExplain;
  if (keyword.size() == 1 && keyword[0] >= U'A' && keyword[0] <= U'Z') {
    *choice = static_cast<int>(keyword[0] - U'A');
    // Letters F to Z all end here as kSixthChoice with an index beyond the Choices array, so
    // choice may be used as an index only with kChoice.
    return *choice < questions::kChoices ? Keyword::kChoice : Keyword::kSixthChoice;
  }
  return Keyword::kUnknown;
}

void ReadLine(Reader& r, int number, std::string_view raw) {
  // Lets files with CRLF line ends read the same as those with LF.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  std::u32string text;
  Line line;
  line.number = number;
  line.wellFormed = DecodeUtf8(raw, &text);
  if (!line.wellFormed) Report(r, number, "the line is not UTF-8 text");
  std::u32string_view rest = text;
  if (number == 1 && !rest.empty() && rest.front() == kByteOrderMark) rest.remove_prefix(1);

  // The blank test comes first because front() needs a non-empty view. A comment must have its #
  // in the first column.
  if (TrimBlanks(rest).empty() || rest.front() == U'#') return;
  // The first colon ends the keyword; later ones belong to the value, as in "Text: a ratio of
  // 1:2".
  const size_t colon = rest.find(U':');
  if (colon == std::u32string_view::npos) {
    Report(r, number, "not a \"Keyword: value\" line, a comment or an empty line");
    return;
  }
  line.keyword = rest.substr(0, colon);
  int choice = 0;
  const Keyword keyword = Identify(line.keyword, &choice);
  const std::string name = Utf8(line.keyword) + ":";
  if (keyword == Keyword::kUnknown) {
    Report(r, number, "unknown keyword \"" + Utf8(line.keyword) + "\"");
    return;
  }
  // Columns count from the first character after a byte order mark.
  line.valueColumn = static_cast<int>(colon) + 3;
  // A keyword with nothing after its colon leaves the value empty, which is how AppendField writes
  // an empty field.
  if (colon + 1 < rest.size()) {
    if (rest[colon + 1] != U' ') {
      // Read on as if the blank were there, so that one slip does not hide what follows.
      Report(r, number, "a blank must follow \"" + name + "\"");
      line.value = rest.substr(colon + 1);
      // In "Text:abc" the colon is at index 4, giving column 7 for a value after a blank; without
      // the blank the a stands in column 6.
      line.valueColumn -= 1;
    } else {
      // Only one blank is dropped. Further leading blanks are part of the value, so indented text
      // keeps its indent.
      line.value = rest.substr(colon + 2);
    }
  }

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
  // An empty field gets no blank after the colon, so no line ends in a stray space.
  if (field.text().empty()) {
    out += '\n';
    return;
  }
  out += ' ';
  out += cp437::ToUtf8(field.text());
  out += '\n';
}

// How many of the lines are written: up to the last non-empty one, at least minimum.
template <int Width>
int LinesToWrite(const CountedText<Width>* lines, int count, int minimum) {
  // Empty lines between filled ones are kept: "x", "", "y", "" gives 3. Format asks for at least
  // one Text line because the reader demands one, while Explain may be absent.
  int n = count;
  while (n > minimum && lines[n - 1].text().empty()) --n;
  return n;
}

template <int Width>
void CheckField(const CountedText<Width>& field, std::vector<std::string>* reasons) {
  const auto add = [reasons](const char* reason) {
    // Each reason is listed once per question, however many of its fields share it.
    if (std::find(reasons->begin(), reasons->end(), reason) == reasons->end()) {
      reasons->push_back(reason);
    }
  };
  if (field.length > Width) {
    add("a text is longer than its field");
    // The checks below start from the stored length, which here would take them past the end of
    // the array.
    return;
  }
  const char* end = field.chars + Width;
  // Format writes only the counted characters, so anything left behind them would be lost on the
  // way through text.
  if (std::any_of(field.chars + field.length, end, [](char c) { return c != 0; })) {
    add("bytes past the end of a text are not zero");
  }
  if (std::memchr(field.chars, 0, field.length) != nullptr) {
    add("a text holds a zero byte, which reads back as a blank");
  }
}

// Rows start with two blanks, one from the row and one from the item. With four-digit numbers a
// row holds 15, 76 characters, since a 16th would make 81. An empty list writes nothing.
void AppendWrapped(std::string& out, const std::vector<int16_t>& numbers) {
  std::string row = " ";
  for (int16_t n : numbers) {
    const std::string item = " " + std::to_string(n);
    if (row.size() + item.size() > kListingWidth) {
      out += row + "\n";
      row = " ";
    }
    row += item;
  }
  if (!numbers.empty()) out += row + "\n";
}

}  // namespace

std::vector<Fault> Parse(std::string_view text, std::vector<QuestionRecord>* records) {
  Reader r;
  r.records = records;
  records->clear();
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    ReadLine(r, ++number, text.substr(0, end));
    // Without a final line feed the rest of the text is the last line; with one, the loop ends and
    // no extra empty line is read.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  // The last question has no Question: line after it to close it.
  FinishQuestion(r);
  // Missing-part faults go back to their Question: line here. The stable sort keeps faults of the
  // same line in the order they were found.
  std::stable_sort(r.faults.begin(), r.faults.end(),
                   [](const Fault& a, const Fault& b) { return a.line < b.line; });
  return r.faults;
}

std::string Format(std::span<const QuestionRecord> records) {
  std::string out;
  for (const QuestionRecord& q : records) {
    // An empty line separates questions, with none before the first.
    if (!out.empty()) out += '\n';
    out += "Question: " + std::to_string(q.Number) + "\n";
    const int textLines = LinesToWrite(q.TextLines, questions::kTextLines, 1);
    for (int i = 0; i < textLines; ++i) AppendField(out, "Text", q.TextLines[i]);
    for (int i = 0; i < questions::kChoices; ++i) {
      const char keyword[2] = {kChoiceLetters[i], '\0'};
      AppendField(out, keyword, q.Choices[i]);
    }
    // A stored choice beyond E is written as its number, which import refuses.
    out += "Answer: ";
    out += q.CorrectChoice >= 0 && q.CorrectChoice < questions::kChoices
               ? std::string(1, kChoiceLetters[q.CorrectChoice])
               : std::to_string(q.CorrectChoice);
    out += '\n';
    const int explanationLines = LinesToWrite(q.ExplanationLines, questions::kExplanationLines, 0);
    for (int i = 0; i < explanationLines; ++i) AppendField(out, "Explain", q.ExplanationLines[i]);
  }
  return out;
}

// Names what would keep stored records from surviving Format and then Parse, one message per
// affected question followed by one per overfull category. An empty result means none of these
// checks failed.
std::vector<std::string> InexactQuestions(std::span<const QuestionRecord> records) {
  std::vector<std::string> messages;
  int perCategory[pools::kCategories + 1] = {};
  for (const QuestionRecord& q : records) {
    std::vector<std::string> reasons;
    const int category = CategoryOfNumber(q.Number);
    if (category == 0) {
      reasons.push_back("its number is in no category's range");
    } else {
      ++perCategory[category];
    }
    if (q.CorrectChoice < 0 || q.CorrectChoice >= questions::kChoices) {
      reasons.push_back("its right choice " + std::to_string(q.CorrectChoice) + " is not one of A to E");
    }
    for (const auto& line : q.TextLines) CheckField(line, &reasons);
    for (const auto& choice : q.Choices) CheckField(choice, &reasons);
    for (const auto& line : q.ExplanationLines) CheckField(line, &reasons);
    if (reasons.empty()) continue;
    std::string message = "question " + std::to_string(q.Number) + ": ";
    for (size_t i = 0; i < reasons.size(); ++i) message += (i == 0 ? "" : "; ") + reasons[i];
    messages.push_back(message);
  }
  for (int c = 1; c <= pools::kCategories; ++c) {
    if (perCategory[c] > pools::kPlaces) {
      messages.push_back(std::string(kCategoryNames[c]) + " holds " +
                         std::to_string(perCategory[c]) + " questions; at most " +
                         std::to_string(pools::kPlaces) + " can be imported");
    }
  }
  return messages;
}

std::string Listing(std::span<const QuestionRecord> records) {
  // Needed here as well as in CategoryOfNumber, because the ranges are read directly below and
  // with no records that function is not called.
  pools::InitCategoryRanges();
  std::vector<int16_t> numbers[pools::kCategories + 1];
  // Slot 0 gathers the numbers without a category; within a slot the order of the records is kept.
  for (const QuestionRecord& q : records) numbers[CategoryOfNumber(q.Number)].push_back(q.Number);
  std::string out;
  for (int c = 1; c <= pools::kCategories; ++c) {
    const pools::CategoryRange range = pools::CategoryRanges[c];
    const size_t count = numbers[c].size();
    out += std::string(kCategoryNames[c]) + " (" + std::to_string(range.first) + "-" +
           std::to_string(range.last) + "): " + std::to_string(count);
    // The surplus is only remarked on; all the numbers are still listed.
    if (count > pools::kPlaces) {
      out += ", of which examprep uses the first " + std::to_string(pools::kPlaces);
    }
    out += "\n";
    AppendWrapped(out, numbers[c]);
  }
  if (!numbers[0].empty()) {
    out += "In no category: " + std::to_string(numbers[0].size()) + "\n";
    AppendWrapped(out, numbers[0]);
  }
  out += "Total: " + std::to_string(records.size()) + "\n";
  return out;
}

}  // namespace source
