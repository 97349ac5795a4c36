// Moodle's GIFT format, for its multiple-choice questions: "::title::" (optional), the
// text, "{ =right ~wrong ... }" with per-answer feedback "#..." and general feedback
// "####...", "$CATEGORY: name" lines, "//" comments, the escapes \~ \= \# \{ \} \:
// and \\, and \n (a line break in the text). A title of digits only is the question's
// number.
#ifndef EXAMPREP_TOOLS_QBANK_GIFT_H_
#define EXAMPREP_TOOLS_QBANK_GIFT_H_

#include <span>
#include <string>
#include <vector>

#include "storage/questions.h"
#include "tools/qbank/builder.h"

namespace gift {

// Reads r->source into drafts for the builder. Questions are separated by blank lines;
// a question's own lines are joined with a blank (none after a \n). The explanation is
// the general feedback followed by the answers' feedback in their order. Questions of
// other kinds (true/false, short answer, numeric, essay, matching, several right
// answers, a description without answers) are faults, or left out and counted in
// r->skipped with r->options.skipOther.
void Parse(builder::Reading* r);

// "$CATEGORY:" before each category's questions, "::NUMBER::" and the text with one
// stored line a line (each ending in \n but the last), the choices in stored order, the
// explanation as general feedback.
std::string Format(std::span<const questions::QuestionRecord> records);

// Why a record would not come back as stored: GIFT drops blanks at the start or end of
// the question, of an answer and of each joined line, and reads a line that begins
// with "//" as a comment. Empty when nothing stands in the way.
std::vector<std::string> Uncarried(const questions::QuestionRecord& record);

}  // namespace gift

#endif  // EXAMPREP_TOOLS_QBANK_GIFT_H_
