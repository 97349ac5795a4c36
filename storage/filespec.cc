// The creation specifications of the two keyed record files. Apart from the procedures
// that open and read the files, so that the tools that build a bank link no screens.
#include "recmgr/layout.h"
#include "storage/keyedfile.h"
#include "storage/missed.h"
#include "storage/questions.h"

namespace keyedfile {

namespace {

void PutWord(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::array<uint8_t, 32> Specification(uint16_t recordLength) {
  static_assert(layout::kDefinitionSize == 32);
  std::array<uint8_t, 32> spec{};
  PutWord(&spec[layout::kDefinitionRecordLength], recordLength);
  PutWord(&spec[layout::kDefinitionPageSize], 2048);
  PutWord(&spec[layout::kDefinitionNumberOfKeys], 1);
  PutWord(&spec[layout::kDefinitionFileFlags], layout::kFileFlagVariableLength);
  PutWord(&spec[layout::kDefinitionKeyPosition], 1);  // the key starts at byte 1 of the record
  PutWord(&spec[layout::kDefinitionKeyLength], 2);    // and is 2 bytes long
  // Unique and not modifiable, which are no flags.
  PutWord(&spec[layout::kDefinitionKeyFlags], layout::kKeyFlagExtendedType);
  spec[layout::kDefinitionExtendedKeyType] = layout::kKeyTypeInteger;
  return spec;
}

}  // namespace keyedfile

namespace questions {
std::array<uint8_t, 32> FileSpecification() { return keyedfile::Specification(kRecordLength); }
}  // namespace questions

namespace missed {
std::array<uint8_t, 32> FileSpecification() { return keyedfile::Specification(kRecordLength); }
}  // namespace missed
