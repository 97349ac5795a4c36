// The authoring formats without a server: a table of sources per format with the quirks
// and faults that matter, what detection takes a source for, and writing records then
// reading them back.
#include "tools/qbank/formats.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tools/qbank/native.h"
#include "tools/qbank/qbank_testing.h"

namespace {

using formats::Format;
using questions::QuestionRecord;

// A question in one line: "NUMBER: text/lines | choice,*right,... | explanation/lines".
std::string Digest(const QuestionRecord& q) {
  // Trailing empty lines are dropped but inner ones stay, so the lines "one", "", "two" come out
  // as one//two. The generic field parameter lets one lambda serve both the text lines and the
  // explanation lines.
  const auto lines = [](const auto* field, int count) {
    int n = count;
    while (n > 0 && field[n - 1].text().empty()) --n;
    std::string out;
    for (int i = 0; i < n; ++i) out += (i == 0 ? "" : "/") + cp437::ToUtf8(field[i].text());
    // The records hold CP437, so each line is turned back to UTF-8 before it is compared with the
    // literals below. A β in a source therefore shows as ß, because CP437 has a single character
    // for the two.
    return out;
  };
  std::string out = std::to_string(q.Number) + ": " + lines(q.TextLines, questions::kTextLines) + " | ";
  // All the choices are printed, empty ones included. Four choices padded to five end in a bare
  // comma, as in a,b,c,*d, and an empty right choice shows as a star with nothing after it.
  for (int i = 0; i < questions::kChoices; ++i) {
    out += std::string(i == 0 ? "" : ",") + (i == q.CorrectChoice ? "*" : "") +
           cp437::ToUtf8(q.Choices[i].text());
  }
  return out + " | " + lines(q.ExplanationLines, questions::kExplanationLines);
}

// The order of r.built is kept, so comparing the result with an expected vector checks the
// sequence of the questions as well as what each one holds.
std::vector<std::string> Digests(const builder::Reading& r) {
  std::vector<std::string> out;
  for (const builder::Built& b : r.built) out.push_back(Digest(b.record));
  return out;
}

// The category keeps its default here. A case whose source names no category has to set one on the
// returned options, or the question is reported for having none.
builder::Options Pad() {
  builder::Options o;
  o.padChoices = true;
  return o;
}

// The category also decides where numbering begins for questions without a number of their own.
// With an empty bank the cases below expect 1 for category 1, 501 for 2, 1002 for 3, 2505 for 6,
// 3006 for 7 and 7000 for 8.
builder::Options InCategory(int category, bool skipOther = false) {
  builder::Options o;
  o.category = category;
  o.skipOther = skipOther;
  return o;
}

const std::string kLong = [] {
  std::string s;
  for (int i = 0; i < 60; ++i) s += "word" + std::to_string(i % 10) + " ";
  return s + "end";
}();

// One row of the table. The last two members have defaults, so a case that expects no faults and
// starts from an empty bank can end after its questions.
struct Case {
  const char* name;
  Format format;
  std::string input;
  builder::Options options;
  // The questions read when there is no fault; otherwise the faults.
  std::vector<std::string> questions;
  // Each entry is the source line, a colon and the message. The whole list is compared, so an
  // additional fault or another order fails the case too.
  std::vector<std::string> faults = {};
  // Numbers taken before the import begins. With {4, 5} here, a source question numbered 5 is a
  // fault while one numbered 6 is not.
  std::vector<int16_t> bank = {};
};

// Each case goes through the same reading path and differs only in format, options and bank. A new
// quirk or fault of a format needs just a new row, and the name in the row is what a failure
// prints.
TEST(QbankFormatsTest, EachFormatReadsItsQuirksAndReportsItsFaults) {
  // Line numbers in the expected faults count from 1 and include blank lines and comments. Columns
  // count characters, not bytes: in "E. 5 €" the euro sign is at column 6. A fault of a single
  // line carries that line, while a fault of the whole question, such as a missing ANSWER:,
  // carries the line where the question starts. That is why S? is reported at 17 and its stray
  // line at 20.
  const Case kCases[] = {
      // --- Aiken -------------------------------------------------------------------
      {"aiken with a byte order mark and CR LF", Format::kAiken,
       "\xEF\xBB\xBFWhat is it?\r\nA. one\r\nB) two\r\nC. three\r\nD. four\r\nE. five\r\n"
       "ANSWER: B\r\n",
       InCategory(2),
       {"501: What is it? | one,*two,three,four,five | "}},
      {"aiken: questions in turn, a text of two lines, no blank line between", Format::kAiken,
       "First\nline.\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: E\nSecond?\nA) a\nB) b\nC) c\n"
       "D) d\nE)\nANSWER: a\n",
       InCategory(8),
       {"7000: First line. | a,b,c,d,*e | ", "7001: Second? | *a,b,c,d, | "}},
      {"aiken: four choices", Format::kAiken, "Q?\nA. a\nB. b\nC. c\nD. d\nANSWER: D\n",
       InCategory(1),
       {},
       {"1: the question has 4 choices; a question has five (--pad-choices fills in empty ones)"}},
      {"aiken: four choices padded", Format::kAiken, "Q?\nA. a\nB. b\nC. c\nD. d\nANSWER: D\n",
       [] {
         // Built in place because neither helper sets both padding and a category. Without the
         // category the case would report that fault instead of showing the empty fifth choice.
         builder::Options o = Pad();
         o.category = 1;
         return o;
       }(),
       {"1: Q? | a,b,c,*d, | "}},
      {"aiken: faults of the answer and the order", Format::kAiken,
       "Q?\nA. a\nC. c\nB. b\nD. d\nE. e\nANSWER: F\n\nR?\nA. a\nB. b\nC. c\nD. d\nE. e\nF. f\n"
       "ANSWER: AB\nS?\nA. a\nB. b\nwhat is this\n",
       InCategory(1),
       {},
       {"3: choice C out of order; choices come A, B, C, D, E",
        "4: choice B out of order; choices come A, B, C, D, E",
        "7: the right answer F is not one of the 5 choices given",
        "15: a sixth choice; a question has five, A to E",
        "16: ANSWER: must be one letter, A to E, not \"AB\"",
        "17: this question has no ANSWER: line",
        "17: the question has 2 choices; a question has five (--pad-choices fills in empty ones)",
        "20: neither a choice (\"A. text\") nor the ANSWER: line of the question"}},
      {"aiken without a category", Format::kAiken, "Q?\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: A\n",
       {},
       {},
       {"1: the question has no category; name one in the source or with --category"}},
      {"aiken: typographic characters mapped, other ones refused", Format::kAiken,
       "It’s “so” — isn’t it…?\nA. 2×2\nB. b\nC. c\nD. d\nE. 5 €\nANSWER: A\n",
       InCategory(3),
       {},
       {"6: character U+20AC € at column 6 has no CP437 form"}},
      {"aiken: too long after wrapping", Format::kAiken,
       kLong + " " + kLong + "\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: A\n",
       InCategory(1),
       {},
       {"1: the question text does not fit: wrapped at blanks it takes 10 lines of 76 characters "
        "and 6 fit (288 characters over)"}},

      // --- GIFT --------------------------------------------------------------------
      {"gift: categories, titles, feedback, comments, a question over several lines",
       Format::kGift,
       "// a bank for the tests\n"
       "$CATEGORY: $course$/top/Pharm\n"
       "\n"
       "::512::A man takes a β1-selective\n"
       "   blocker. Which one? {\n"
       "  // the key first\n"
       "  =Atenolol#Yes.\n"
       "  ~Propranolol#It blocks β2 too.\n"
       "  ~Prazosin ~Clonidine\n"
       "  ~Isoproterenol\n"
       "  ####Atenolol is β1-selective.\n"
       "}\n"
       "\n"
       "::Second:: What is it? {~a =b ~c ~d ~e}\n",
       {},
       {"512: A man takes a ß1-selective blocker. Which one? | *Atenolol,Propranolol,Prazosin,"
        "Clonidine,Isoproterenol | Atenolol is ß1-selective. Yes. It blocks ß2 too.",
        "513: What is it? | a,*b,c,d,e | "}},
      {"gift: escapes and line breaks", Format::kGift,
       "$CATEGORY: Micro\n\n"
       "::1002::Ratio 1\\:2\\n\nis it \\{x\\}? \\\\ {\n"
       "=a \\= b\n~c \\~ d\n~e \\# f\n~g\n~h\n"
       "####one\\n\n\\ntwo\n}\n",
       {},
       {"1002: Ratio 1:2/is it {x}? \\ | *a = b,c ~ d,e # f,g,h | one//two"}},
      {"gift: missing word, weights, markup", Format::kGift,
       "$CATEGORY: Anatomy\n\n[markdown]The {~%0%radius =ulna ~tibia ~femur ~%100%humerus#!} is "
       "a bone.\n\n[html]Pick {~%100%x ~y ~z ~w ~v}\n",
       {},
       {},
       {"3: a question with more than one right answer, not multiple-choice with one right "
        "answer; --skip-other leaves such questions out"}},
      {"gift: every other kind is a fault", Format::kGift,
       "$CATEGORY: Path\n\nTF {T}\n\nTF2 {FALSE#no}\n\nShort {=a =b}\n\nNumeric {#3.5:0.1}\n\n"
       "Essay {}\n\nMatch {=a -> 1 =b -> 2}\n\nJust a description.\n",
       {},
       {},
       {"3: a true/false question, not multiple-choice with one right answer; --skip-other "
        "leaves such questions out",
        "5: a true/false question, not multiple-choice with one right answer; --skip-other "
        "leaves such questions out",
        "7: a short-answer question, not multiple-choice with one right answer; --skip-other "
        "leaves such questions out",
        "9: a numeric question, not multiple-choice with one right answer; --skip-other leaves "
        "such questions out",
        "11: an essay question, not multiple-choice with one right answer; --skip-other leaves "
        "such questions out",
        "13: a matching question, not multiple-choice with one right answer; --skip-other "
        "leaves such questions out",
        "15: a description without answers in braces, not multiple-choice with one right "
        "answer; --skip-other leaves such questions out"}},
      {"gift: the other kinds left out with --skip-other", Format::kGift,
       "TF {T}\n\nShort {=a}\n\nKept {~a ~b =c ~d ~e}\n", InCategory(7, true),
       {"3006: Kept | a,b,*c,d,e | "}},
      {"gift: faults of categories, braces and answers", Format::kGift,
       "$CATEGORY: Dentistry\n\nQ {~a =b ~c ~d ~e}\n\n$CATEGORY: Anat\n\n::3006:: Q {~a ~b}\n\n"
       "::3007:: Open { ~a =b\n\n::12:: Q {~a =b ~c ~d ~e}\n\nBad {stray ~a =b}\n",
       {},
       {},
       {"1: unknown category \"Dentistry\"; the categories are Behavioral Science, Pharmacology, "
        "Microbiology, Physiology, Biochemistry, Pathology, Anatomy, FMGEMS Test, or their short "
        "forms",
        "7: the question has 2 choices; a question has five (--pad-choices fills in empty ones)",
        "7: the question has no right answer",
        "9: a { without its }",
        "11: question 12 is not in Anatomy's range, 3006-3506",
        "13: text inside the braces before the first = or ~"}},
      {"gift: a number already in the bank, when adding to it", Format::kGift,
       "::5:: Q {~a =b ~c ~d ~e}\n\n::6:: R {~a =b ~c ~d ~e}\n", InCategory(1),
       {},
       {"1: question 5 is in the bank already"},
       {4, 5}},

      // --- CSV and TSV -------------------------------------------------------------
      {"csv: another column order, quoted commas, quotes and line breaks", Format::kCsv,
       "\xEF\xBB\xBF" "Answer,A,B,C,D,E,Question,Category,Explanation,Number\r\n"
       "C,\"1, 2\",\"say \"\"hi\"\"\",c,d,e,\"First line\r\nsecond line\",Physio,,\r\n"
       "b,a,b,c,d,e,Plain,biochem,\"Why:\n\nbecause\",2010\r\n",
       {},
       {"1503: First line/second line | 1, 2,say \"hi\",*c,d,e | ",
        "2010: Plain | a,*b,c,d,e | Why://because"}},
      {"csv: a long cell wrapped, the answer as a choice's text, an unknown column", Format::kCsv,
       "question,a,b,c,d,e,answer,tags\n\"" + kLong.substr(0, 100) + "\",xx,yy,zz,ww,vv, zz ,misc\n",
       InCategory(6),
       {"2505: word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word0 word1/"
        "word2 word3 word4 word5 word | xx,yy,*zz,ww,vv | "}},
      {"csv: faults of rows", Format::kCsv,
       "category,question,a,b,c,d,e,answer\n"
       "Pharm,Q,a,b,c,d,e,A\n"
       "Dentistry,Q,a,b,c,d,e,A\n"
       "Pharm,Q,a,b,c,d,e\n"
       "Pharm,Q,a,b,c,d,e,maybe\n"
       "Pharm,Q,a,b,c,d," + std::string(76, 'x') + ",E\n"
       "Pharm,\"open,a,b,c,d,e,A\n",
       {},
       {},
       {"3: unknown category \"Dentistry\"; the categories are Behavioral Science, Pharmacology, "
        "Microbiology, Physiology, Biochemistry, Pathology, Anatomy, FMGEMS Test, or their short "
        "forms",
        "4: a row of 7 cells under a header of 8",
        "5: answer \"maybe\" is neither a letter A to E nor the text of a choice",
        "6: choice E has 76 characters; at most 75 fit",
        "7: a quoted cell is not closed"}},
      {"csv: faults of the header", Format::kCsv,
       "number,question,a,b,d,e,a\n1,Q,a,b,d,e,a\n",
       {},
       {},
       {"1: column \"a\" is named twice",
        "1: the header names no \"answer\" column",
        "1: column \"d\" without \"c\"; the choices are the columns a to e in turn",
        "1: the header names no \"category\" column; add one or give --category"}},
      {"csv: a number given twice, one numbered after the highest", Format::kCsv,
       "number,category,question,a,b,c,d,e,answer\n7,Behavioral,Q,a,b,c,d,e,A\n"
       ",Behavioral,R,a,b,c,d,e,A\n7,Behavioral,S,a,b,c,d,e,A\n",
       {},
       {},
       {"4: question 7 is given twice (first on line 2)"}},
      {"tsv with quotes", Format::kTsv,
       "category\tquestion\ta\tb\tc\td\te\tanswer\nFMGEMS\t\"two\nlines\"\t\"x, \"\"y\"\"\"\tb\tc\td\te\tA\n",
       {},
       {"7000: two/lines | *x, \"y\",b,c,d,e | "}},
  };
  // The faults are checked first and for every case, so a source expected to be good fails here
  // with its messages rather than with just a differing digest.
  for (const Case& c : kCases) {
    const builder::Reading r = qbanktest::Read(c.format, c.input, c.options, c.bank);
    EXPECT_EQ(qbanktest::Lines(r.faults), c.faults) << c.name;
    // A case that expects faults leaves its questions empty, and what was built beside the faults
    // is not compared.
    if (c.faults.empty()) {
      EXPECT_EQ(Digests(r), c.questions) << c.name;
    }
  }
}

// These results sit beside the records and faults in a Reading, so the table above cannot check
// them: the tally of mapped characters, the number of questions skipped and the warnings.
TEST(QbankFormatsTest, TheMappingAndWhatWasLeftOutAreCounted) {
  const builder::Reading aiken = qbanktest::Read(
      Format::kAiken, "It’s “so” — isn’t it…?\nA. 2×2\nB. b\nC. c\nD. d\nE. e\nANSWER: A\n",
      InCategory(3));
  // The same sentence as in the table but without the euro sign, so the mapping alone must not
  // count as a fault.
  ASSERT_TRUE(aiken.faults.Empty());
  EXPECT_EQ(Digests(aiken), std::vector<std::string>{"1002: It's \"so\" - isn't it...? | *2x2,b,c,d,e | "});
  // The four quotes are the apostrophes in It’s and isn’t and the pair around so. With the dash,
  // the ellipsis and the multiplication sign that makes 7; the ellipsis counts once although it
  // becomes three dots.
  EXPECT_EQ(builder::TypographySummary(aiken.converter.mapped),
            "mapped 7 typographic characters to plain ones: 4 quotes, 1 dash, 1 ellipsis, "
            "1 multiplication sign");

  const builder::Reading gift =
      qbanktest::Read(Format::kGift, "TF {T}\n\nShort {=a}\n\nKept {~a ~b =c ~d ~e}\n", InCategory(7, true));
  // The true/false and the short-answer question are counted and leave no fault; the third
  // question is multiple-choice and is kept.
  EXPECT_EQ(gift.skipped, 2);

  const builder::Reading csv = qbanktest::Read(
      Format::kCsv, "question,a,b,c,d,e,answer,tags\nQ,a,b,c,d,e,A,misc\n", InCategory(6));
  // An unknown column is a warning and not a fault, so the row is still read. The column number
  // counts from 1, which makes tags the eighth.
  EXPECT_EQ(qbanktest::Lines(csv.warnings),
            std::vector<std::string>{"1: column 8 \"tags\" is none of number, category, question, "
                                     "a to e, answer, explanation; its cells are left out"});
}

// The first rows show the name winning: quiz.GIFT holds native text and is still GIFT, whatever
// the case of its ending, and dir.v2/q.aiken goes by the ending of the file and not by the dot in
// the directory. A .txt ending or none leaves it to the content.
TEST(QbankFormatsTest, DetectionGoesByTheNameThenTheContent) {
  // The rows decided by content hold markup of more than one format on purpose. The native bank
  // has GIFT braces and an ANSWER: inside its fields and must stay native. Braces in a // comment
  // or after a backslash do not make a source GIFT, so that row falls through to native with
  // kNothingElse, as the empty source does.
  const struct {
    const char* path;
    std::string content;
    Format format;
    formats::Basis basis;
  } kCases[] = {
      {"quiz.GIFT", "Question: 1\n", Format::kGift, formats::Basis::kFileName},
      {"sheet.csv", "", Format::kCsv, formats::Basis::kFileName},
      {"sheet.tab", "", Format::kTsv, formats::Basis::kFileName},
      {"dir.v2/q.aiken", "", Format::kAiken, formats::Basis::kFileName},
      {"bank.txt", "# comment\nQuestion: 12\nText: {=x ~y}\nExplain: ANSWER: B\n", Format::kNative,
       formats::Basis::kContent},
      {"export", "\n\"Question\",\"A\",\"Answer\"\nQ,a,A\n", Format::kCsv, formats::Basis::kContent},
      {"export", "question\ta\tanswer\n", Format::kTsv, formats::Basis::kContent},
      {"quiz.txt", "What?\nA. a\nB. b\nANSWER: A\n", Format::kAiken, formats::Basis::kContent},
      {"quiz.txt", "// c\n::t:: What? {=a ~b}\n", Format::kGift, formats::Basis::kContent},
      {"quiz.txt", "$CATEGORY: Micro\n", Format::kGift, formats::Basis::kContent},
      {"quiz.txt", "// {=a ~b}\nText: \\{=x\n", Format::kNative, formats::Basis::kNothingElse},
      {"empty", "", Format::kNative, formats::Basis::kNothingElse},
  };
  for (const auto& c : kCases) {
    // Detect fills this in through its pointer, so the check of the format has to run before the
    // check of the basis.
    formats::Basis basis;
    EXPECT_EQ(formats::Detect(c.path, c.content, &basis), c.format) << c.path << ": " << c.content;
    EXPECT_EQ(basis, c.basis) << c.path << ": " << c.content;
  }
}

// Records with what the formats must carry: line breaks and empty lines inside texts,
// the longest lines, every text and explanation line, the GIFT and CSV specials, CP437
// letters and signs, an empty choice, questions in several categories.
const char kRich[] =
    "Question: 1\n"
    "Text: Ratio 1:2 {braces} = ~tilde #hash \\backslash, \"quoted\", and a comma\n"
    "Text:\n"
    "Text: after an empty line: β, µ, ±, ≥, ½, ☺\n"
    "A: a = b\nB: ~c\nC: #d\nD:\nE: {e}\n"
    "Answer: D\n"
    "Explain: first\n"
    "Explain:\n"
    "Explain: third, with \"quotes\", commas; and: colons\n"
    "\n"
    "Question: 2\n"
    "Text: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n"
    "Text: bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
    "Text: c\nText: d\nText: e\nText: f\n"
    "A: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
    "B: b\nC: c\nD: d\nE: e\n"
    "Answer: A\n"
    "Explain: 1\nExplain: 2\nExplain: 3\nExplain: 4\nExplain: 5\nExplain: 6\nExplain: 7\n"
    "\n"
    "Question: 1002\n"
    "Text: no explanation\n"
    "A: a\nB: b\nC: c\nD: d\nE: e\n"
    "Answer: E\n"
    "\n"
    "Question: 7000\n"
    "Text: last\n"
    "A: a\nB: b\nC: c\nD: d\nE: e\n"
    "Answer: B\n"
    "Explain: x\n";

// The records, not the written text, are the reference: they are written in each format, read back
// and compared byte by byte. Aiken is not in the list because it drops explanations and line
// breaks, which the next test covers.
TEST(QbankFormatsTest, WrittenRecordsReadBackTheSame) {
  const std::vector<QuestionRecord> records =
      qbanktest::Records(qbanktest::Read(Format::kNative, kRich));
  // Stops the test if kRich was not read in full. With no records the loops below would compare
  // nothing and pass.
  ASSERT_EQ(records.size(), 4u);
  for (const Format format : {Format::kNative, Format::kGift, Format::kCsv, Format::kTsv}) {
    const std::string written = formats::Write(format, records);
    // A format must report no loss for these records, since the comparison below proves that there
    // is none. Both lists empty and equal bytes belong together.
    EXPECT_TRUE(formats::Uncarried(format, records).empty()) << formats::Name(format);
    EXPECT_TRUE(formats::Notes(format, records).empty()) << formats::Name(format);
    // Read without options, so the categories and numbers have to come from the written text
    // itself.
    const builder::Reading back = qbanktest::Read(format, written);
    // The operands after the assertion are evaluated only when it fails, so front() is not reached
    // on an empty list of faults.
    ASSERT_TRUE(back.faults.Empty()) << formats::Name(format) << "\n"
                                     << qbanktest::Lines(back.faults).front() << "\n" << written;
    // Has to be an assertion that ends the test, because the loop indexes back.built by the
    // positions of records.
    ASSERT_EQ(back.built.size(), records.size()) << formats::Name(format);
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_TRUE(qbanktest::SameBytes(back.built[i].record, records[i]))
          << formats::Name(format) << ": " << Digest(back.built[i].record) << "\n" << Digest(records[i]);
    }
  }
}

// Aiken keeps the choices and the key; the text comes back rewrapped, without the
// explanation, numbered from the start of the category it is imported into.
TEST(QbankFormatsTest, AikenKeepsWhatItCarries) {
  const std::vector<QuestionRecord> records =
      qbanktest::Records(qbanktest::Read(Format::kNative, kRich));
  // Three of the four records have an explanation, the one numbered 1002 has none. The second note
  // appears because the records span several categories and Aiken could not tell them apart on
  // import.
  EXPECT_EQ(formats::Notes(Format::kAiken, records),
            (std::vector<std::string>{
                "aiken has no place for explanations: 3 explanations are left out",
                "aiken has no place for categories: export one category at a time (--category) "
                "to import each with its --category"}));
  // Only questions 1 and 2, which share a category. Numbering restarts at the beginning of
  // category 1, so they get their own numbers back.
  const std::vector<QuestionRecord> one(records.begin(), records.begin() + 2);
  const builder::Reading back =
      qbanktest::Read(Format::kAiken, formats::Write(Format::kAiken, one), InCategory(1));
  ASSERT_TRUE(back.faults.Empty()) << qbanktest::Lines(back.faults).front();
  // The lines of a text are joined with blanks and wrapped again, which loses the empty line.
  // "Ratio" to "an" is exactly 76 characters, so "empty" starts the second line. In question 2 the
  // lines of 76 letters stay whole and the four short ones merge into "c d e f".
  EXPECT_EQ(Digests(back),
            (std::vector<std::string>{
                "1: Ratio 1:2 {braces} = ~tilde #hash \\backslash, \"quoted\", and a comma after "
                "an/empty line: ß, µ, ±, ≥, ½, ☺ | a = b,~c,#d,*,{e} | ",
                "2: " + std::string(76, 'a') + "/" + std::string(76, 'b') + "/c d e f | *" +
                    std::string(75, 'x') + ",b,c,d,e | "}));
}

// Uncarried gives one entry for each question with a problem, its reasons joined by semicolons,
// and leaves out questions that can be written without loss.
TEST(QbankFormatsTest, WhatAFormatCannotCarryIsNamed) {
  // The native format takes one blank after the colon as a separator and keeps the rest, so "A:
  // a" gives a choice that begins with a blank and "Text: end " a line that ends with one.
  builder::Reading r = qbanktest::Read(
      Format::kNative,
      "Question: 3\nText:\nA:  a\nB: b\nC: c\nD: d\nE: e\nAnswer: A\n\n"
      "Question: 4\nText: x\nText:  indented\nText: // slashes\nText: end \nA: a\nB: b\nC: c\n"
      "D: d\nE: %5% off\nAnswer: A\n");
  const std::vector<QuestionRecord> records = qbanktest::Records(r);
  // GIFT strips the blanks at the ends of source lines and reads // and %N% as markup, so both
  // questions are named, question 4 for four separate reasons.
  EXPECT_EQ(formats::Uncarried(Format::kGift, records),
            (std::vector<std::string>{
                "question 3: it has no text; a choice begins or ends with a blank",
                "question 4: a line begins with a blank; a line begins with //, which GIFT reads "
                "as a comment; its last line ends with a blank; a choice begins like a weight "
                "(%N%)"}));
  // Quoted cells keep blanks, slashes and percent signs, so only the missing text of question 3 is
  // left to report.
  EXPECT_EQ(formats::Uncarried(Format::kCsv, records),
            std::vector<std::string>{"question 3: it has no text"});
  EXPECT_EQ(formats::Uncarried(Format::kAiken, records),
            std::vector<std::string>{"question 3: it has no text; a choice begins or ends with a blank"});
  // The records came from native text, so the native format has to be able to hold all of it.
  EXPECT_TRUE(formats::Uncarried(Format::kNative, records).empty());
}

}  // namespace
