// The shared question builder: wrapping at blanks, the typographic mapping and the
// characters without a CP437 form, what a fault may echo, the bounded fault list,
// category names, and numbering.
#include "tools/qbank/builder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tools/qbank/qbank_testing.h"

namespace {

using builder::Built;
using builder::Converted;
using builder::Faults;

// Converted text from ASCII, '|' standing for a hard line break; every byte on line 7.
Converted Text(const std::string& s) {
  Converted c;
  for (const char ch : s) {
    // The zero byte is how Converted marks a hard break, so "ab|cd" becomes five bytes with a zero
    // in the middle. lines runs parallel to bytes, one entry for each byte, and must grow with it.
    c.bytes += ch == '|' ? '\0' : ch;
    c.lines.push_back(7);
  }
  return c;
}

// Columns count code points from 1, not UTF-8 bytes, so a character such as € takes one column in
// the expected messages.
builder::Text Chars(std::u32string_view s, int line = 1) {
  builder::Text t;
  for (size_t i = 0; i < s.size(); ++i) t.push_back(builder::Char{s[i], line, static_cast<int>(i) + 1});
  return t;
}

// In the last case the hard breaks give "one" and "two", and the rest wraps to "three four" and
// "five". That makes 4 lines where 2 fit, and the 10 + 4 characters of the last two are the 14
// reported as over. Lines that do fit are still returned beside the fault, and a word longer than
// the line is cut at its width.
TEST(QbankBuilderTest, WrapsAtTheLastBlankThatFits) {
  // Lines of 10 characters, at most 4 of them (2 in the last case).
  const struct {
    const char* input;
    std::vector<std::string> lines;
    std::vector<std::string> faults;
    int maxLines = 4;
  } kCases[] = {
      {"", {}, {}},
      {"ten chars!", {"ten chars!"}, {}},
      {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}, {}},
      // The blank right after ten characters is where the line breaks.
      {"aaaaaaaaaa bb", {"aaaaaaaaaa", "bb"}, {}},
      // Only the blank at the break goes; the other stays at the end of the line.
      {"aaaa  bbbbbbb", {"aaaa ", "bbbbbbb"}, {}},
      {"ab|cd", {"ab", "cd"}, {}},
      {"ab||cd||", {"ab", "", "cd"}, {}},
      {"  lead", {"  lead"}, {}},
      {"x abcdefghijklmn y",
       {"x", "abcdefghij", "klmn y"},
       {"7: the text holds a word of 14 characters; a line holds 10"}},
      {"one|two|three four five",
       {"one", "two"},
       {"7: the text does not fit: wrapped at blanks it takes 4 lines of 10 characters and 2 "
        "fit (14 characters over)"},
       2},
  };
  for (const auto& c : kCases) {
    Faults faults;
    const builder::Wrapped w = builder::Wrap(Text(c.input), 10, c.maxLines, "the text", 3, &faults);
    EXPECT_EQ(w.lines, c.lines) << c.input;
    faults.Settle();
    EXPECT_EQ(qbanktest::Lines(faults), c.faults) << c.input;
  }
}

TEST(QbankBuilderTest, TypographicCharactersMapOnlyWhenAsked) {
  // The ten mapped characters are four quotes, three dashes (en dash, em dash, minus sign), the
  // ellipsis, the no-break space and the multiplication sign. The ≥ has a CP437 byte of its own,
  // F2, so it converts without being counted.
  const std::u32string text = U"‘a’ “b” c–d—e−f… g\u00A0h 2×3 ≥";
  builder::Converter mapping;
  mapping.mapTypography = true;
  EXPECT_EQ(mapping.Convert(Chars(text)).bytes, "'a' \"b\" c-d-e-f... g h 2x3 \xF2");
  EXPECT_EQ(builder::TypographySummary(mapping.mapped),
            "mapped 10 typographic characters to plain ones: 4 quotes, 3 dashes, 1 ellipsis, "
            "1 fixed space, 1 multiplication sign");

  // With mapping off, a character without a CP437 form becomes '?' and is held in the converter
  // until Flush turns it into a fault. The nine here all differ, so none of them are merged
  // although they share a line.
  builder::Converter plain;
  const Converted kept = plain.Convert(Chars(text));
  EXPECT_EQ(kept.bytes.substr(0, 4), "?a? ");
  EXPECT_EQ(builder::TypographySummary(plain.mapped), "");
  Faults faults;
  plain.Flush(&faults);
  // ‘ ’ “ ” – — − … ×; the no-break space is CP437's 255.
  EXPECT_EQ(faults.Total(), 9);
}

TEST(QbankBuilderTest, OneFaultPerLineAndCharacterWithoutACodePageForm) {
  builder::Converter converter;
  converter.mapTypography = true;
  builder::Text text = Chars(U"€€x€ ✓", 4);
  const builder::Text other = Chars(U"€", 9);
  text.insert(text.end(), other.begin(), other.end());
  EXPECT_EQ(converter.Convert(text).bytes, "??x? ??");
  Faults faults;
  converter.Flush(&faults);
  EXPECT_EQ(qbanktest::Lines(faults),
            (std::vector<std::string>{
                "4: character U+20AC € at column 1 has no CP437 form (and 2 more times on this line)",
                "4: character U+2713 ✓ at column 6 has no CP437 form",
                "9: character U+20AC € at column 1 has no CP437 form"}));

  // A line of two million of them is two messages, whatever its size.
  std::string line = "Question: 1\nText: ";
  // "Text: " takes six columns, so the first € stands in column 7 and the other 1999999 are folded
  // into its message. The length fault comes from a separate check and is listed first.
  for (int i = 0; i < 2000000; ++i) line += "€";
  line += "\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n";
  const builder::Reading r = qbanktest::Read(formats::Format::kNative, line);
  EXPECT_EQ(qbanktest::Lines(r.faults),
            (std::vector<std::string>{
                "2: Text line has 2000000 characters; at most 76 fit",
                "2: character U+20AC € at column 7 has no CP437 form (and 1999999 more times on "
                "this line)"}));
}

TEST(QbankBuilderTest, EchoedTextNeverCarriesControlCharacters) {
  // The bytes C2 9B are the UTF-8 form of the control character U+009B, which is why they come out
  // as the single escape \x9B. Echoed raw, such characters could move the cursor or recolor a
  // terminal.
  EXPECT_EQ(builder::Shown(std::string_view("a\x1b[2Jb\x7f\xc2\x9b\t")), "a\\x1B[2Jb\\x7F\\x9B\\x09");
  // U+202E reverses the reading direction and U+2028 separates lines, so both are escaped although
  // neither is an ASCII control character.
  EXPECT_EQ(builder::Shown(std::u32string_view(U"\u202Eevil\u2028")), "\\u202Eevil\\u2028");
  // A lone E9 byte is not valid UTF-8 and is shown as an escape, while the well-formed Greek
  // letters below pass unchanged.
  EXPECT_EQ(builder::Shown(std::string_view("caf\xe9")), "caf\\xE9");
  EXPECT_EQ(builder::Shown(std::string(50, 'x')), std::string(40, 'x') + "...");
  EXPECT_EQ(builder::Shown(std::string_view("αβ")), "αβ");
}

TEST(QbankBuilderTest, TheFaultListKeepsTheEarliestHundred) {
  Faults faults;
  for (int line = 1000; line > 750; --line) faults.Add(line, "late");
  faults.Add(3, "first");
  faults.Add(3, "second on its line");
  faults.Settle();
  ASSERT_EQ(faults.kept.size(), 100u);
  EXPECT_EQ(faults.dropped, 152);
  EXPECT_EQ(faults.Total(), 252);
  // Faults on the same line keep the order in which they were added.
  EXPECT_EQ(faults.kept[0].message, "first");
  EXPECT_EQ(faults.kept[1].message, "second on its line");
  EXPECT_EQ(faults.kept[2].line, 751);
  EXPECT_EQ(faults.kept[99].line, 848);
}

TEST(QbankBuilderTest, CategoryNamesAndShortForms) {
  const struct {
    std::u32string name;
    int category;
  } kCases[] = {
      {U"Behavioral Science", 1}, {U"behavioural  science", 1}, {U"Behavioral", 1},
      {U"BEHAVIOURAL", 1},        {U"Pharmacology", 2},         {U" pharm ", 2},
      {U"Micro", 3},              {U"microbiology", 3},         {U"Physio", 4},
      {U"Biochem", 5},            {U"Path", 6},                 {U"Pathology", 6},
      {U"Anat", 7},               {U"FMGEMS", 8},               {U"fmgems test", 8},
      {U"Pharma", 0},             {U"Behavior", 0},             {U"", 0},
      {U"Pathologie", 0},
  };
  // Case, blanks at the ends and doubled blanks do not matter, but a name has to match in full:
  // "Pharm" and "Pharmacology" are known while "Pharma" between them gives 0.
  for (const auto& c : kCases) {
    EXPECT_EQ(builder::CategoryNamed(c.name), c.category) << builder::Shown(std::u32string_view(c.name));
  }
}

// A question of the given category and number (kNone for either) on its line.
Built Question(int line, int category, long number) {
  Built b;
  b.where.question = line;
  b.category = category;
  b.number = number;
  return b;
}

std::vector<long> Numbers(const std::vector<Built>& built) {
  std::vector<long> out;
  for (const Built& b : built) out.push_back(b.number);
  return out;
}

TEST(QbankBuilderTest, NumbersFollowTheHighestTheCategoryHolds) {
  using builder::kFaulty;
  using builder::kNone;
  const struct {
    const char* name;
    std::vector<Built> questions;
    std::vector<int16_t> bank;
    std::vector<long> numbers;
    std::vector<std::string> faults;
  } kCases[] = {
      {"from the start of the range",
       {Question(1, 2, kNone), Question(2, 2, kNone), Question(3, 8, kNone)},
       {},
       {501, 502, 7000},
       {}},
      {"after the source's own numbers, wherever they stand",
       {Question(1, 1, kNone), Question(2, 1, 7), Question(3, kNone, 3)},
       {},
       {8, 7, 3},
       {}},
      {"after the bank's",
       {Question(1, 1, kNone), Question(2, 3, kNone)},
       {1, 2, 40, 1002},
       {41, 1003},
       {}},
      {"the lowest free one past the top of the range",
       {Question(1, 1, 500), Question(2, 1, kNone), Question(3, 1, kNone)},
       {1},
       {500, 2, 3},
       {}},
      {"a number already in the bank",
       {Question(4, 1, 2)},
       {2},
       {kFaulty},
       {"4: question 2 is in the bank already"}},
      {"a number given twice",
       {Question(1, kNone, 9), Question(5, kNone, 9)},
       {},
       {9, kFaulty},
       {"5: question 9 is given twice (first on line 1)"}},
      {"a number outside its category",
       {Question(6, 2, 12), Question(7, kNone, 4000)},
       {},
       {kFaulty, kFaulty},
       {"6: question 12 is not in Pharmacology's range, 501-1001",
        "7: question 4000 is in no category's range"}},
      {"no category",
       {Question(8, kNone, kNone)},
       {},
       {kNone},
       {"8: the question has no category; name one in the source or with --category"}},
  };
  for (const auto& c : kCases) {
    // Finish writes the numbers into the questions themselves, so it works on a copy of the
    // constant case.
    std::vector<Built> built = c.questions;
    Faults faults;
    builder::Finish(c.bank, &faults, &built);
    faults.Settle();
    EXPECT_EQ(Numbers(built), c.numbers) << c.name;
    EXPECT_EQ(qbanktest::Lines(faults), c.faults) << c.name;
  }
}

TEST(QbankBuilderTest, ACategoryHoldsFiftyTheBanksIncluded) {
  std::vector<int16_t> bank;
  // The bank holds 1503 to 1547, which leaves room for five more. The sixth new question draws the
  // fault, and the first gets 1548, also written into its record.
  for (int16_t n = 1503; n < 1503 + 45; ++n) bank.push_back(n);
  std::vector<Built> built;
  for (int line = 1; line <= 6; ++line) built.push_back(Question(line, 4, builder::kNone));
  Faults faults;
  builder::Finish(bank, &faults, &built);
  faults.Settle();
  EXPECT_EQ(qbanktest::Lines(faults),
            std::vector<std::string>{"6: more than 50 questions in Physiology (the bank holds 45)"});
  EXPECT_EQ(built[0].record.Number, 1548);
}

}  // namespace
