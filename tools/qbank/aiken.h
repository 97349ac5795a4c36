// Moodle's Aiken format: a question line, its choices as "A." or "A)" lines, then
// "ANSWER: X". It carries no explanation, no number and no category: questions are
// numbered by the builder and take their category from --category.
#ifndef EXAMPREP_TOOLS_QBANK_AIKEN_H_
#define EXAMPREP_TOOLS_QBANK_AIKEN_H_

#include <span>
#include <string>
#include <vector>

#include "storage/questions.h"
#include "tools/qbank/builder.h"

namespace aiken {

// Reads r->source into drafts for the builder. More lines of question text before the
// first choice continue the text (joined with a blank); blank lines are ignored; a
// question ends at its ANSWER: line.
void Parse(builder::Reading* r);

// One question after another, a blank line between them: the text lines joined with
// blanks into one line, the choices as "A. text", "ANSWER: X".
std::string Format(std::span<const questions::QuestionRecord> records);

// Why a record would not come back as stored, beyond the explanation, number, category
// and line breaks the format never carries: empty when nothing else stands in the way.
std::vector<std::string> Uncarried(const questions::QuestionRecord& record);

}  // namespace aiken

#endif  // EXAMPREP_TOOLS_QBANK_AIKEN_H_
