// Helpers of qbank's tests: a source read in a format, its faults and warnings as
// "LINE: message" lines, its records, and record comparison.
#ifndef EXAMPREP_TOOLS_QBANK_QBANK_TESTING_H_
#define EXAMPREP_TOOLS_QBANK_QBANK_TESTING_H_

#include <cstring>
#include <string>
#include <vector>

#include "tools/qbank/builder.h"
#include "tools/qbank/formats.h"

namespace qbanktest {

inline builder::Reading Read(formats::Format format, const std::string& text,
                             builder::Options options = {},
                             const std::vector<int16_t>& existing = {}) {
  builder::Reading r;
  formats::Read(format, text, options, existing, &r);
  return r;
}

inline std::vector<std::string> Lines(const builder::Faults& faults) {
  std::vector<std::string> out;
  for (const builder::Fault& f : faults.kept) out.push_back(std::to_string(f.line) + ": " + f.message);
  return out;
}

inline std::vector<questions::QuestionRecord> Records(const builder::Reading& r) {
  std::vector<questions::QuestionRecord> out;
  for (const builder::Built& b : r.built) out.push_back(b.record);
  return out;
}

inline bool SameBytes(const questions::QuestionRecord& a, const questions::QuestionRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace qbanktest

#endif  // EXAMPREP_TOOLS_QBANK_QBANK_TESTING_H_
