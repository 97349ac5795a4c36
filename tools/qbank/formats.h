// The source formats qbank reads and writes, by name: which one a source is (from the
// option, the file name or the content), reading a whole source through its module and
// the shared builder, and writing records in a format with what it cannot carry.
#ifndef EXAMPREP_TOOLS_QBANK_FORMATS_H_
#define EXAMPREP_TOOLS_QBANK_FORMATS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/questions.h"
#include "tools/qbank/builder.h"

namespace formats {

enum class Format { kNative, kAiken, kGift, kCsv, kTsv };

// "native", "aiken", "gift", "csv", "tsv".
const char* Name(Format format);
// The format of a name; false when it names none.
bool Named(std::string_view name, Format* format);
// "native, aiken, gift, csv, tsv", for messages.
std::string NameList();

// How Detect settled on a format.
enum class Basis { kFileName, kContent, kNothingElse };
// "from the file name", "from its content", "as no other format fits".
const char* BasisText(Basis basis);

// The format of a source: by its file name's ending (.gift, .csv, .tsv or .tab, .aiken,
// in any case), else by its content, in this order: a first line that is a header
// naming "question" and "answer" (tab-separated: tsv, else comma-separated: csv); a
// line "Question: N" (native); a line "ANSWER: X" (aiken); a "$CATEGORY:" line or a
// "{" followed somewhere by "=" or "~" outside "//" comments (gift); else native.
Format Detect(std::string_view path, std::string_view bytes, Basis* basis);

// Reads a whole source into r: decoding, the format's parser, the characters without
// a CP437 form, then the numbers (existing: the bank's numbers when the source is added
// to it, see builder::Finish). The authoring formats map typographic characters; the
// native one does not. r->faults and r->warnings are settled.
void Read(Format format, std::string_view bytes, const builder::Options& options,
          std::span<const int16_t> existing, builder::Reading* r);

// The records as a source of the format.
std::string Write(Format format, std::span<const questions::QuestionRecord> records);

// What the format never carries, said once for all records: for aiken, the
// explanations left out and, for more than one category, that the categories are
// lost. Empty for the other formats.
std::vector<std::string> Notes(Format format, std::span<const questions::QuestionRecord> records);

// Per question, why it would not come back as stored from the format (beyond Notes and
// beyond listing::InexactQuestions): "question N: reason; reason".
std::vector<std::string> Uncarried(Format format, std::span<const questions::QuestionRecord> records);

}  // namespace formats

#endif  // EXAMPREP_TOOLS_QBANK_FORMATS_H_
