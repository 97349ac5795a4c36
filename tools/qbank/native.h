// The bank's own source format (documented in examprep-bank(5)): keyword lines that
// are the record's lines one for one. Parse reads a decoded source through the shared
// builder; Format writes records back in the same form, so that formatting records and
// parsing the result gives the same bytes again.
#ifndef EXAMPREP_TOOLS_QBANK_NATIVE_H_
#define EXAMPREP_TOOLS_QBANK_NATIVE_H_

#include <span>
#include <string>

#include "storage/questions.h"
#include "tools/qbank/builder.h"

namespace native {

// Reads r->source into r->built (in source order, each record built from zero bytes:
// text lines beyond the last given one are empty, bytes past a text's length are zero)
// and its faults into r->faults. No typographic mapping and no wrapping: a line holds
// exactly what the record's line will. Numbers are settled by builder::Finish after.
void Parse(builder::Reading* r);

// The source text of records, in the order given, a blank line between questions.
// Text and explanation lines after the last non-empty one are left out (a question
// keeps at least one Text: line).
std::string Format(std::span<const questions::QuestionRecord> records);

}  // namespace native

#endif  // EXAMPREP_TOOLS_QBANK_NATIVE_H_
