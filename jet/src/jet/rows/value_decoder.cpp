/*
 * Turns a column's stored bytes into a Value. decodeColumn takes the field from a RowLayout and
 * checks for Yes/No, complex, unknown type code, calculated and long-value columns, in that order.
 * Anything left falls through to decodeFixedValue, which switches on the column type.
 * decodeDecimal and decodeDateTimeExt handle the two multi-part fixed forms, and long values are
 * read through a PageChannel.
 */
#include "jet/rows/value_decoder.h"

#include <algorithm>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/rows/calculated_value.h"
#include "jet/rows/text_codec.h"

namespace morvik::jet {

Decimal decodeDecimal(std::span<const uint8_t> bytes, uint8_t scale)
{
    ByteReader reader(bytes, "decimal value");
    Decimal value;
    // The top bit of byte 0 is the sign; the magnitude follows in bytes 1 to 16.
    value.negative = reader.u8(0) & 0x80;
    // Four 32-bit little-endian words, the most significant first.
    for (size_t word = 0; word < 4; ++word)
        value.unscaled = (value.unscaled << 32) | reader.u32(1 + word * 4);
    // A scale above 38 is capped at 38.
    value.scale = std::min<uint8_t>(scale, 38);
    return value;
}

std::optional<DateTimeExt> decodeDateTimeExt(std::span<const uint8_t> bytes)
{
    // Days since 0001-01-01 and 100-ns ticks since midnight, each as 19
    // ASCII digits, then ":7" (the digits of the fraction) and a zero.
    if (bytes.size() < kDateTimeExtSize || bytes[19] != ':' || bytes[39] != ':')
        return std::nullopt;
    // Reads 19 digits at the given position; any non-digit fails the whole value.
    auto number = [&](size_t at) -> std::optional<int64_t> {
        int64_t value = 0;
        for (size_t i = at; i < at + 19; ++i) {
            if (bytes[i] < '0' || bytes[i] > '9')
                return std::nullopt;
            value = value * 10 + (bytes[i] - '0');
        }
        return value;
    };
    auto days = number(0), ticks = number(20);
    // A tick count of a full day or more is not a time of day.
    if (!days || !ticks || *ticks >= DateTimeExt::kTicksPerDay)
        return std::nullopt;
    return DateTimeExt{*days, *ticks};
}

Value decodeFixedValue(ColumnType type, std::span<const uint8_t> bytes, uint8_t scale)
{
    ByteReader reader(bytes, "column value");
    switch (type) {
    // Any nonzero byte reads as true.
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
    // Numeric is 17 bytes: the sign byte plus four 32-bit words.
    case ColumnType::Numeric: return decodeDecimal(reader.sub(0, 17), scale);
    case ColumnType::BigInt: return reader.i64(0);
    case ColumnType::DateTimeExt:
        if (auto value = decodeDateTimeExt(bytes))
            return *value;
        return Bytes(bytes.begin(), bytes.end());  // not in the form Access writes: shown as stored
    case ColumnType::Text:
    case ColumnType::Memo: return decodeJetText(bytes);
    case ColumnType::Binary:
    case ColumnType::Ole: return Bytes(bytes.begin(), bytes.end());
    }
    // Type values the switch does not name come out as raw bytes.
    return Bytes(bytes.begin(), bytes.end());
}

Value decodeComplexId(std::span<const uint8_t> bytes)
{
    // Only a 4-byte id is read, as a signed 32-bit Long; any other size comes back raw.
    if (bytes.size() != 4)
        return Bytes(bytes.begin(), bytes.end());
    return decodeFixedValue(ColumnType::Long, bytes, 0);
}

Value decodeColumn(const RowLayout& row, const ColumnDefinition& column, PageChannel& channel)
{
    // A plain Yes/No column has no field bytes; its value is the null-mask bit.
    if (column.type == ColumnType::Boolean && !column.isCalculated())
        return row.present(column);
    auto bytes = row.fieldBytes(column);
    if (!bytes)
        return Null{};
    // This is checked before the type-code test, so a complex column never falls to raw bytes
    // here.
    if (column.isComplex())
        return decodeComplexId(*bytes);
    if (column.typeCode != uint8_t(column.type))
        return Bytes(bytes->begin(), bytes->end());  // a type this reader does not know: raw bytes
    // A calculated result is kept in a long value when it is long text or its type is a long-value
    // type; otherwise the field bytes are decoded directly.
    if (column.isCalculated()) {
        if (column.isCalculatedLongText() || isLongValueType(column.type))
            return decodeCalculatedValue(column, readLongValue(channel, *bytes));
        return decodeCalculatedValue(column, *bytes);
    }
    // Memo decodes to text; other long-value types return their bytes.
    if (isLongValueType(column.type)) {
        Bytes value = readLongValue(channel, *bytes);
        if (column.type == ColumnType::Memo)
            return decodeJetText(value);
        return value;
    }
    return decodeFixedValue(column.type, *bytes, column.scale);
}

}  // namespace morvik::jet
