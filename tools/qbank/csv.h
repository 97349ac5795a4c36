// Spreadsheet rows, comma- or tab-separated (csv, tsv): one question a row, quoted as
// RFC 4180 says (quoted separators, quotes doubled, line breaks inside quotes), under a
// header row that names the columns: category, number (optional), question, a to e,
// answer, explanation (optional); names in any case and any order. A line break inside
// the question or the explanation is a line break of the stored text.
#ifndef EXAMPREP_TOOLS_QBANK_CSV_H_
#define EXAMPREP_TOOLS_QBANK_CSV_H_

#include <span>
#include <string>
#include <vector>

#include "storage/questions.h"
#include "tools/qbank/builder.h"

namespace csv {

// Reads r->source, its cells separated by separator (',' or '\t'), into drafts for the
// builder. A column the header does not know is a warning, and its cells are left out.
// The answer is a letter A to E (either case) or the very text of one choice.
void Parse(char32_t separator, builder::Reading* r);

// The header "number,category,question,a,b,c,d,e,answer,explanation" and a row a
// question, the stored lines of a text joined by line breaks inside its quoted cell.
std::string Format(char32_t separator, std::span<const questions::QuestionRecord> records);

// Why a record would not come back as stored: empty when nothing stands in the way.
std::vector<std::string> Uncarried(const questions::QuestionRecord& record);

}  // namespace csv

#endif  // EXAMPREP_TOOLS_QBANK_CSV_H_
