// Scoring a finished exam and rating its result.
//
// ComputeResults compares each answer of exam::ExamState with the letter of the right
// choice at its position and fills the result fields of ExamState: TotalCorrect,
// WrongCount, CorrectByCategory, PercentByCategory, OverallPercent and the review list
// (ReviewNumbers, ReviewPositions). A category that was not requested keeps the blank
// markers (fields::kEmptyInteger, fields::kEmptyReal) in its count and percentage.
//
// The review list: entries 1 to WrongCount are the wrongly answered and unanswered
// positions in exam order; after them come the guessed-answer confirmations in the
// order they were made, repeats included, a right guessed answer too. The list has
// exam::kPositions places and stops there: confirmations that do not fit are left out,
// so ReviewListLength() can be less than WrongCount + GuessCount.
#ifndef EXAMPREP_EXAM_SCORING_H_
#define EXAMPREP_EXAM_SCORING_H_

#include <string_view>

namespace scoring {

// Writes "Computing the results ..." on row 12, then scores exam::ExamState.
void ComputeResults();

// The entries of the review list after ComputeResults: WrongCount + GuessCount, at most
// exam::kPositions.
int ReviewListLength();

// One of the eleven rating messages, for the band 0-9, 10-19, ..., 90-99 or 100 that
// holds the percentage with its fraction cut off.
std::string_view RatingMessage(double percent);

}  // namespace scoring

#endif  // EXAMPREP_EXAM_SCORING_H_
