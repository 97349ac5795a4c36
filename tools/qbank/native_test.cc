// The native format's reader and writer without a server: one table row per kind of
// fault, what a valid source builds byte by byte, the limits that are still valid,
// formatting and parsing back, and the records that cannot come back the same.
#include "tools/qbank/native.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tools/qbank/listing.h"
#include "tools/qbank/qbank_testing.h"

namespace {

using questions::QuestionRecord;

// A valid question of nine lines: Question, Text, A to E, Answer, Explain.
std::vector<std::string> ValidLines(int number) {
  return {"Question: " + std::to_string(number), "Text: What is it?", "A: one", "B: two",
          "C: three", "D: four", "E: five", "Answer: B", "Explain: Because."};
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string Valid(int number) { return Join(ValidLines(number)); }

// Valid question 1 with its line `line` (1 to 9) replaced by text.
std::string Changed(int line, const std::string& text) {
  std::vector<std::string> lines = ValidLines(1);
  lines[line - 1] = text;
  return Join(lines);
}

// Takes a string rather than a char because a character such as α is two bytes in UTF-8.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// count questions numbered from first, ten lines each (the last one blank).
std::string Many(int first, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += Valid(first + i) + "\n";
  return out;
}

// The faults come from the whole reading, not from native::Parse alone: the duplicate numbers and
// category ranges expected below are not checked by Parse.
std::vector<std::string> FaultLines(const std::string& text) {
  return qbanktest::Lines(qbanktest::Read(formats::Format::kNative, text).faults);
}

std::vector<QuestionRecord> ParseValid(const std::string& text) {
  const builder::Reading r = qbanktest::Read(formats::Format::kNative, text);
  // On success the message is not evaluated, so front() is only called when there is at least one
  // fault to show.
  EXPECT_TRUE(r.faults.Empty()) << qbanktest::Lines(r.faults).front();
  return qbanktest::Records(r);
}

using qbanktest::SameBytes;

TEST(QbankSourceTest, EachFaultIsReportedOnItsLine) {
  const struct {
    const char* name;
    std::string input;
    const char* expected;
  } kCases[] = {
      {"duplicate number", Valid(12) + Valid(12), "10: question 12 is given twice (first on line 1)"},
      {"number in no category", Valid(4000), "1: question 4000 is in no category's range"},
      {"number between two categories", Valid(6999), "1: question 6999 is in no category's range"},
      {"not a number", Changed(1, "Question: 12a"), "1: \"12a\" is not a question number"},
      {"51 questions in one category", Many(1, 51),
       "501: more than 50 questions in Behavioral Science"},
      {"text line of 77 characters",
       Changed(2, "Text: " + Repeat("α", 77)),
       "2: Text line has 77 characters; at most 76 fit"},
      {"choice of 76 characters",
       Changed(3, "A: " + Repeat("µ", 76)),
       "3: choice A has 76 characters; at most 75 fit"},
      {"explanation line of 77 characters",
       Valid(1) + "Explain: " + Repeat("x", 77) + "\n",
       "10: Explain line has 77 characters; at most 76 fit"},
      {"en dash", Changed(2, "Text: an en–dash"),
       "2: character U+2013 – at column 12 has no CP437 form"},
      {"tab", Changed(3, "A: one\ttwo"),
       "3: character U+0009 at column 7 has no CP437 form"},
      {"missing choice", "Question: 1\nText: x\nA: a\nB: b\nC: c\nE: e\nAnswer: A\n",
       "1: this question has no choice D"},
      {"sixth choice", "Question: 1\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nF: f\nAnswer: A\n",
       "8: a sixth choice \"F:\"; a question has five, A to E"},
      {"choice given twice", "Question: 1\nText: x\nA: a\nB: b\nC: c\nC: c\nD: d\nE: e\nAnswer: A\n",
       "6: choice C given twice"},
      {"choices out of order", "Question: 1\nText: x\nB: b\nA: a\nC: c\nD: d\nE: e\nAnswer: A\n",
       "4: choice A out of order; choices come A, B, C, D, E"},
      {"missing answer", "Question: 1\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nExplain: y\n",
       "1: this question has no Answer: line"},
      {"answer letter F", "Question: 1\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: F\n",
       "8: Answer: must be one letter, A to E, not \"F\""},
      {"answer in lower case", "Question: 1\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: b\n",
       "8: Answer: must be one letter, A to E, not \"b\""},
      {"empty answer", "Question: 1\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer:\n",
       "8: Answer: needs a letter, A to E"},
      {"second answer", Changed(9, "Answer: C"), "9: a second Answer: line"},
      {"seven text lines",
       "Question: 1\n" + Repeat("Text: x\n", 7) + "A: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n",
       "8: more than 6 Text lines"},
      {"eight explanation lines", Valid(1) + Repeat("Explain: more\n", 7), "16: more than 7 Explain lines"},
      {"missing text", "Question: 1\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n",
       "1: this question has no Text: line"},
      {"text after the choices",
       "Question: 1\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nText: late\nAnswer: A\n",
       "8: Text: out of place; a question goes Question, Text, A to E, Answer, Explain"},
      {"answer after the explanation",
       "Question: 1\nText: x\nA: a\nB: b\nC: c\nD: d\nE: e\nExplain: y\nAnswer: A\n",
       "9: Answer: out of place; a question goes Question, Text, A to E, Answer, Explain"},
      {"keyword before any question", "Text: x\n" + Valid(1), "1: Text: before any Question: line"},
      {"unknown keyword", Valid(1) + "Hint: look closer\n", "10: unknown keyword \"Hint\""},
      {"keyword in lower case", "question: 1\n", "1: unknown keyword \"question\""},
      {"no blank after the colon", Changed(8, "Answer:B"),
       "8: a blank must follow \"Answer:\""},
      {"line without a keyword", Valid(1) + "and the rest of the explanation\n",
       "10: not a \"Keyword: value\" line, a comment or an empty line"},
      {"Latin-1 text", Changed(2, "Text: caf\xE9"),
       "2: the line is not UTF-8 text"},
      {"overlong UTF-8", Changed(2, "Text: \xC0\xAF"),
       "2: the line is not UTF-8 text"},
  };
  // The whole list is compared, so a row also fails when its one slip causes further faults.
  // "Answer:B", for instance, must give the missing blank and nothing about a missing answer,
  // which shows that the value is still read.
  for (const auto& c : kCases) {
    EXPECT_EQ(FaultLines(c.input), std::vector<std::string>{c.expected}) << c.name << "\n" << c.input;
  }
}

TEST(QbankSourceTest, EveryFaultOfTheFileComesInLineOrder) {
  const std::string text = Valid(1) + "\n" +
                           "Question: 2\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: G\n\n" +  // 11-18
                           Valid(1) + "\n" +                                                 // 20
                           "Question: 3\nText: “x”\nA: a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n";
  EXPECT_EQ(FaultLines(text), (std::vector<std::string>{
                                  "11: this question has no Text: line",
                                  "17: Answer: must be one letter, A to E, not \"G\"",
                                  "19: question 1 is given twice (first on line 1)",
                                  "30: character U+201C “ at column 7 has no CP437 form",
                                  "30: character U+201D ” at column 9 has no CP437 form",
                              }));
}

// Reads one source with a byte order mark, CRLF and LF line ends, a comment and a blank line
// inside a question, empty values and no final newline, then compares each record with one filled
// in by hand.
TEST(QbankSourceTest, AValidSourceBuildsTheRecordsByteForByte) {
  const std::string text =
      "\xEF\xBB\xBF# A bank with every liberty the format allows\r\n"
      "\r\n"
      "Question:  7000 \r\n"
      "Text: β-blockers at 37 °C\r\n"
      "# a comment inside a question is skipped\r\n"
      "   \r\n"
      "Text:\r\n"
      "Text:   kept blanks  \r\n"
      "A: ☺ ±≥≤·½ α\r\n"
      "B:\r\n"
      "C: c\r\n"
      "D: d\r\n"
      "E: e\r\n"
      "Answer:  D \r\n"
      "Question: 3\n"
      "Text: no explanation, no final newline\n"
      "A: a\nB: b\nC: c\nD: d\nE: e\n"
      "Answer: A";
  const std::vector<QuestionRecord> records = ParseValid(text);
  ASSERT_EQ(records.size(), 2u);

  QuestionRecord first;
  // Clears the whole struct, padding included, so that parts not assigned below are zero, as in a
  // record that Parse builds from zero bytes. TextLines[1] and Choices[1], given as empty lines,
  // stay that way.
  std::memset(&first, 0, sizeof first);
  first.Number = 7000;
  // The literal is split because a hex escape takes every hex digit that follows, and the C would
  // otherwise become part of \xF8.
  first.TextLines[0].assign("\xE1-blockers at 37 \xF8" "C");
  // Index 2, because the bare Text: line takes index 1 while the comment and the blank line take
  // none. Three blanks follow the colon; the first separates, and two remain in the text.
  first.TextLines[2].assign("  kept blanks  ");
  first.Choices[0].assign("\x01 \xF1\xF2\xF3\xFA\xAB \xE0");
  first.Choices[2].assign("c");
  first.Choices[3].assign("d");
  first.Choices[4].assign("e");
  first.CorrectChoice = 3;
  EXPECT_TRUE(SameBytes(records[0], first));
  EXPECT_EQ(records[0].TextLines[2].text(), "  kept blanks  ");

  QuestionRecord second;
  std::memset(&second, 0, sizeof second);
  second.Number = 3;
  second.TextLines[0].assign("no explanation, no final newline");
  for (int i = 0; i < 5; ++i) second.Choices[i].assign(std::string(1, char('a' + i)));
  second.CorrectChoice = 0;
  EXPECT_TRUE(SameBytes(records[1], second));
}

TEST(QbankSourceTest, TheLimitsThemselvesAreValid) {
  // Every text and explanation line is as long as allowed, and all six and seven of them are used.
  // ß is two bytes in UTF-8 but one character, so 76 of them still fit.
  const std::string full = "Question: 500\n" + Repeat("Text: " + Repeat("ß", 76) + "\n", 6) +
                           Repeat("A: " + Repeat("x", 75) + "\n", 1) +
                           "B: b\nC: c\nD: d\nE: e\nAnswer: E\n" +
                           Repeat("Explain: " + Repeat("y", 76) + "\n", 7);
  // 49 more in Behavioral Science make 50; 50 in FMGEMS Test at its ends.
  const std::string text = full + "\n" + Many(1, 49) + Many(7000, 25) + Many(7476, 25);
  const std::vector<QuestionRecord> records = ParseValid(text);
  ASSERT_EQ(records.size(), 100u);
  EXPECT_EQ(records[0].TextLines[5].length, 76);
  EXPECT_EQ(records[0].ExplanationLines[6].length, 76);
  // The last run starts at 7476 and has 25 questions, so it ends at 7500, a number that is still
  // in range.
  EXPECT_EQ(records.back().Number, 7500);
}

// Lines after the last non-empty one disappear in formatting: the third Text and the fourth
// Explain of question 1503. Empty lines before it stay, since dropping them would move the text to
// another index. Question 2 has no text but keeps one Text: line, without which parsing would
// report a fault.
TEST(QbankSourceTest, FormatWritesWhatParseReadsBackTheSame) {
  const std::string text =
      "Question: 1503\n"
      "Text:\n"
      "Text: the second line, after an empty first\n"
      "Text:\n"
      "A:  leading\nB: trailing \nC: ☺♪◙\nD: d\nE: e\n"
      "Answer: C\n"
      "Explain: one\n"
      "Explain:\n"
      "Explain: three\n"
      "Explain:\n"
      "\n"
      "Question: 2\n"
      "Text:\n"
      "A:\nB:\nC:\nD:\nE:\n"
      "Answer: E\n";
  const std::vector<QuestionRecord> records = ParseValid(text);
  const std::string formatted = native::Format(records);
  EXPECT_EQ(formatted,
            "Question: 1503\n"
            "Text:\n"
            "Text: the second line, after an empty first\n"
            "A:  leading\nB: trailing \nC: ☺♪◙\nD: d\nE: e\n"
            "Answer: C\n"
            "Explain: one\n"
            "Explain:\n"
            "Explain: three\n"
            "\n"
            "Question: 2\n"
            "Text:\n"
            "A:\nB:\nC:\nD:\nE:\n"
            "Answer: E\n");
  // The dropped lines make no difference to the record, because a line not given and an empty one
  // both leave zero bytes.
  const std::vector<QuestionRecord> again = ParseValid(formatted);
  ASSERT_EQ(again.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(SameBytes(again[i], records[i])) << i;
  EXPECT_TRUE(listing::InexactQuestions(records).empty());
}

TEST(QbankSourceTest, RecordsThatWouldNotComeBackTheSameAreNamed) {
  const QuestionRecord clean = ParseValid(Valid(12))[0];
  const struct {
    const char* name;
    // A lambda without captures converts to this plain function pointer. Each one breaks a single
    // rule: 5 is one past E (4), ExplanationLines[6] is empty, so its chars[3] lies past the
    // length, and chars[2] falls inside "What is it?".
    void (*damage)(QuestionRecord&);
    const char* expected;
  } kCases[] = {
      {"number in no category", [](QuestionRecord& q) { q.Number = 4000; },
       "question 4000: its number is in no category's range"},
      {"right choice beyond E", [](QuestionRecord& q) { q.CorrectChoice = 5; },
       "question 12: its right choice 5 is not one of A to E"},
      {"length beyond the field", [](QuestionRecord& q) { q.Choices[1].length = 80; },
       "question 12: a text is longer than its field"},
      {"bytes past the length", [](QuestionRecord& q) { q.ExplanationLines[6].chars[3] = 'x'; },
       "question 12: bytes past the end of a text are not zero"},
      {"zero byte inside a text", [](QuestionRecord& q) { q.TextLines[0].chars[2] = 0; },
       "question 12: a text holds a zero byte, which reads back as a blank"},
  };
  for (const auto& c : kCases) {
    QuestionRecord q = clean;
    c.damage(q);
    const QuestionRecord one[] = {q};
    EXPECT_EQ(listing::InexactQuestions(one), std::vector<std::string>{c.expected}) << c.name;
  }

  // The 51 copies get the distinct numbers 501 to 551, so it is the count that is at fault and not
  // a repeated number.
  std::vector<QuestionRecord> crowded(51, clean);
  for (int i = 0; i < 51; ++i) crowded[i].Number = static_cast<int16_t>(501 + i);
  EXPECT_EQ(listing::InexactQuestions(crowded),
            std::vector<std::string>{"Pharmacology holds 51 questions; at most 50 can be imported"});
}

}  // namespace
