/*
 * Converts calculated-column results to and from their stored wrapper. The wrapper holds a u32
 * length at `kCalculatedLengthOffset`, the result from `kCalculatedDataOffset`, and zero padding
 * after it. Decoding and encoding both use the result type, which is the column's result type code
 * when it is set and known, and otherwise the column's own type. Decimal results have their own
 * layout, read by `decodeDecimalResult` and written by `encodeDecimalResult`.
 */
#include "jet/rows/calculated_value.h"

#include <algorithm>

#include "jet/error.h"
#include "jet/rows/text_codec.h"
#include "jet/rows/text_encoder.h"
#include "jet/rows/value_decoder.h"
#include "jet/rows/value_encoder.h"

namespace morvik::jet {

namespace {

// A Decimal result: its byte count (after these two bytes), its scale, a
// sign byte, then the unscaled integer in 4 or 8 byte little-endian pieces,
// the most significant first (a leading 4-byte piece when the count is not a
// multiple of 8).
constexpr size_t kDecimalResultSize = 16;

// The bytes are read from the last to the first, so the first byte ends up least significant. At
// most 8 bytes fit.
uint64_t littleEndian(std::span<const uint8_t> bytes)
{
    uint64_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

Value decodeDecimalResult(std::span<const uint8_t> data)
{
    // Fewer than 4 bytes cannot hold the count, scale and sign, so the bytes are returned raw.
    if (data.size() < 4)
        return Bytes(data.begin(), data.end());
    const size_t stated = size_t(data[0]) | (size_t(data[1]) << 8);
    // The stated count includes the scale and sign bytes, hence the minus 2. A zero count falls
    // back to what the data holds.
    size_t count = (stated > 0 ? stated : data.size() - 2);
    count = count >= 2 ? count - 2 : 0;
    // The count is rounded down to whole 4-byte pieces, capped at 16 bytes and at the bytes
    // present. For example, stated 14 with 16 data bytes gives 12: a 4-byte piece, then an 8-byte
    // one.
    count = std::min<size_t>({count / 4 * 4, 16, (data.size() - 4) / 4 * 4});
    Decimal value;
    // A scale above 38 is read as 38.
    value.scale = std::min<uint8_t>(data[2], 38);
    value.negative = data[3] != 0;
    std::span<const uint8_t> digits = data.subspan(4, count);
    size_t at = 0;
    if (count % 8 != 0) {
        value.unscaled = littleEndian(digits.subspan(0, 4));
        at = 4;
    }
    for (; at < count; at += 8)
        value.unscaled = (value.unscaled << 64) | littleEndian(digits.subspan(at, 8));
    // Zero is never read as negative.
    if (value.unscaled == 0)
        value.negative = false;
    return value;
}

std::vector<uint8_t> encodeDecimalResult(const Decimal& value)
{
    std::vector<uint8_t> out;
    // 14: the scale, the sign and 12 digit bytes that follow the two count bytes.
    out.push_back(uint8_t(kDecimalResultSize - 2));
    out.push_back(0);
    out.push_back(value.scale);
    // Any nonzero sign byte reads back as negative.
    out.push_back(value.negative ? 0x80 : 0x00);
    // 12 bytes: a 4-byte piece then an 8-byte one.
    const uint32_t high = uint32_t(value.unscaled >> 64);
    const uint64_t low = uint64_t(value.unscaled);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(high >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(low >> (8 * i)));
    return out;
}

}  // namespace

std::span<const uint8_t> unwrapCalculated(std::span<const uint8_t> wrapped)
{
    // A wrapper too short for its data offset gives an empty result, which decodes as null for
    // non-text types.
    if (wrapped.size() < kCalculatedDataOffset)
        return {};
    const uint64_t length = littleEndian(wrapped.subspan(kCalculatedLengthOffset, 4));
    const size_t available = wrapped.size() - kCalculatedDataOffset;
    // The stated length is cut to the bytes actually present.
    return wrapped.subspan(kCalculatedDataOffset, size_t(std::min<uint64_t>(length, available)));
}

std::vector<uint8_t> wrapCalculated(std::span<const uint8_t> result)
{
    std::vector<uint8_t> out(kCalculatedDataOffset, 0);
    const uint32_t length = uint32_t(result.size());
    for (size_t i = 0; i < 4; ++i)
        out[kCalculatedLengthOffset + i] = uint8_t(length >> (8 * i));
    out.insert(out.end(), result.begin(), result.end());
    // Exactly `kCalculatedWrapperSize - kCalculatedDataOffset` zero bytes follow the result, so
    // the total is the wrapper size plus the result's length.
    out.resize(out.size() + (kCalculatedWrapperSize - kCalculatedDataOffset), 0);
    return out;
}

ColumnType resultType(const ColumnDefinition& column)
{
    if (column.resultTypeCode != 0 && isKnownColumnType(column.resultTypeCode))
        return ColumnType(column.resultTypeCode);
    return column.type;
}

Value decodeCalculatedValue(const ColumnDefinition& column, std::span<const uint8_t> wrapped)
{
    std::span<const uint8_t> data = unwrapCalculated(wrapped);
    const ColumnType type = resultType(column);
    // Empty text still goes to the text decoder rather than becoming null.
    if (data.empty() && !isTextualType(type))
        return Null{};  // the expression's result was null
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo: return decodeJetText(data);
    // Any nonzero first byte is true.
    case ColumnType::Boolean: return !data.empty() && data[0] != 0;
    case ColumnType::Numeric: return decodeDecimalResult(data);
    case ColumnType::Binary:
    case ColumnType::Ole: return Bytes(data.begin(), data.end());
    default: break;
    }
    // Data too short for the fixed type is returned as the whole wrapper's raw bytes.
    if (data.size() < fixedSizeOf(type))
        return Bytes(wrapped.begin(), wrapped.end());  // not a result this reader understands
    return decodeFixedValue(type, data, column.scale);
}

std::vector<uint8_t> encodeCalculatedValue(const ColumnDefinition& definition, const Value& value)
{
    // The copy takes the result type, so `encodeFieldValue` and `coerceValue` encode the result
    // rather than the column.
    ColumnDefinition column = definition;
    column.type = resultType(definition);
    column.typeCode = uint8_t(column.type);
    if (column.type == ColumnType::Text)
        column.length = 0xffff;  // the stored length counts the wrapper; the result is bounded by the row
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        if (!value.is<std::string>())
            throw Error(ErrorKind::Unsupported, "column " + column.name + ": the result is not text");
        // Access stores calculated text compressed where it can.
        return wrapCalculated(encodeJetText(utf8ToUtf16(value.as<std::string>(), "column " + column.name), true));
    }
    case ColumnType::Boolean: {
        // Anything other than a true `bool` is stored as false; true is stored as 0xff.
        const uint8_t byte = value.is<bool>() && value.as<bool>() ? 0xff : 0x00;
        return wrapCalculated(std::vector<uint8_t>{byte});
    }
    case ColumnType::Numeric: {
        ColumnDefinition widest = column;
        widest.precision = 28;
        // The result keeps the scale it has; only its digits are bounded.
        Decimal d = value.is<Decimal>() ? value.as<Decimal>() : coerceValue(widest, value).as<Decimal>();
        return wrapCalculated(encodeDecimalResult(d));
    }
    default: return wrapCalculated(encodeFieldValue(column, value));
    }
}

}  // namespace morvik::jet
