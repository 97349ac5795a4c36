// The lint of a bank's questions: what breaks or gives the key away once the choices
// are shuffled, as exams and the exam review show them. Each finding is a warning on the
// line it concerns (never a fault of its own: `--strict` makes them faults):
//   - an explanation or a choice that cites a choice by its letter: "choice A",
//     "option B", "answer C", "(D)", "A and C", "both A and B", "B, C or E" (a list of
//     letters at the start of a sentence or clause, or after both, either, neither);
//   - a choice that names the other choices: "all of the above", "none of these",
//     "both of the above", "any of the following" ...;
//   - a key more than half again as long as the longest distractor (and at least 6
//     characters longer);
//   - a gloss in brackets, "(...)" or "[...]", on the key when no distractor has one;
//   - absolute words in distractors while the key has none: all, always, never, only,
//     no, none, alone, every, must, cannot, entirely, completely, exclusively,
//     invariably, solely ("no change", "no effect" and "no difference" are not taken
//     for absolutes).
// Summary gives the bank's letter balance and what always picking the longest choice
// would score.
#ifndef EXAMPREP_TOOLS_QBANK_LINT_H_
#define EXAMPREP_TOOLS_QBANK_LINT_H_

#include <span>
#include <string>

#include "tools/qbank/builder.h"

namespace lint {

// Adds a warning for each finding of each question.
void Check(std::span<const builder::Built> questions, builder::Faults* warnings);

// One line: "right letters A 20% B 20% C 20% D 20% E 20%; picking the longest choice
// scores 23% (Behavioral Science 25%, Pharmacology 20%, ...)", the categories that hold
// questions in their order. A tie for the longest counts as an even guess among the tied.
std::string Summary(std::span<const builder::Built> questions);

}  // namespace lint

#endif  // EXAMPREP_TOOLS_QBANK_LINT_H_
