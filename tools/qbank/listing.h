// What a bank's records say about themselves, whatever format they go to: the listing
// of `qbank list`, and the questions that no source could give back as they are stored.
#ifndef EXAMPREP_TOOLS_QBANK_LISTING_H_
#define EXAMPREP_TOOLS_QBANK_LISTING_H_

#include <span>
#include <string>
#include <vector>

#include "storage/questions.h"

namespace listing {

// Why records would not come back the same from any source, one message per question
// (and per overfull category): a number in no category, more than pools::kPlaces in one
// category, a choice out of 0 to 4, a text longer than its field, bytes past a text's
// length that are not zero, a zero byte inside a text (it reads back as a blank). Empty
// when nothing stands in the way.
std::vector<std::string> InexactQuestions(std::span<const questions::QuestionRecord> records);

// What `qbank list` shows for records in ascending number order: per category its name,
// range and count, then its numbers; numbers in no category last, then the total.
std::string Listing(std::span<const questions::QuestionRecord> records);

}  // namespace listing

#endif  // EXAMPREP_TOOLS_QBANK_LISTING_H_
