// The question builder every source format reads through, so that all of them check,
// convert, wrap, number and report alike.
//
// A format module splits its source into questions and hands each one over, either as
// a Draft (the parts as the source wrote them, for the authoring formats) or as a
// finished record (the native format, whose lines are the record's lines). The builder
// then does what every format shares:
//   - the fault and warning lists, bounded and in line order, with echoed source text
//     made safe for a terminal (Shown);
//   - UTF-8 decoding into lines, with the byte order mark dropped (Decode);
//   - code page 437 conversion with the typographic mapping (Converter);
//   - wrapping at blanks into the record's lines (Wrap);
//   - category names and their short forms (CategoryNamed);
//   - the checks of one question's parts (Assemble);
//   - numbers: their ranges, duplicates, clashes with the bank, the next free numbers
//     and the 50 places of a category (Finish).
// Nothing here talks to the record manager.
#ifndef EXAMPREP_TOOLS_QBANK_BUILDER_H_
#define EXAMPREP_TOOLS_QBANK_BUILDER_H_

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/pools.h"
#include "storage/questions.h"

namespace builder {

using questions::QuestionRecord;

// --- Faults and warnings ---------------------------------------------------------------

struct Fault {
  int line;  // 1-based line of the source
  std::string message;
};

// At most this many messages of each kind are kept for a source; the rest are counted.
constexpr int kMaxReported = 100;

// The faults (or the warnings) of one source. Memory stays bounded whatever the source
// holds: only the kMaxReported earliest by line are kept, the others only counted.
struct Faults {
  std::vector<Fault> kept;
  long dropped = 0;

  void Add(int line, std::string message);
  // Sorts by line (keeping the order of one line's messages) and drops all but the
  // earliest kMaxReported. Called before kept is read.
  void Settle();
  long Total() const { return static_cast<long>(kept.size()) + dropped; }
  bool Empty() const { return Total() == 0; }
};

// Source text as it may be echoed in a message: control characters (C0, DEL, C1, the
// line and paragraph separators, the bidirectional controls) as \xNN or \uNNNN, never
// raw, and at most limit characters followed by "...". Bytes that are not UTF-8 show as
// \xNN too.
constexpr size_t kShownLength = 40;
std::string Shown(std::u32string_view text, size_t limit = kShownLength);
std::string Shown(std::string_view utf8, size_t limit = kShownLength);

// Whether a character is shown escaped by Shown.
bool IsControl(char32_t ch);

// --- Decoded source --------------------------------------------------------------------

// A source split into lines (LF or CR LF) and decoded; a byte order mark at the very
// start is dropped, so columns count from the character after it. lines[0] is line 1.
struct Source {
  std::vector<std::u32string> lines;
  std::vector<bool> malformed;  // the line is not UTF-8 (reported once, by Decode)
};

// Decodes; each line that is not well-formed UTF-8 is the fault "the line is not UTF-8
// text", and its malformed bytes read as U+FFFD.
Source Decode(std::string_view bytes, Faults* faults);

// One character of a source, and where it stands (1-based line and column). A hard line
// break inside a text is the character '\n'.
struct Char {
  char32_t ch;
  int line;
  int column;
};
using Text = std::vector<Char>;

// A blank of a source: a space or a tab.
bool IsBlank(char32_t ch);
// s without blanks at either end.
std::u32string_view TrimBlanks(std::u32string_view s);

// Characters [from, to) of a source line as a Text.
Text Slice(const Source& source, int line, size_t from, size_t to);
std::u32string Plain(const Text& text);
// The text without blanks (and tabs) at either end.
Text Trimmed(const Text& text);

// --- Conversion to code page 437 -------------------------------------------------------

// What the typographic mapping replaced, by kind.
struct Typography {
  long quotes = 0;      // ‘ ’ ‚ ‛ ′ to ', “ ” „ ‟ ″ to "
  long dashes = 0;      // ‐ ‑ ‒ – — ― − to -
  long ellipses = 0;    // … to ...
  long spaces = 0;      // no-break, narrow and other fixed-width spaces to a blank
  long times = 0;       // × to x
  long Total() const { return quotes + dashes + ellipses + spaces + times; }
};

// The one-line summary of a mapping: "mapped 5 typographic characters to plain ones:
// 3 quotes, 1 dash, 1 ellipsis"; empty when nothing was mapped.
std::string TypographySummary(const Typography& mapped);

// A text in code page 437 and the source line of each byte.
struct Converted {
  std::string bytes;
  std::vector<int> lines;
};

// Converts texts of one source. A character without a CP437 form becomes '?' and is a
// fault, reported by Flush as one message per line and character: where it first
// stands, and how many more times the line holds it.
struct Converter {
  const Source* source = nullptr;
  bool mapTypography = false;
  Typography mapped;

  Converted Convert(const Text& text);
  void Flush(Faults* faults);

 private:
  struct Unmapped {
    int column;
    long count;
  };
  std::map<std::pair<int, char32_t>, Unmapped> unmapped_;
  std::unordered_map<char32_t, int> codes_;  // cp437::FromUnicode searches the code page
};

// --- Wrapping --------------------------------------------------------------------------

// A text cut into a record's lines, and the source line each stored line begins on.
struct Wrapped {
  std::vector<std::string> lines;
  std::vector<int> sourceLines;
};

// Cuts text at its hard line breaks, then cuts each piece longer than width at the last
// blank that leaves at most width characters before it (that one blank is dropped; any
// other blank stays). A word longer than width, or more than maxLines lines, is a fault
// (what names the text: "the question text"); the lines are stored anyway, as many as
// fit, so that later checks still run.
Wrapped Wrap(const Converted& text, int width, int maxLines, const std::string& what,
             int fieldLine, Faults* faults);

// --- Categories ------------------------------------------------------------------------

// qbank's names of the categories 1 to 8 ("FMGEMS Test" in full, unlike the exam forms).
extern const char* const kCategoryNames[pools::kCategories + 1];

// The category a name means, case-insensitively, with blanks at the ends ignored: the
// full names and the short forms (Behavioral, Behavioural [Science], Pharm, Micro,
// Physio, Biochem, Path, Anat, FMGEMS); 0 when none.
int CategoryNamed(std::u32string_view name);

// What is said of a name that means no category, shown as Shown echoes it: "unknown
// category "NAME"; the categories are Behavioral Science, ..., or their short forms".
std::string UnknownCategory(const std::string& shown);

// The category of any number, 0 when it belongs to none.
int CategoryOfNumber(long number);

// --- Questions -------------------------------------------------------------------------

// A part that was given but is faulty: reported already, so no more is said of it.
constexpr int kFaulty = -2;
// A part that was not given.
constexpr int kNone = -1;

// One question as an authoring format wrote it.
struct Draft {
  int line = 0;                    // where it starts; faults about the whole go here
  int category = kNone;            // 1 to 8, kNone, or kFaulty
  long number = kNone;             // kNone: numbered by Finish
  Text text;                       // the question, '\n' for hard line breaks
  std::vector<Text> choices;       // in stored order, as many as given
  std::vector<int> choiceLines;
  int answer = kNone;              // index into choices, kNone or kFaulty
  int answerLine = 0;
  Text explanation;
};

// The source lines of a built question's parts, 0 where the part is empty or absent.
struct Where {
  int question = 0;
  int text[questions::kTextLines] = {};
  int choices[questions::kChoices] = {};
  int answer = 0;
  int explanation[questions::kExplanationLines] = {};
};

// A question as stored, with where it came from. Until Finish, number is the number the
// source gave (kNone or kFaulty otherwise) and category the one it gave or kNone.
struct Built {
  QuestionRecord record{};
  Where where;
  int category = kNone;
  long number = kNone;
};

struct Options {
  bool padChoices = false;  // fewer than five choices are filled with empty ones
  int category = 0;         // the category of questions that give none; 0: none
  bool skipOther = false;   // questions that are not multiple-choice are left out
};

// One source as a format module reads it: the decoded lines, the options, what was
// found so far.
struct Reading {
  Source source;
  Options options;
  Converter converter;
  Faults faults;
  Faults warnings;
  std::vector<Built> built;
  long skipped = 0;  // questions left out with skipOther
};

// How many of a stored text's lines a source writes: up to the last one that holds
// something (0 when none does).
template <int Width>
int LinesUsed(const CountedText<Width>* lines, int count) {
  while (count > 0 && lines[count - 1].text().empty()) --count;
  return count;
}

// The choice a letter names, A to Z in either case (0 for A); kNone for any other
// character.
int ChoiceOfLetter(char32_t ch);

// The right choice as a source writes it: its letter, A to E, or, for a stored choice
// beyond them, its number, which import refuses.
std::string AnswerText(int16_t correctChoice);

// The digits of a number as a number; false when text is not one or more digits 0 to 9.
// Very long numbers saturate far beyond any category.
bool ParseNumber(std::u32string_view text, long* number);

// Checks and stores one drafted question: the text wrapped into 6 lines and the
// explanation into 7, five choices of at most 75 characters each (padded with empty
// ones only with padChoices), a right answer among them. Appends the question to built
// whatever its faults, so that numbering still checks it.
void Assemble(const Draft& draft, const Options& options, Converter* converter, Faults* faults,
              std::vector<Built>* built);

// Settles the numbers of every built question, in source order: a given number must lie
// in its category's range (or in some category's, when the source gives none), stand
// once in the source and not be in the bank already (existing: the numbers of the bank
// that is added to); a question without one gets the next number after the highest its
// category holds (or, at the top of the range, the lowest free one). A category holds
// at most pools::kPlaces questions, the bank's included. Sets each record's Number.
void Finish(std::span<const int16_t> existing, Faults* faults, std::vector<Built>* built);

}  // namespace builder

#endif  // EXAMPREP_TOOLS_QBANK_BUILDER_H_
