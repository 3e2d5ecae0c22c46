#include "jet/rows/value_decoder.h"

#include <algorithm>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/rows/text_codec.h"

namespace morvik::jet {

Decimal decodeDecimal(std::span<const uint8_t> bytes, uint8_t scale)
{
    ByteReader reader(bytes, "decimal value");
    Decimal value;
    value.negative = reader.u8(0) & 0x80;
    // Four 32-bit little-endian words, the most significant first.
    for (size_t word = 0; word < 4; ++word)
        value.unscaled = (value.unscaled << 32) | reader.u32(1 + word * 4);
    value.scale = std::min<uint8_t>(scale, 38);
    return value;
}

Value decodeFixedValue(ColumnType type, std::span<const uint8_t> bytes, uint8_t scale)
{
    ByteReader reader(bytes, "column value");
    switch (type) {
    case ColumnType::Boolean: return reader.u8(0) != 0;
    case ColumnType::Byte: return reader.u8(0);
    case ColumnType::Integer: return reader.i16(0);
    case ColumnType::Long: return reader.i32(0);
    case ColumnType::Currency: return Currency{reader.i64(0)};
    case ColumnType::Single: return reader.f32(0);
    case ColumnType::Double: return reader.f64(0);
    case ColumnType::DateTime: return DateTime{reader.f64(0)};
    case ColumnType::Guid: {
        Guid guid;
        auto raw = reader.sub(0, 16);
        std::copy(raw.begin(), raw.end(), guid.bytes.begin());
        return guid;
    }
    case ColumnType::Numeric: return decodeDecimal(reader.sub(0, 17), scale);
    case ColumnType::Text:
    case ColumnType::Memo: return decodeJetText(bytes);
    case ColumnType::Binary:
    case ColumnType::Ole: return Bytes(bytes.begin(), bytes.end());
    }
    return Bytes(bytes.begin(), bytes.end());
}

Value decodeComplexId(std::span<const uint8_t> bytes)
{
    if (bytes.size() != 4)
        return Bytes(bytes.begin(), bytes.end());
    return decodeFixedValue(ColumnType::Long, bytes, 0);
}

Value decodeColumn(const RowLayout& row, const ColumnDefinition& column, PageChannel& channel)
{
    if (column.type == ColumnType::Boolean)
        return row.present(column);
    auto bytes = row.fieldBytes(column);
    if (!bytes)
        return Null{};
    if (column.isComplex())
        return decodeComplexId(*bytes);
    if (column.typeCode != uint8_t(column.type))
        return Bytes(bytes->begin(), bytes->end());  // a type this reader does not know: raw bytes
    if (isLongValueType(column.type)) {
        Bytes value = readLongValue(channel, *bytes);
        if (column.type == ColumnType::Memo)
            return decodeJetText(value);
        return value;
    }
    return decodeFixedValue(column.type, *bytes, column.scale);
}

}  // namespace morvik::jet
