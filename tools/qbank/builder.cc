// The shared question builder: fault lists, decoding, conversion and the typographic
// mapping, wrapping, category names, the checks of a question and its numbering.
#include "tools/qbank/builder.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/cp437.h"

namespace builder {

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kReplacement = 0xFFFD;
// Indexed by a choice's stored position, 0 to 4. Assemble stops its loop at questions::kChoices
// and AnswerText tests the range first, so neither reads past E.
constexpr char kChoiceLetters[] = "ABCDE";

// A hard line break inside converted text. CP437 conversion never yields 0 (code 0 has
// no character of its own), while 10 is the glyph ◙ and may stand in a text.
constexpr char kHardBreak = '\0';

// Appends the decoded form of s to out; false when s is not well-formed UTF-8 (overlong
// forms, surrogates and code points past U+10FFFF count as malformed). A malformed byte
// reads as U+FFFD, or, when bytes is given, is kept there as its value (for Shown).
bool DecodeUtf8(std::string_view s, std::u32string* out, std::vector<int>* badBytes = nullptr) {
  // A fault does not stop decoding: the flag drops to false and the loop goes on, so the caller
  // gets a whole line to work with as well as the verdict.
  bool wellFormed = true;
  size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out->push_back(lead);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t ch = 0;
    char32_t lowest = 0;
    // Leads C0 and C1 could start only overlong forms and F5 upward only values past U+10FFFF, so
    // they match no branch. They keep extra at 0, as a stray continuation byte does, and good then
    // starts out false.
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
    // The lead byte alone cannot rule out every bad sequence. E0 80 80 decodes to 0, below lowest
    // for three bytes, and ED A0 80 decodes to the surrogate U+D800; both are refused here, once
    // the whole value is known.
    if (good && (ch < lowest || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))) good = false;
    if (!good) {
      wellFormed = false;
      // The index is the place in out, not in s, because ShownText compares it with positions in
      // the decoded text. Indexes are added in ascending order, which ShownText relies on.
      if (badBytes != nullptr) badBytes->push_back(static_cast<int>(out->size()));
      out->push_back(badBytes != nullptr ? char32_t(lead) : kReplacement);
      // Only the lead is consumed, so reading resumes at the very next byte and no valid character
      // is swallowed. E2 82 41 gives two replacements, for E2 and for the orphaned 82, and then
      // the letter A.
      ++i;
      continue;
    }
    out->push_back(ch);
    i = j;
  }
  return wellFormed;
}

// The format must take exactly one unsigned argument. The result is cut at 63 characters, far more
// than the formats used here produce.
std::string Hex(const char* format, unsigned value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The limit counts characters of text, not of output: an escape such as \x1B counts as one. The
// dots appear only when a character stands at index limit, so a text of exactly limit characters
// is shown whole. badBytes must be ascending, since one cursor walks it alongside the text.
std::string ShownText(std::u32string_view text, const std::vector<int>& badBytes, size_t limit) {
  std::string out;
  size_t bad = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == limit) {
      out += "...";
      break;
    }
    const char32_t ch = text[i];
    // A kept raw byte has the same value as a real character, so E9 from a broken sequence would
    // look like é. Only its index in badBytes tells the two apart, and this test must come before
    // the one for controls.
    const bool rawByte = bad < badBytes.size() && badBytes[bad] == static_cast<int>(i);
    if (rawByte) {
      ++bad;
      out += Hex("\\x%02X", static_cast<unsigned>(ch));
    } else if (IsControl(ch)) {
      out += ch < 0x100 ? Hex("\\x%02X", static_cast<unsigned>(ch))
                        : Hex("\\u%04X", static_cast<unsigned>(ch));
    } else {
      cp437::AppendUtf8(out, ch);
    }
  }
  return out;
}

// The typographic characters with a plain form, and what they become.
struct Mapping {
  char32_t from;
  const char* to;
  // A pointer to the counter this character belongs to, so Convert can count any mapping with one
  // statement instead of a switch over the kinds.
  long Typography::*kind;
};
constexpr Mapping kMappings[] = {
    {0x2018, "'", &Typography::quotes},  {0x2019, "'", &Typography::quotes},
    {0x201A, "'", &Typography::quotes},  {0x201B, "'", &Typography::quotes},
    {0x2032, "'", &Typography::quotes},  {0x201C, "\"", &Typography::quotes},
    {0x201D, "\"", &Typography::quotes}, {0x201E, "\"", &Typography::quotes},
    {0x201F, "\"", &Typography::quotes}, {0x2033, "\"", &Typography::quotes},
    {0x2010, "-", &Typography::dashes},  {0x2011, "-", &Typography::dashes},
    {0x2012, "-", &Typography::dashes},  {0x2013, "-", &Typography::dashes},
    {0x2014, "-", &Typography::dashes},  {0x2015, "-", &Typography::dashes},
    {0x2212, "-", &Typography::dashes},  {0x2026, "...", &Typography::ellipses},
    {0x00A0, " ", &Typography::spaces},  {0x2002, " ", &Typography::spaces},
    {0x2003, " ", &Typography::spaces},  {0x2004, " ", &Typography::spaces},
    {0x2005, " ", &Typography::spaces},  {0x2006, " ", &Typography::spaces},
    {0x2007, " ", &Typography::spaces},  {0x2008, " ", &Typography::spaces},
    {0x2009, " ", &Typography::spaces},  {0x200A, " ", &Typography::spaces},
    {0x202F, " ", &Typography::spaces},  {0x00D7, "x", &Typography::times},
};

const Mapping* MappingOf(char32_t ch) {
  for (const Mapping& m : kMappings) {
    if (m.from == ch) return &m;
  }
  return nullptr;
}

std::string Counted(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Short forms beside the full names, in lower case; matched after folding case and
// runs of blanks.
struct ShortForm {
  const char* name;
  int category;
};
// These names are compared as they stand with a folded name, so a new entry must be in lower case
// with single spaces between words, or it will never match. The numbers are indexes into
// kCategoryNames.
constexpr ShortForm kShortForms[] = {
    {"behavioral", 1}, {"behavioural", 1}, {"behavioural science", 1}, {"pharm", 2},
    {"micro", 3},      {"physio", 4},      {"biochem", 5},              {"path", 6},
    {"anat", 7},       {"fmgems", 8},
};

// A blank is only remembered when met and written before the next letter, which drops blanks at
// both ends and shrinks inner runs to one space: "  Behavioral \t Science " becomes "behavioral
// science". An empty result means either no letters or a character outside ASCII.
std::string Folded(std::u32string_view name) {
  std::string out;
  bool blank = false;
  for (char32_t ch : name) {
    if (ch == U' ' || ch == U'\t') {
      blank = !out.empty();
      continue;
    }
    if (ch >= 0x80) return std::string();  // no name holds such a letter
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(ch >= U'A' && ch <= U'Z' ? ch - U'A' + 'a' : ch);
  }
  return out;
}

// Reads the range table directly, with no check of category and no set-up of its own. Finish runs
// InitCategoryRanges first and passes only categories above 0.
std::string RangeText(int category) {
  const pools::CategoryRange range = pools::CategoryRanges[category];
  return std::to_string(range.first) + "-" + std::to_string(range.last);
}

}  // namespace

// --- Faults ------------------------------------------------------------------------------

void Faults::Add(int line, std::string message) {
  kept.push_back(Fault{line, std::move(message)});
  // Settling at 400 kept messages instead of on each call keeps the sorting rare: one pass sorts
  // 400, keeps 100 and adds 300 to dropped. Nothing needed is lost, because a dropped message
  // already has 100 others on its line or earlier ones, and later calls can only add to those.
  if (kept.size() >= 4 * static_cast<size_t>(kMaxReported)) Settle();
}

void Faults::Settle() {
  // The sort must be stable: messages of one line carry no other key, so their order of arrival is
  // all that keeps them in sequence.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Fault& a, const Fault& b) { return a.line < b.line; });
  if (kept.size() > static_cast<size_t>(kMaxReported)) {
    dropped += static_cast<long>(kept.size()) - kMaxReported;
    kept.resize(kMaxReported);
  }
}

bool IsControl(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || ch == 0x2028 || ch == 0x2029 ||
         ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
         (ch >= 0x2066 && ch <= 0x2069);
}

std::string Shown(std::u32string_view text, size_t limit) { return ShownText(text, {}, limit); }

// The cut may split a character, but that never shows. With limit 40 it leaves 164 bytes, which
// hold at least 41 characters ahead of any split one, and ShownText stops at index 40 with the
// dots.
std::string Shown(std::string_view utf8, size_t limit) {
  std::u32string text;
  std::vector<int> badBytes;
  // Four bytes at most make a character: no more need decoding.
  if (limit < utf8.size() / 4) utf8 = utf8.substr(0, 4 * (limit + 1));
  DecodeUtf8(utf8, &text, &badBytes);
  return ShownText(text, badBytes, limit);
}

// --- Decoding ----------------------------------------------------------------------------

Source Decode(std::string_view bytes, Faults* faults) {
  Source source;
  int number = 0;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view raw = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // One carriage return before the line feed is part of the line ending. One elsewhere stays in
    // the text as a control character.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ++number;
    std::u32string text;
    const bool wellFormed = DecodeUtf8(raw, &text);
    if (!wellFormed) faults->Add(number, "the line is not UTF-8 text");
    if (number == 1 && !text.empty() && text.front() == kByteOrderMark) text.erase(0, 1);
    // The two vectors grow together, one entry per line, because Convert looks up malformed by the
    // line number of a character.
    source.lines.push_back(std::move(text));
    source.malformed.push_back(!wellFormed);
  }
  return source;
}

bool IsBlank(char32_t ch) { return ch == U' ' || ch == U'\t'; }

std::u32string_view TrimBlanks(std::u32string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The line must exist, as it is not checked, but the span may be loose: to is cut back to the
// line's length, and a from at or past it gives an empty Text. Columns are 1-based, so index 0 is
// column 1.
Text Slice(const Source& source, int line, size_t from, size_t to) {
  const std::u32string& text = source.lines[line - 1];
  to = std::min(to, text.size());
  Text out;
  out.reserve(to > from ? to - from : 0);
  for (size_t i = from; i < to; ++i) out.push_back(Char{text[i], line, static_cast<int>(i) + 1});
  return out;
}

std::u32string Plain(const Text& text) {
  std::u32string out;
  out.reserve(text.size());
  for (const Char& c : text) out.push_back(c.ch);
  return out;
}

Text Trimmed(const Text& text) {
  size_t from = 0;
  size_t to = text.size();
  while (from < to && IsBlank(text[from].ch)) ++from;
  while (to > from && IsBlank(text[to - 1].ch)) --to;
  return Text(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to));
}

// --- Conversion --------------------------------------------------------------------------

std::string TypographySummary(const Typography& m) {
  if (m.Total() == 0) return std::string();
  std::vector<std::string> parts;
  if (m.quotes > 0) parts.push_back(Counted(m.quotes, "quote", "quotes"));
  if (m.dashes > 0) parts.push_back(Counted(m.dashes, "dash", "dashes"));
  if (m.ellipses > 0) parts.push_back(Counted(m.ellipses, "ellipsis", "ellipses"));
  if (m.spaces > 0) parts.push_back(Counted(m.spaces, "fixed space", "fixed spaces"));
  if (m.times > 0) parts.push_back(Counted(m.times, "multiplication sign", "multiplication signs"));
  std::string out = "mapped " + Counted(m.Total(), "typographic character", "typographic characters") +
                    " to plain ones: ";
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : ", ") + parts[i];
  return out;
}

// Keeps bytes and lines the same length, so that Wrap can find the source line of any byte. Where
// one character becomes several bytes, as … becomes three dots, its line is entered once for each
// of them. Characters with no form are only collected here; nothing is reported until Flush.
Converted Converter::Convert(const Text& text) {
  Converted out;
  out.bytes.reserve(text.size());
  out.lines.reserve(text.size());
  for (const Char& c : text) {
    if (c.ch == U'\n') {
      out.bytes += kHardBreak;
      out.lines.push_back(c.line);
      continue;
    }
    // The mapping comes before the code page lookup, so a mapped character is counted in mapped
    // and cannot also end up in unmapped_.
    if (mapTypography) {
      if (const Mapping* m = MappingOf(c.ch)) {
        ++(mapped.*(m->kind));
        for (const char* p = m->to; *p != '\0'; ++p) {
          out.bytes += *p;
          out.lines.push_back(c.line);
        }
        continue;
      }
    }
    // Printable ASCII has the same codes in both sets and skips the cache. Everything else is
    // looked up once per distinct character, and a negative answer is cached too.
    int code = c.ch >= 0x20 && c.ch < 0x7F ? static_cast<int>(c.ch) : -1;
    if (code < 0) {
      const auto [known, fresh] = codes_.try_emplace(c.ch, 0);
      if (fresh) known->second = cp437::FromUnicode(c.ch);
      code = known->second;
    }
    if (code < 0) {
      // A line that is not UTF-8 has been reported as such already.
      const bool malformed = source != nullptr && c.line >= 1 &&
                             static_cast<size_t>(c.line) <= source->malformed.size() &&
                             source->malformed[c.line - 1];
      if (!malformed) {
        // The column is stored only when the entry is new, so it stays that of the first
        // occurrence converted. The count starts at 0 and is raised for that one as well, which is
        // why Flush subtracts one for the "more times".
        auto [at, fresh] = unmapped_.try_emplace({c.line, c.ch}, Unmapped{c.column, 0});
        ++at->second.count;
      }
      // The question mark takes one byte for the missing character, so lengths measured later by
      // Wrap and Assemble still match the source.
      out.bytes += '?';
    } else {
      out.bytes += static_cast<char>(code);
    }
    out.lines.push_back(c.line);
  }
  return out;
}

// Call it after the last Convert whose characters should be reported. Clearing unmapped_ at the
// end lets the converter go on without repeating messages; the cache and the typographic counts
// are kept.
void Converter::Flush(Faults* faults) {
  std::vector<std::pair<std::pair<int, int>, std::string>> messages;
  for (const auto& [key, found] : unmapped_) {
    const char32_t ch = key.second;
    std::string message = Hex("character U+%04X", static_cast<unsigned>(ch));
    if (!IsControl(ch)) {
      message += ' ';
      cp437::AppendUtf8(message, ch);
    }
    message += " at column " + std::to_string(found.column) + " has no CP437 form";
    if (found.count > 1) {
      message += " (and " + std::to_string(found.count - 1) + " more times on this line)";
    }
    messages.push_back({{key.first, found.column}, std::move(message)});
  }
  // The map is ordered by line and then by code point, so within a line é would come before →
  // wherever they stand. Sorting again by line and column puts the messages in reading order.
  std::sort(messages.begin(), messages.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [where, message] : messages) faults->Add(where.first, std::move(message));
  unmapped_.clear();
}

// --- Wrapping ----------------------------------------------------------------------------

Wrapped Wrap(const Converted& text, int width, int maxLines, const std::string& what,
             int fieldLine, Faults* faults) {
  Wrapped all;
  // An empty text has no bytes to take a line from, so fieldLine stands in for any index past the
  // end.
  const auto lineAt = [&](size_t i) { return i < text.lines.size() ? text.lines[i] : fieldLine; };
  size_t start = 0;
  // The test allows start to equal the size so that an empty text, or one ending in a hard break,
  // still yields its last, empty piece. The break at the bottom then ends the loop.
  while (start <= text.bytes.size()) {
    size_t end = text.bytes.find(kHardBreak, start);
    if (end == std::string::npos) end = text.bytes.size();
    // One piece between hard breaks, cut at blanks.
    size_t from = start;
    while (end - from > static_cast<size_t>(width)) {
      // The search starts one past the last character that fits, since a blank there is dropped
      // and takes no room. With width 10, "abcdefghij klm" has its blank at index 10 and gives a
      // full line of ten and then "klm". The index is within the piece because the piece is longer
      // than width.
      size_t blank = from + width;
      while (blank > from && text.bytes[blank] != ' ') --blank;
      size_t next;
      if (blank == from) {
        size_t word = from;
        while (word < end && text.bytes[word] == ' ') ++word;
        size_t wordEnd = word;
        while (wordEnd < end && text.bytes[wordEnd] != ' ') ++wordEnd;
        faults->Add(lineAt(word), what + " holds a word of " + std::to_string(wordEnd - word) +
                                      " characters; a line holds " + std::to_string(width));
        blank = from + width;
        // A cut inside a word has no blank to drop, so the next line starts at the cut itself and
        // no character is lost.
        next = blank;
      } else {
        next = blank + 1;
      }
      all.lines.push_back(text.bytes.substr(from, blank - from));
      all.sourceLines.push_back(lineAt(from));
      from = next;
    }
    all.lines.push_back(text.bytes.substr(from, end - from));
    // An empty piece has no character of its own. It takes the line of the byte before it, which
    // is the hard break that opened it.
    all.sourceLines.push_back(from < end ? lineAt(from) : lineAt(end > 0 ? end - 1 : 0));
    if (end == text.bytes.size()) break;
    start = end + 1;
  }
  // Lines after the last non-empty one are stored empty anyway.
  while (!all.lines.empty() && all.lines.back().empty()) {
    all.lines.pop_back();
    all.sourceLines.pop_back();
  }
  // Tested after empty lines at the end are gone, so trailing breaks cannot make a text too long,
  // though empty lines in the middle do count. The fault goes to the source line where the first
  // stored line that does not fit begins.
  if (all.lines.size() > static_cast<size_t>(maxLines)) {
    size_t over = 0;
    for (size_t i = maxLines; i < all.lines.size(); ++i) over += all.lines[i].size();
    faults->Add(all.sourceLines[maxLines],
                what + " does not fit: wrapped at blanks it takes " +
                    std::to_string(all.lines.size()) + " lines of " + std::to_string(width) +
                    " characters and " + std::to_string(maxLines) + " fit (" +
                    std::to_string(over) + " characters over)");
    all.lines.resize(maxLines);
    all.sourceLines.resize(maxLines);
  }
  return all;
}

// --- Categories --------------------------------------------------------------------------

const char* const kCategoryNames[pools::kCategories + 1] = {
    "",           "Behavioral Science", "Pharmacology", "Microbiology", "Physiology",
    "Biochemistry", "Pathology",        "Anatomy",      "FMGEMS Test",
};

// Both sides pass through Folded, so the display names can keep their capitals. An empty folded
// name returns at once. Full names are tried before short forms, and the index into kCategoryNames
// is itself the category.
int CategoryNamed(std::u32string_view name) {
  const std::string folded = Folded(name);
  if (folded.empty()) return 0;
  for (int c = 1; c <= pools::kCategories; ++c) {
    std::u32string full;
    for (const char* p = kCategoryNames[c]; *p != '\0'; ++p) full.push_back(char32_t(*p));
    if (Folded(full) == folded) return c;
  }
  for (const ShortForm& s : kShortForms) {
    if (folded == s.name) return s.category;
  }
  return 0;
}

// The name is put in as given, so the caller must have passed it through Shown.
std::string UnknownCategory(const std::string& shown) {
  std::string out = "unknown category \"" + shown + "\"; the categories are ";
  for (int c = 1; c <= pools::kCategories; ++c) out += std::string(c == 1 ? "" : ", ") + kCategoryNames[c];
  return out + ", or their short forms";
}

// Letters past E are accepted on purpose: F gives 5, and Assemble can then name the letter in its
// message.
int ChoiceOfLetter(char32_t ch) {
  if (ch >= U'A' && ch <= U'Z') return static_cast<int>(ch - U'A');
  if (ch >= U'a' && ch <= U'z') return static_cast<int>(ch - U'a');
  return kNone;
}

std::string AnswerText(int16_t correctChoice) {
  if (correctChoice < 0 || correctChoice >= questions::kChoices) return std::to_string(correctChoice);
  return std::string(1, kChoiceLetters[correctChoice]);
}

bool ParseNumber(std::u32string_view text, long* number) {
  if (text.empty()) return false;
  long n = 0;
  for (char32_t c : text) {
    if (c < U'0' || c > U'9') return false;
    // The cap is applied at each digit, not at the end, so n * 10 stays near ten million million
    // and fits a 64-bit long however many digits follow.
    n = std::min<long>(n * 10 + (c - U'0'), 1000000000000L);
  }
  *number = n;
  return true;
}

// The range test must precede the cast: 65537 would wrap to 1 in 16 bits and be taken for question
// 1. The ranges are set up on each call, so callers need no order of their own.
int CategoryOfNumber(long number) {
  pools::InitCategoryRanges();
  if (number < INT16_MIN || number > INT16_MAX) return 0;
  return pools::CategoryOf(static_cast<int16_t>(number));
}

// --- Questions ---------------------------------------------------------------------------

void Assemble(const Draft& draft, const Options& options, Converter* converter, Faults* faults,
              std::vector<Built>* built) {
  Built b;
  b.where.question = draft.line;
  b.category = draft.category;
  b.number = draft.number;
  QuestionRecord& q = b.record;

  const Wrapped text = Wrap(converter->Convert(draft.text), questions::kTextWidth,
                            questions::kTextLines, "the question text", draft.line, faults);
  if (text.lines.empty()) faults->Add(draft.line, "the question has no text");
  for (size_t i = 0; i < text.lines.size(); ++i) {
    q.TextLines[i].assign(text.lines[i]);
    b.where.text[i] = text.sourceLines[i];
  }

  const int given = static_cast<int>(draft.choices.size());
  if (given > questions::kChoices) {
    // choiceLines must run parallel to choices; index 5 is the sixth choice. Only the first of the
    // surplus choices is reported, and the loop below stores the first five.
    faults->Add(draft.choiceLines[questions::kChoices],
                "a sixth choice; a question has five, A to E");
  } else if (given < questions::kChoices && !options.padChoices) {
    // With padChoices nothing is written for the missing choices; they stay as the record was
    // initialized.
    faults->Add(draft.line, "the question has " + std::to_string(given) +
                                " choices; a question has five (--pad-choices fills in empty ones)");
  }
  for (int i = 0; i < std::min(given, questions::kChoices); ++i) {
    const int line = draft.choiceLines[i];
    const Converted choice = converter->Convert(draft.choices[i]);
    const std::string name = std::string("choice ") + kChoiceLetters[i];
    if (choice.bytes.find(kHardBreak) != std::string::npos) {
      faults->Add(line, name + " holds a line break; a choice is one line");
    } else if (choice.bytes.size() > static_cast<size_t>(questions::kChoiceWidth)) {
      faults->Add(line, name + " has " + std::to_string(choice.bytes.size()) +
                            " characters; at most " + std::to_string(questions::kChoiceWidth) +
                            " fit");
    }
    q.Choices[i].assign(choice.bytes);
    b.where.choices[i] = line;
  }

  // kFaulty matches neither branch, so an answer the format module has already reported draws no
  // second message.
  if (draft.answer == kNone) {
    faults->Add(draft.line, "the question has no right answer");
  } else if (draft.answer >= 0) {
    b.where.answer = draft.answerLine;
    // Compared with the choices given, not with five, so a padded choice cannot be the right one:
    // with three choices given, answer D (3) is refused. Indexes from 26 up have no letter and
    // show as a question mark.
    if (draft.answer >= given) {
      const char letter = draft.answer < 26 ? static_cast<char>('A' + draft.answer) : '?';
      faults->Add(draft.answerLine, std::string("the right answer ") + letter +
                                        " is not one of the " + std::to_string(given) +
                                        " choices given");
    } else if (draft.answer >= questions::kChoices) {
      // The sixth choice is reported already.
    } else {
      q.CorrectChoice = static_cast<int16_t>(draft.answer);
    }
  }

  const Wrapped explanation =
      Wrap(converter->Convert(draft.explanation), questions::kTextWidth,
           questions::kExplanationLines, "the explanation", draft.line, faults);
  for (size_t i = 0; i < explanation.lines.size(); ++i) {
    q.ExplanationLines[i].assign(explanation.lines[i]);
    b.where.explanation[i] = explanation.sourceLines[i];
  }
  built->push_back(b);
}

// Works in two passes over the questions. The first checks given numbers and reserves them; the
// second hands out the missing ones and counts places. Setting a number to kFaulty in the first
// keeps the question out of the second, so it gets no further message and takes no place.
void Finish(std::span<const int16_t> existing, Faults* faults, std::vector<Built>* built) {
  pools::InitCategoryRanges();
  std::set<long> used(existing.begin(), existing.end());
  // Kept apart from used, which also gains the source's own numbers. That separates a clash with
  // the bank from a repeat within the source.
  const std::set<long> inBank(existing.begin(), existing.end());
  int bankCount[pools::kCategories + 1] = {};
  // Numbers in no category are counted in slot 0, which no later check reads.
  for (int16_t n : existing) ++bankCount[CategoryOfNumber(n)];
  std::map<long, int> firstLine;

  // Given numbers first, so that numbering knows every number the source takes.
  for (Built& b : *built) {
    if (b.number < 0) continue;
    const long n = b.number;
    const int ofNumber = CategoryOfNumber(n);
    if (b.category == kNone) {
      if (ofNumber == 0) {
        faults->Add(b.where.question, "question " + std::to_string(n) + " is in no category's range");
        b.number = kFaulty;
        continue;
      }
      // From here the question has the category its number implies. That leaves only questions
      // without a number to meet the "no category" fault in the second pass.
      b.category = ofNumber;
    } else if (b.category > 0 && ofNumber != b.category) {
      faults->Add(b.where.question, "question " + std::to_string(n) + " is not in " +
                                        kCategoryNames[b.category] + "'s range, " +
                                        RangeText(b.category));
      b.number = kFaulty;
      continue;
    }
    // Entered before the bank is checked, so if a number already in the bank stands twice in the
    // source, the second is reported as a repeat. A question whose category is kFaulty gets this
    // far too, and its number is still checked and reserved.
    const auto [first, fresh] = firstLine.emplace(n, b.where.question);
    if (!fresh) {
      faults->Add(b.where.question, "question " + std::to_string(n) +
                                        " is given twice (first on line " +
                                        std::to_string(first->second) + ")");
      b.number = kFaulty;
      continue;
    }
    if (inBank.count(n) != 0) {
      faults->Add(b.where.question, "question " + std::to_string(n) + " is in the bank already");
      b.number = kFaulty;
      continue;
    }
    used.insert(n);
  }

  int count[pools::kCategories + 1] = {};
  for (Built& b : *built) {
    if (b.category == kFaulty || b.number == kFaulty) continue;
    if (b.category == kNone) {
      faults->Add(b.where.question,
                  "the question has no category; name one in the source or with --category");
      continue;
    }
    const int c = b.category;
    const pools::CategoryRange range = pools::CategoryRanges[c];
    if (b.number == kNone) {
      // After the highest number the category holds; past the top, the lowest free one.
      long next = range.first;
      // The entry just before this position is the highest used number up to range.last. It may
      // belong to a lower category, hence the test against range.first. In a range 101-200 with
      // 101, 102 and 150 used, the next is 151; with 200 used as well, the search from the bottom
      // finds 103.
      const auto above = used.upper_bound(range.last);
      if (above != used.begin()) {
        const long highest = *std::prev(above);
        if (highest >= range.first) next = highest + 1;
      }
      if (next > range.last) {
        next = range.first;
        while (next <= range.last && used.count(next) != 0) ++next;
      }
      if (next > range.last) {
        faults->Add(b.where.question,
                    std::string("no number is left in ") + kCategoryNames[c] + "'s range");
        b.number = kFaulty;
        continue;
      }
      b.number = next;
      // Reserved at once, so the next unnumbered question of the category gets a different number.
      used.insert(next);
    }
    // Testing for equality reports the overflow once, at the question that first exceeds the
    // places. With 50 places and 48 questions in the bank, the third new one draws the fault and
    // the fourth adds no other.
    if (bankCount[c] + ++count[c] == pools::kPlaces + 1) {
      std::string message = "more than " + std::to_string(pools::kPlaces) + " questions in " +
                            kCategoryNames[c];
      if (bankCount[c] > 0) message += " (the bank holds " + std::to_string(bankCount[c]) + ")";
      faults->Add(b.where.question, message);
    }
    // The cast loses nothing: a given number got here only if CategoryOfNumber found it a
    // category, which requires 16 bits, and an assigned one lies within its category's range.
    b.record.Number = static_cast<int16_t>(b.number);
  }
}

}  // namespace builder
