// The lint: a table of questions with each kind of warning, and of clean ones that must
// not warn; the letter balance and pick-the-longest summary.
#include "tools/qbank/lint.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tools/qbank/qbank_testing.h"

namespace {

// A native question on lines 1 to 9: Question, Text, A to E (lines 3 to 7), Answer,
// Explain (line 9).
std::string Question(const std::vector<std::string>& choices, char answer, const std::string& explain,
                     int number = 1) {
  std::string out = "Question: " + std::to_string(number) + "\nText: Which one?\n";
  // Reads choices[0] to choices[4], so callers must pass at least five texts.
  for (int i = 0; i < 5; ++i) out += std::string(1, char('A' + i)) + ": " + choices[i] + "\n";
  return out + "Answer: " + answer + "\nExplain: " + explain + "\n";
}

// The base most cases vary. Its longest entry, "Propranolol", has 11 characters, the number quoted
// in the long-key warning, and none of its words trips a check by itself.
const std::vector<std::string> kPlain = {"Atenolol", "Propranolol", "Prazosin", "Clonidine",
                                          "Labetalol"};

std::vector<std::string> With(int choice, const std::string& text) {
  std::vector<std::string> choices = kPlain;
  choices[choice] = text;
  return choices;
}

// Goes through the native reader instead of building records by hand, so the line numbers expected
// below are those of a real source. The lint runs before Settle, in the order that qbank itself
// uses.
std::vector<std::string> Warnings(const std::string& source) {
  builder::Reading r = qbanktest::Read(formats::Format::kNative, source);
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void. The source is printed to show which case failed to parse.
  EXPECT_TRUE(r.faults.Empty()) << source;
  lint::Check(r.built, &r.warnings);
  r.warnings.Settle();
  return qbanktest::Lines(r.warnings);
}

// A second copy of the lint's own ending, which sits in an unnamed namespace and cannot be reached
// from here; a change of wording has to be made in both places.
constexpr char kShuffled[] = "; choices are shuffled when shown";

TEST(QbankLintTest, EachWarningAndTheCleanItemsThatMustNotWarn) {
  // Cases are built to raise one finding at a time. "Stage N3 (slow-wave)" has 20 characters
  // against 14, and 40 > 42 fails, so only the gloss is reported and not the length.
  const struct {
    const char* name;
    std::string source;
    // The full list expected, each entry starting with its line: 9 for the explanation, 3 to 7 for
    // choices A to E. Lists are compared whole, so an extra warning fails a case just as a missing
    // one does.
    std::vector<std::string> warnings;
  } kCases[] = {
      // Citations of letters.
      {"choice A", Question(kPlain, 'A', "Unlike choice A, it is selective."),
       {std::string("9: the explanation cites a choice by its letter: \"choice A\"") + kShuffled}},
      {"the answer is B", Question(kPlain, 'A', "So the answer is B."),
       {std::string("9: the explanation cites a choice by its letter: \"answer is B\"") + kShuffled}},
      {"(C)", Question(kPlain, 'A', "Prazosin (C) blocks alpha-1."),
       {std::string("9: the explanation cites a choice by its letter: \"(C)\"") + kShuffled}},
      {"A and C at a sentence's start", Question(kPlain, 'B', "Good. A and C are wrong."),
       {std::string("9: the explanation cites a choice by its letter: \"A and C\"") + kShuffled}},
      {"a list after a comma", Question(kPlain, 'B', "Not so, B, C or E would not."),
       {std::string("9: the explanation cites a choice by its letter: \"B, C or E\"") + kShuffled}},
      {"both A and B in a choice", Question(With(4, "Both A and B"), 'E', "x"),
       {std::string("7: choice E cites a choice by its letter: \"Both A and B\"") + kShuffled}},
      {"all of the above", Question(With(4, "All of the above"), 'A', "x"),
       {std::string("7: choice E names the other choices: \"All of the above\"") + kShuffled}},
      {"none of these", Question(With(3, "None of these"), 'A', "x"),
       {std::string("6: choice D names the other choices: \"None of these\"") + kShuffled}},

      // Cues to the key.
      {"a long key", Question(With(0, "Atenolol, a beta-1 selective blocker"), 'A', "x"),
       {"3: the right choice, A, has 36 characters, more than half again as many as the longest "
        "other choice (11)"}},
      {"a gloss on the key alone",
       Question({"Stage N1 sleep", "Stage N2 sleep", "Stage N3 (slow-wave)", "REM sleep", "Awake"}, 'C', "x"),
       {"5: only the right choice, C, carries a gloss in brackets: \"(slow-wave)\""}},
      {"absolute words in distractors only",
       Question({"It never acts", "It acts", "Only at night", "It acts by day", "Always"}, 'B', "x"),
       {"3: absolute words stand only in wrong choices: \"never\" (A), \"only\" (C), \"always\" (E)"}},

      // Clean items.
      {"letters that are not citations",
       Question(kPlain, 'A',
                "Vitamins A and E, hepatitis B and C, type A, B12, (a) and (b),\n"
                "Explain: A patient, an option, the answer: yes."),
       {}},
      {"a single letter as a choice", Question({"A", "B", "AB", "O", "Rh"}, 'D', "Blood group O."), {}},
      {"a key a little longer", Question(With(0, "Hydralazine"), 'A', "x"), {}},
      {"a long key with a long distractor",
       Question({"Atenolol, a beta-1 selective blocker", "Propranolol, the nonselective one",
                 "Prazosin", "Clonidine", "Labetalol"},
                'A', "x"),
       {}},
      {"glosses on a distractor too",
       Question({"Stage N3 (slow-wave)", "REM (dreaming)", "N1", "N2", "Awake"}, 'A', "x"), {}},
      {"absolute words in the key too",
       Question({"Only in adults", "Never in adults", "In children", "In all", "In none"}, 'A', "x"),
       {}},
      {"no change is no absolute",
       Question({"Increased", "Decreased", "No change", "Doubled", "Halved"}, 'A', "x"), {}},
      {"all of them", Question(With(4, "All of them are wrong here"), 'A', "x"),
       {"7: absolute words stand only in wrong choices: \"all\" (E)"}},
  };
  for (const auto& c : kCases) {
    // The name and source are printed on failure because all cases share this one line.
    EXPECT_EQ(Warnings(c.source), c.warnings) << c.name << "\n" << c.source;
  }
}

TEST(QbankLintTest, TheSummaryWeighsLettersAndThePickOfTheLongest) {
  const std::string source =
      // The longest is right: 1.
      Question({"long answer", "b", "c", "d", "e"}, 'A', "x", 1) +
      // Two tied for the longest, one of them right: 1/2.
      Question({"aa", "bb", "c", "d", "e"}, 'B', "x", 2) +
      // The longest is wrong: 0.
      Question({"a", "b", "long answer", "d", "e"}, 'E', "x", 3) +
      // In another category: right, and wrong.
      Question({"a", "b", "c", "long answer", "e"}, 'D', "x", 501) +
      Question({"a", "b", "c", "long answer", "e"}, 'A', "x", 502);
  builder::Reading r = qbanktest::Read(formats::Format::kNative, source);
  // Stops here on a fault, since the percentages below hold only if all five questions were read.
  ASSERT_TRUE(r.faults.Empty());
  EXPECT_EQ(lint::Summary(r.built),
            "right letters A 40% B 20% C 0% D 20% E 20%; picking the longest choice scores 50% "
            "(Behavioral Science 50%, Pharmacology 50%)");
  // Without questions there is no total to divide by, and the summary is a fixed sentence instead.
  EXPECT_EQ(lint::Summary({}), "no questions to weigh");
}

}  // namespace
