/*
 * Answers storage and naming questions about a column's stored type code: which codes are known,
 * the fixed byte size of each type, which types are long values or text, and the name Access shows
 * for it. The two columnTypeName overloads call each other. The code overload names known codes
 * through the enum overload and formats every other code as hex.
 */
#include "jet/rows/column_type.h"

namespace morvik::jet {

bool isKnownColumnType(uint8_t code)
{
    // The known codes are the run 0x01 to 0x0c plus 0x0f, 0x10, 0x13 and 0x14. Codes such as 0x0d
    // and kComplexTypeCode (0x12) are not known.
    return (code >= 0x01 && code <= 0x0c) || code == 0x0f || code == 0x10 || code == 0x13 || code == 0x14;
}

uint32_t fixedSizeOf(ColumnType type)
{
    switch (type) {
    // A Yes/No value takes no room in the fixed area because it lives in the null mask.
    case ColumnType::Boolean: return 0;
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: return 4;
    case ColumnType::Currency: return 8;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 8;
    case ColumnType::DateTime: return 8;
    case ColumnType::Guid: return 16;
    case ColumnType::Numeric: return 17;
    case ColumnType::BigInt: return 8;
    case ColumnType::DateTimeExt: return kDateTimeExtSize;
    default: return 0;
    }
}

bool isLongValueType(ColumnType type)
{
    return type == ColumnType::Memo || type == ColumnType::Ole;
}

bool isTextualType(ColumnType type)
{
    return type == ColumnType::Text || type == ColumnType::Memo;
}

std::string columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean: return "Yes/No";
    case ColumnType::Byte: return "Byte";
    case ColumnType::Integer: return "Integer";
    case ColumnType::Long: return "Long Integer";
    case ColumnType::Currency: return "Currency";
    case ColumnType::Single: return "Single";
    case ColumnType::Double: return "Double";
    case ColumnType::DateTime: return "Date/Time";
    case ColumnType::Binary: return "Binary";
    case ColumnType::Text: return "Text";
    case ColumnType::Ole: return "OLE Object";
    case ColumnType::Memo: return "Memo";
    case ColumnType::Guid: return "Replication ID";
    case ColumnType::Numeric: return "Decimal";
    case ColumnType::BigInt: return "Large Number";
    case ColumnType::DateTimeExt: return "Date/Time Extended";
    }
    // This line is reached only for enum values outside the named cases. Every known code has a
    // case, so the code overload formats such a value as unknown instead of calling back here.
    return columnTypeName(uint8_t(type));
}

std::string columnTypeName(uint8_t code)
{
    if (isKnownColumnType(code))
        return columnTypeName(ColumnType(code));
    // Each nibble becomes one lowercase hex digit. For example, 0x12 gives "Unknown 0x12" and 0xAB
    // gives "Unknown 0xab".
    static const char digits[] = "0123456789abcdef";
    return std::string("Unknown 0x") + digits[code >> 4] + digits[code & 0xf];
}

}  // namespace morvik::jet
