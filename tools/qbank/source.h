// The question bank's source text (documented in data/README.md) and the records it
// stands for: Parse reads a whole source into QuestionRecords together with every fault
// found in it; Format writes records back in the same form, so that formatting records
// and parsing the result gives the same bytes again. Nothing here talks to the record
// manager.
#ifndef EXAMPREP_TOOLS_QBANK_SOURCE_H_
#define EXAMPREP_TOOLS_QBANK_SOURCE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/pools.h"
#include "storage/questions.h"

namespace source {

// One fault of a source, on its 1-based line.
struct Fault {
  int line;
  std::string message;
};

// Parses a UTF-8 source. Returns every fault in line order; an empty list means the
// source is valid, and then *records holds its questions in source order, each built
// from zero bytes (text lines beyond the last given one are empty, bytes past a text's
// length are zero). When there are faults, *records is of no use.
std::vector<Fault> Parse(std::string_view text, std::vector<questions::QuestionRecord>* records);

// The source text of records, in the order given, a blank line between questions.
// Text and explanation lines after the last non-empty one are left out (a question
// keeps at least one Text: line).
std::string Format(std::span<const questions::QuestionRecord> records);

// Why records would not come back the same after Format and Parse, one message per
// question (and per overfull category): a number in no category, more than
// pools::kPlaces in one category, a choice out of 0 to 4, a text longer than its field,
// bytes past a text's length that are not zero, a zero byte inside a text (it reads
// back as a blank). Empty when the round trip is exact.
std::vector<std::string> InexactQuestions(std::span<const questions::QuestionRecord> records);

// What `qbank list` shows for records in ascending number order: per category its name,
// range and count, then its numbers; numbers in no category last, then the total.
std::string Listing(std::span<const questions::QuestionRecord> records);

}  // namespace source

#endif  // EXAMPREP_TOOLS_QBANK_SOURCE_H_
