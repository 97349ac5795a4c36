// The record manager's layouts: the 32-byte file definition that create receives,
// the position block the server hands out, and how a record-manager file looks on disk
// (an SQLite database with a marker, the definition and the records).
#ifndef EXAMPREP_RECMGR_LAYOUT_H_
#define EXAMPREP_RECMGR_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace layout {

// File definition: a 16-byte file part, then one 16-byte part per key.
constexpr size_t kDefinitionFilePartSize = 16;
constexpr size_t kDefinitionKeyPartSize = 16;
constexpr size_t kDefinitionRecordLength = 0;     // u16
constexpr size_t kDefinitionPageSize = 2;         // u16
constexpr size_t kDefinitionNumberOfKeys = 4;     // u16
constexpr size_t kDefinitionFileFlags = 10;       // u16
constexpr size_t kDefinitionKeyPosition = 16;     // u16, 1-based byte position in the record
constexpr size_t kDefinitionKeyLength = 18;       // u16
constexpr size_t kDefinitionKeyFlags = 20;        // u16
constexpr size_t kDefinitionExtendedKeyType = 26; // u8
constexpr size_t kDefinitionSize = kDefinitionFilePartSize + kDefinitionKeyPartSize;  // with the one key we support

constexpr uint16_t kFileFlagVariableLength = 0x0001;  // records may run past the record length
constexpr uint16_t kKeyFlagExtendedType = 0x0100;     // the key type is in the extended type byte
constexpr uint8_t kKeyTypeInteger = 1;                // signed little-endian integer

constexpr uint16_t kMinPageSize = 512;
constexpr uint16_t kMaxPageSize = 4096;
constexpr uint16_t kPageSizeStep = 512;

// Position block as the server fills it on open; the rest of the 128 bytes stays zero.
// The handle names the open file, the nonce (random per open) makes a forged or stale
// block, or one from an earlier run of the server, name nothing.
constexpr uint8_t kPositionMagic[4] = {'R', 'M', 'P', 'B'};
constexpr size_t kPositionMagicOffset = 0;
constexpr size_t kPositionHandle = 4;     // u32
constexpr size_t kPositionNonce = 8;      // u32 low, u32 high

// On disk: an SQLite database. The 100-byte SQLite header starts with the text below and
// carries the application id (big-endian) at kSqliteApplicationIdOffset; a file without
// both is not a record-manager file and is never opened as one.
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr size_t kSqliteHeaderSize = 100;
constexpr size_t kSqliteApplicationIdOffset = 68;
constexpr uint32_t kApplicationId = 0x524D4746;  // "RMGF"

constexpr const char* kSchema =
    "CREATE TABLE definition(id INTEGER PRIMARY KEY CHECK (id = 1), bytes BLOB NOT NULL);"
    "CREATE TABLE rec(k INTEGER PRIMARY KEY, v BLOB NOT NULL);";

}  // namespace layout

#endif  // EXAMPREP_RECMGR_LAYOUT_H_
