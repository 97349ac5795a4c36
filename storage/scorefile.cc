// The score history's 6-byte real, reading the whole file, and the all-exams sums.
#include "storage/scorefile.h"

#include <cmath>
#include <cstring>

#include "storage/plainfile.h"

namespace scorefile {

// --- The 6-byte real ---------------------------------------------------------------------

namespace {

constexpr int kExponentBias = 129;
constexpr int kFractionBits = 39;
constexpr int kMaxExponent = 255;
constexpr uint8_t kSignBit = 0x80;
// A double's significand holds 52 fraction bits; the real keeps the top 39 of them.
constexpr int kDroppedBits = 52 - kFractionBits;
constexpr uint64_t kFractionMask = (uint64_t{1} << kFractionBits) - 1;

Real6 Pack(int exponent, uint64_t fraction, bool negative) {
  Real6 bytes{};
  bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (negative) bytes[5] |= kSignBit;
  return bytes;
}

}  // namespace

Real6 ToReal6(double value) {
  // No value at all is stored as the blank.
  if (std::isnan(value)) value = kBlankReal;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  // Beyond the largest real, the largest real of that sign.
  if (std::isinf(magnitude)) return Pack(kMaxExponent, kFractionMask, negative);
  if (magnitude == 0) return Real6{};

  // magnitude = m * 2^e with m in [0.5, 1), that is (2m) * 2^(e - 1) with 2m in [1, 2).
  int e = 0;
  const double m = std::frexp(magnitude, &e);
  int exponent = e - 1 + kExponentBias;
  // The 52 fraction bits of 2m as an integer (exact for normal doubles; subnormals are far
  // below the smallest real and end as 0 below), rounded to 39 bits, half to even.
  const uint64_t significand = static_cast<uint64_t>(std::ldexp(2 * m - 1, 52));
  uint64_t fraction = significand >> kDroppedBits;
  const uint64_t rest = significand & ((uint64_t{1} << kDroppedBits) - 1);
  const uint64_t half = uint64_t{1} << (kDroppedBits - 1);
  if (rest > half || (rest == half && (fraction & 1) != 0)) ++fraction;
  if (fraction > kFractionMask) {  // rounded up to the next power of two
    fraction = 0;
    ++exponent;
  }
  if (exponent > kMaxExponent) return Pack(kMaxExponent, kFractionMask, negative);
  if (exponent < 1) return Real6{};  // below the smallest real: 0
  return Pack(exponent, fraction, negative);
}

double FromReal6(const Real6& bytes) {
  if (bytes[0] == 0) return 0;
  // The blank reads back as the very marker the fields compare with, not as the nearest
  // 39-bit value to it.
  static const Real6 kBlank = ToReal6(kBlankReal);
  if (bytes == kBlank) return kBlankReal;
  uint64_t fraction = 0;
  for (int i = 4; i >= 0; --i) fraction = (fraction << 8) | bytes[1 + i];
  fraction &= kFractionMask;
  const double magnitude =
      std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -kFractionBits),
                 bytes[0] - kExponentBias);
  return (bytes[5] & kSignBit) ? -magnitude : magnitude;
}

// --- Reading, for the tools ----------------------------------------------------------------

recmgr::Status ReadAll(const std::string& dir, std::vector<ScoreRecord>* records) {
  records->clear();
  std::string bytes;
  bool missing = false;
  const recmgr::Status status = plainfile::ReadWhole(dir + "/" + kFileName, &bytes, &missing);
  if (!status.ok()) return status;
  records->resize(bytes.size() / sizeof(ScoreRecord));
  if (!records->empty()) std::memcpy(records->data(), bytes.data(), records->size() * sizeof(ScoreRecord));
  return recmgr::Status::Ok();
}

// --- The all-exams sums ------------------------------------------------------------------

void AddToSums(ExamSums& sums, const ScoreRecord& record) {
  for (int k = 1; k <= pools::kCategories; ++k) {
    if (record.CorrectPerCategory[k - 1] != kBlankCount) sums.Correct[k] += record.CorrectPerCategory[k - 1];
    if (record.QuestionsPerCategory[k - 1] != kBlankCount) {
      sums.Questions[k] += record.QuestionsPerCategory[k - 1];
    }
  }
  sums.QuestionCount += record.QuestionCount;
  sums.TotalCorrect += record.CorrectCount;
}

double Percentage(int32_t part, int32_t whole) {
  if (whole == 0) return kBlankReal;
  return static_cast<double>(part) / static_cast<double>(whole) * 100;
}

}  // namespace scorefile
