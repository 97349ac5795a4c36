// The lint: citations of choice letters, choices that name the others, and the cues that
// give the key away, found in the stored (code page 437) texts.
#include "tools/qbank/lint.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace lint {

using builder::Built;
using questions::QuestionRecord;

namespace {

// Ends the letter and other-choices warnings. Those two findings matter because a letter or "the
// above" points elsewhere once the order changes; the length, gloss and absolute-word findings go
// without it.
constexpr char kShuffled[] = "; choices are shuffled when shown";
// Keeps short choices from tripping the ratio alone: a key of 11 characters against 7 passes the
// ratio (22 > 21) but is under 7 + 6, so it draws no warning.
constexpr int kLongKeyMargin = 6;  // characters a long key must exceed the others by, too

// A choice letter right after one of these makes a citation. Entries in this and the other lists
// must be lower case, since they are compared with Word::lower.
constexpr const char* kCueWords[] = {"choice", "choices", "option", "options", "answer",
                                     "answers", "letter", "letters", "alternative",
                                     "alternatives"};
constexpr const char* kIntroWords[] = {"both", "either", "neither"};
constexpr const char* kJoinWords[] = {"and", "or", "nor"};
constexpr const char* kQuantifiers[] = {"all", "none", "both", "either", "neither", "any", "each"};
constexpr const char* kOthers[] = {"above",     "these",    "those",  "preceding",
                                   "following", "others",   "previous", "foregoing"};
constexpr const char* kAbsolutes[] = {"all",    "always",     "never",      "only",
                                      "no",     "none",       "alone",      "every",
                                      "must",   "cannot",     "entirely",   "completely",
                                      "exclusively", "invariably", "solely"};
// "no" before these words names an outcome, not an absolute.
constexpr const char* kOutcomes[] = {"change", "effect", "difference"};

// Compares exactly, so callers pass the lowered word. The array is taken by reference so that its
// length N is deduced and a list can grow without a count to update.
template <size_t N>
bool OneOf(const std::string& word, const char* const (&list)[N]) {
  for (const char* w : list) {
    if (word == w) return true;
  }
  return false;
}

// A word of a scanned text: from and to are byte offsets, to being one past the end, so that
// callers can look at what stands around it. The text keeps its case because only capitals count
// as letters of choices.
struct Word {
  size_t from, to;
  std::string text;
  std::string lower;
};

// Bytes from 0x80 up count as part of a word, so an accented code page 437 letter does not split
// one. Hyphen and apostrophe count too: "A-type" is one word and its A no lone letter.
bool IsWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 ||
         c == '-' || c == '\'';
}

std::vector<Word> Words(const std::string& s) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < s.size()) {
    if (!IsWordByte(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    Word w{i, i, {}, {}};
    while (i < s.size() && IsWordByte(static_cast<unsigned char>(s[i]))) ++i;
    w.to = i;
    w.text = s.substr(w.from, w.to - w.from);
    w.lower = w.text;
    // Only A to Z are lowered; bytes from 0x80 up stay as they are, which is enough for the
    // English word lists.
    for (char& c : w.lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    words.push_back(std::move(w));
  }
  return words;
}

bool IsCapital(const Word& w) { return w.text.size() == 1 && w.text[0] >= 'A' && w.text[0] <= 'Z'; }
// Citation needs both tests: it gathers a list from any capitals but accepts it only when all are
// A to E.
bool IsChoiceLetter(const Word& w) { return IsCapital(w) && w.text[0] <= 'E'; }

// Whether s between from and to holds only blanks (and, with comma, one comma).
bool Between(const std::string& s, size_t from, size_t to, bool comma) {
  // With comma set, exactly one comma must stand in the gap, so "A B" is no list while "A,B" and
  // "A , B" are. Without it an empty gap passes as well as blanks.
  int commas = 0;
  for (size_t i = from; i < to; ++i) {
    if (s[i] == ',' && comma) {
      ++commas;
    } else if (s[i] != ' ') {
      return false;
    }
  }
  return comma ? commas == 1 : true;
}

// Where a citation of choice letters stands in s: [from, to), or false.
bool Citation(const std::string& s, size_t* from, size_t* to) {
  const std::vector<Word> w = Words(s);
  const size_t n = w.size();
  // Tries three forms at each word, left to right, and stops at the first hit: a letter in
  // brackets, a cue word with a letter, then a list of letters.
  for (size_t k = 0; k < n; ++k) {
    // The brackets must touch the letter, so "( A )" and "(a)" do not match. The test of from > 0
    // comes first because the next one reads the byte before the word.
    if (IsChoiceLetter(w[k]) && w[k].from > 0 && s[w[k].from - 1] == '(' && w[k].to < s.size() &&
        s[w[k].to] == ')') {
      *from = w[k].from - 1;
      *to = w[k].to + 1;
      return true;
    }
    if (OneOf(w[k].lower, kCueWords)) {
      size_t j = k + 1;
      // Steps over one "is" or "are", so "answer is B" is taken whole. Only blanks may stand
      // between the words: "the answer: B" is not matched here.
      if (j < n && (w[j].lower == "is" || w[j].lower == "are") && Between(s, w[k].to, w[j].from, false)) ++j;
      if (j < n && IsChoiceLetter(w[j]) && Between(s, w[j - 1].to, w[j].from, false)) {
        *from = w[k].from;
        *to = w[j].to;
        return true;
      }
    }
    if (!IsCapital(w[k])) continue;
    // A list of capital letters joined by commas, and, or, nor.
    size_t last = k;
    // The list is gathered from any capitals and this flag notes whether all are A to E. "A, D and
    // K" is thus read to its end and turned down as a whole instead of being cited as "A, D".
    bool letters = IsChoiceLetter(w[k]);
    int count = 1;
    for (;;) {
      size_t next = last + 1;
      // Each turn extends the list by a comma and a letter, or by a joining word and a letter. For
      // "B, C or E" the first turn takes C, the second steps over "or" to E, and count ends at 3.
      if (next < n && IsCapital(w[next]) && Between(s, w[last].to, w[next].from, true)) {
        // ", X"
      } else if (next + 1 < n && OneOf(w[next].lower, kJoinWords) &&
                 Between(s, w[last].to, w[next].from, false) && IsCapital(w[next + 1]) &&
                 Between(s, w[next].to, w[next + 1].from, false)) {
        ++next;
      } else {
        break;
      }
      letters = letters && IsChoiceLetter(w[next]);
      ++count;
      last = next;
    }
    const size_t start = w[k].from;
    // A lone capital is not enough, since "A patient" would match. Even a list must open a clause
    // or follow an introducing word, which leaves "hepatitis B and C" alone.
    if (count >= 2 && letters) {
      size_t before = start;
      while (before > 0 && s[before - 1] == ' ') --before;
      const bool clause = before == 0 || std::strchr(".:;!?,(", s[before - 1]) != nullptr;
      const bool intro = k > 0 && (OneOf(w[k - 1].lower, kIntroWords) || OneOf(w[k - 1].lower, kCueWords)) &&
                         Between(s, w[k - 1].to, w[k].from, false);
      if (clause || intro) {
        *from = intro ? w[k - 1].from : start;
        *to = w[last].to;
        return true;
      }
    }
    // Resumes after the whole list. Otherwise "Vitamins A, B and C", turned down at A, would be
    // tried again at B, where the comma before it would pass for the start of a clause.
    k = last;
  }
  return false;
}

// Where a choice names the other choices ("all of the above"): [from, to), or false.
bool NamesOthers(const std::string& s, size_t* from, size_t* to) {
  const std::vector<Word> w = Words(s);
  // The bound guarantees that the words at k + 1 and k + 2 exist; written as an addition, it also
  // holds for texts of fewer than two words, where an unsigned subtraction would wrap.
  for (size_t k = 0; k + 2 < w.size(); ++k) {
    if (!OneOf(w[k].lower, kQuantifiers) || w[k + 1].lower != "of") continue;
    size_t j = k + 2;
    // Steps over "the" only when a word follows. "All of them" gets no match here, as "them" is
    // not in kOthers.
    if (w[j].lower == "the" && j + 1 < w.size()) ++j;
    if (OneOf(w[j].lower, kOthers)) {
      *from = w[k].from;
      *to = w[j].to;
      return true;
    }
  }
  return false;
}

std::vector<std::string> Absolutes(const std::string& s) {
  std::vector<std::string> found;
  const std::vector<Word> w = Words(s);
  for (size_t k = 0; k < w.size(); ++k) {
    if (!OneOf(w[k].lower, kAbsolutes)) continue;
    if (w[k].lower == "no" && k + 1 < w.size() && OneOf(w[k + 1].lower, kOutcomes)) continue;
    // Keeps each word once, in order of first appearance, so a choice that says "never" twice
    // lists it once.
    if (std::find(found.begin(), found.end(), w[k].lower) == found.end()) found.push_back(w[k].lower);
  }
  return found;
}

// The first bracketed part of s, "(...)" or "[...]"; empty when none.
std::string Gloss(const std::string& s) {
  // An opening bracket without its closing one is passed over and the search goes on. The first
  // closing bracket ends the part, so "(a (b) c)" gives "(a (b)".
  for (size_t i = 0; i < s.size(); ++i) {
    const char close = s[i] == '(' ? ')' : s[i] == '[' ? ']' : '\0';
    if (close == '\0') continue;
    const size_t end = s.find(close, i + 1);
    if (end != std::string::npos) return s.substr(i, end - i + 1);
  }
  return std::string();
}

std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string Quote(const std::string& cp437Text) { return "\"" + cp437::ToUtf8(cp437Text) + "\""; }

// A line of 0 or less stands for no line of its own; the warning then goes to the question's line.
int LineOr(int line, int fallback) { return line > 0 ? line : fallback; }

char Letter(int choice) { return static_cast<char>('A' + choice); }

void CheckQuestion(const Built& b, builder::Faults* warnings) {
  const QuestionRecord& q = b.record;
  const int questionLine = b.where.question;

  // The explanation, its stored lines joined with blanks.
  std::string explanation;
  // The offset at which each stored line begins in the joined text, one entry a line, to turn a
  // citation's offset back into a line.
  std::vector<size_t> starts;
  for (const auto& line : q.ExplanationLines) {
    if (!explanation.empty()) explanation += ' ';
    starts.push_back(explanation.size());
    explanation += line.text();
  }
  size_t from = 0, to = 0;
  if (Citation(explanation, &from, &to)) {
    // Finds the last stored line that begins at or before the citation. With "Unlike" and "choice
    // A" the starts are 0 and 7, and a citation at 7 belongs to the second line. One split over
    // two lines is reported where it begins.
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= from) ++line;
    warnings->Add(LineOr(b.where.explanation[line], questionLine),
                  "the explanation cites a choice by its letter: " +
                      Quote(explanation.substr(from, to - from)) + kShuffled);
  }

  std::string choices[questions::kChoices];
  for (int i = 0; i < questions::kChoices; ++i) choices[i] = Trim(q.Choices[i].text());
  for (int i = 0; i < questions::kChoices; ++i) {
    const int line = LineOr(b.where.choices[i], questionLine);
    // A choice gets one of these two warnings at most, the citation taking precedence.
    if (Citation(choices[i], &from, &to)) {
      warnings->Add(line, std::string("choice ") + Letter(i) + " cites a choice by its letter: " +
                              Quote(choices[i].substr(from, to - from)) + kShuffled);
    } else if (NamesOthers(choices[i], &from, &to)) {
      warnings->Add(line, std::string("choice ") + Letter(i) + " names the other choices: " +
                              Quote(choices[i].substr(from, to - from)) + kShuffled);
    }
  }

  const int key = q.CorrectChoice;
  // Everything below compares the key with the distractors and indexes by it, so a key out of
  // range ends the check here; the letter checks above need no key and have already run.
  if (key < 0 || key >= questions::kChoices) return;
  const int keyLine = LineOr(b.where.choices[key], questionLine);
  const std::string& right = choices[key];
  size_t longest = 0;
  bool distractorGloss = false;
  for (int i = 0; i < questions::kChoices; ++i) {
    if (i == key) continue;
    longest = std::max(longest, choices[i].size());
    distractorGloss = distractorGloss || choices[i].find_first_of("([") != std::string::npos;
  }
  // The ratio in whole numbers: 2 * right > 3 * longest means more than one and a half times. A
  // key of 36 against 11 gives 72 > 33 and 36 >= 17, so it warns. When all distractors are empty
  // there is nothing to compare.
  if (longest > 0 && 2 * right.size() > 3 * longest && right.size() >= longest + kLongKeyMargin) {
    warnings->Add(keyLine, std::string("the right choice, ") + Letter(key) + ", has " +
                               std::to_string(right.size()) +
                               " characters, more than half again as many as the longest other "
                               "choice (" + std::to_string(longest) + ")");
  }
  const std::string gloss = Gloss(right);
  // For a distractor an opening bracket is enough to silence this warning, while the key must have
  // a closed pair.
  if (!gloss.empty() && !distractorGloss) {
    warnings->Add(keyLine, std::string("only the right choice, ") + Letter(key) +
                               ", carries a gloss in brackets: " + Quote(gloss));
  }
  if (Absolutes(right).empty()) {
    std::string listed;
    int firstLine = 0;
    for (int i = 0; i < questions::kChoices; ++i) {
      if (i == key) continue;
      // "None of the above" is warned of as such.
      if (NamesOthers(choices[i], &from, &to)) continue;
      for (const std::string& word : Absolutes(choices[i])) {
        listed += (listed.empty() ? "\"" : ", \"") + word + "\" (" + Letter(i) + ")";
        // All distractors share one warning, placed at the first one that has such a word; 0 marks
        // that none has been seen yet.
        if (firstLine == 0) firstLine = LineOr(b.where.choices[i], questionLine);
      }
    }
    if (!listed.empty()) {
      warnings->Add(firstLine, "absolute words stand only in wrong choices: " + listed);
    }
  }
}

// Rounds halves up and gives 0 for an empty whole. The part is a double because tied questions
// count as fractions.
int Percent(double part, long whole) {
  return whole == 0 ? 0 : static_cast<int>(100.0 * part / static_cast<double>(whole) + 0.5);
}

}  // namespace

void Check(std::span<const Built> questions, builder::Faults* warnings) {
  for (const Built& b : questions) CheckQuestion(b, warnings);
}

std::string Summary(std::span<const Built> questions) {
  long letters[questions::kChoices] = {};
  // Slot 0 takes questions whose number lies in no category: they count in the overall figures but
  // are not printed by category.
  double longest[pools::kCategories + 1] = {};
  long count[pools::kCategories + 1] = {};
  double longestAll = 0;
  long total = 0;
  for (const Built& b : questions) {
    const QuestionRecord& q = b.record;
    // Skipped before the key is used as an index, and left out of the total as well, so the
    // percentages cover only questions with a usable key.
    if (q.CorrectChoice < 0 || q.CorrectChoice >= questions::kChoices) continue;
    ++letters[q.CorrectChoice];
    size_t most = 0;
    int tied = 0;
    for (const auto& choice : q.Choices) {
      const size_t length = Trim(choice.text()).size();
      // A longer choice restarts the tie count, and the next line then counts that choice itself.
      // Since most starts at 0, five empty choices give tied = 5, and the division below has no
      // zero to meet.
      if (length > most) most = length, tied = 0;
      if (length == most) ++tied;
    }
    const double score = Trim(q.Choices[q.CorrectChoice].text()).size() == most ? 1.0 / tied : 0;
    const int c = builder::CategoryOfNumber(q.Number);
    longest[c] += score;
    ++count[c];
    longestAll += score;
    ++total;
  }
  if (total == 0) return "no questions to weigh";
  std::string out = "right letters";
  for (int i = 0; i < questions::kChoices; ++i) {
    // Each share is rounded by itself, so the five need not add up to 100.
    out += std::string(" ") + Letter(i) + " " + std::to_string(Percent(double(letters[i]), total)) + "%";
  }
  out += "; picking the longest choice scores " + std::to_string(Percent(longestAll, total)) + "%";
  std::string parts;
  for (int c = 1; c <= pools::kCategories; ++c) {
    if (count[c] == 0) continue;
    parts += std::string(parts.empty() ? "" : ", ") + builder::kCategoryNames[c] + " " +
             std::to_string(Percent(longest[c], count[c])) + "%";
  }
  if (!parts.empty()) out += " (" + parts + ")";
  return out;
}

}  // namespace lint
