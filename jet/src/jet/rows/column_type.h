// The column types of a Jet 4 or ACE table, by the code stored in the table
// definition, with the storage facts the row codec needs.
#pragma once

#include <cstdint>
#include <string>

namespace morvik::jet {

enum class ColumnType : uint8_t {
    Boolean = 0x01,   // Yes/No, stored in the null mask
    Byte = 0x02,
    Integer = 0x03,   // 16-bit
    Long = 0x04,      // 32-bit, also autonumber
    Currency = 0x05,  // 64-bit ten-thousandths
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,  // a double: days since 1899-12-30
    Binary = 0x09,
    Text = 0x0a,
    Ole = 0x0b,       // long binary
    Memo = 0x0c,      // long text
    Guid = 0x0f,      // Replication ID
    Numeric = 0x10,   // Decimal: sign byte and a 96-bit (stored as 128-bit) integer
    BigInt = 0x13,    // Large Number (Access 2016 on): 64-bit
    DateTimeExt = 0x14,  // Date/Time Extended (Access 2019 on): 42 bytes of ASCII digits
};

// Attachments, multi-value fields and memo version history (Access 2007 on):
// the row holds a 32-bit id whose values live in a hidden table
// (jet/complex/complex_columns.h). Read as that id; not written.
inline constexpr uint8_t kComplexTypeCode = 0x12;
// A Date/Time Extended value: "DDDDDDDDDDDDDDDDDDD:TTTTTTTTTTTTTTTTTTT:7" and a zero.
inline constexpr uint32_t kDateTimeExtSize = 42;

// True for the codes above; anything else is read as raw bytes.
bool isKnownColumnType(uint8_t code);
// The size of a fixed-length value of this type, 0 for variable-length types.
uint32_t fixedSizeOf(ColumnType type);
bool isLongValueType(ColumnType type);
bool isTextualType(ColumnType type);
// The name the Access user interface gives the type ("Text", "Long Integer"...).
std::string columnTypeName(ColumnType type);
// The same by stored code; codes this reader does not know give "Unknown 0xNN".
std::string columnTypeName(uint8_t code);

}  // namespace morvik::jet
