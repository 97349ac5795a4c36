// Drawing an exam's questions and mixing it: after setup has ended with a complete
// request, PickExamQuestions draws the requested number of different questions from
// each requested category of the pool the exam title selects, in category order and
// with their choices in stored order; ShuffleExam then mixes the positions and the
// answer layouts. Both work in memory on exam::ExamState only; the runner reads the
// question records later.
//
// Afterwards positions 1 to N hold N different question numbers, and at each position
// ChoiceAt is a permutation of 1 to 5 whose entry at display letter CorrectPosition
// (A = 0) is the question's CorrectChoice + 1.
//
// Random numbers come from the generator below, seeded from the time of day at the start
// of each category's draw and again at the start of the shuffle; a test that sets the
// clock (platform/systime.h) gets the same exam every time.
#ifndef EXAMPREP_EXAM_PICK_H_
#define EXAMPREP_EXAM_PICK_H_

#include <cstdint>

namespace pick {

// Fills positions 1 to QuestionCount: category 1 first, each requested category's draw
// following the one before. Categories whose Requested entry is blank (or not above 0)
// are skipped.
void PickExamQuestions();

// Draws count different questions of category (1 to 8) into positions firstPosition
// onward, choices in stored order. The drawn places move behind the part of the
// category's pool still eligible, so the pool keeps its questions and its count and
// only their order changes. A count beyond the category's filled places draws only
// those.
void PickFromCategory(int category, int count, int firstPosition);

// Mixes positions 1 to QuestionCount and the answer layouts; each layout travels with
// its question.
void ShuffleExam();

// --- The generator -----------------------------------------------------------------------

// Seeds from the time of day (hours, minutes, seconds, hundredths).
void SeedFromClock();
void Seed(uint64_t seed);
// A uniformly distributed integer from 0 to n - 1 (n at least 1).
int Random(int n);

}  // namespace pick

#endif  // EXAMPREP_EXAM_PICK_H_
