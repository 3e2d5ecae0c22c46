/*
 * Builds the byte keys of index entries so that comparing keys as unsigned bytes gives the order
 * of the indexed values. encodeIndexKey walks the index's columns in order, finds each in the
 * table definition by number and appends that column's part through appendIndexKeyColumn: a flag
 * byte that separates null from non-null, then an encoding chosen by type, with the value bytes
 * inverted for a descending column. The reason functions report without throwing why a key cannot
 * be built (an unknown type, OLE Object, a text sort order without a sort table), and
 * appendIndexKeyColumn throws Unsupported for the same reasons.
 */
#include "jet/indexes/index_key.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "jet/error.h"
#include "jet/rows/text_encoder.h"
#include "jet/indexes/text_index_key.h"
#include "jet/rows/value_encoder.h"

namespace morvik::jet {
namespace {

// Ascending, a null's flag 0x00 sorts before a value's 0x7f; descending, the null's 0xff sorts
// after the value's 0x80, so nulls come last.
constexpr uint8_t kValueFlagAscending = 0x7f;
constexpr uint8_t kValueFlagDescending = 0x80;
constexpr uint8_t kNullFlagAscending = 0x00;
constexpr uint8_t kNullFlagDescending = 0xff;
// Yes/No value bytes; which one a value gets also depends on the direction.
constexpr uint8_t kYes = 0x00;
constexpr uint8_t kNo = 0xff;
// Binary data is keyed in groups of 8 bytes; a 9 after a group means more follow, while the last
// group is followed by its used length 1..8, which stays below 9, so an 8-byte value sorts before
// a 9-byte value with the same first 8 bytes.
constexpr size_t kBinaryGroup = 8;
constexpr uint8_t kMoreGroups = 9;
constexpr size_t kComplexIdSize = 4;

void invert(std::vector<uint8_t>& bytes, size_t from)
{
    for (size_t i = from; i < bytes.size(); ++i)
        bytes[i] = uint8_t(~bytes[i]);
}

template <typename Unsigned>
void appendBigEndian(std::vector<uint8_t>& key, Unsigned value)
{
    // Most significant byte first, so byte-wise comparison compares the high bytes first.
    for (int shift = 8 * int(sizeof(Unsigned) - 1); shift >= 0; shift -= 8)
        key.push_back(uint8_t(value >> shift));
}

// Two's complement with the sign bit flipped sorts as unsigned bytes.
template <typename Signed>
void appendInteger(std::vector<uint8_t>& key, Signed value, bool ascending)
{
    using Unsigned = std::make_unsigned_t<Signed>;
    size_t start = key.size();
    // Flipping the sign bit: for int16_t, -1 (0xffff) becomes 0x7fff and 1 becomes 0x8001, so -1
    // sorts first.
    appendBigEndian(key, Unsigned(Unsigned(value) ^ (Unsigned(1) << (8 * sizeof(Signed) - 1))));
    if (!ascending)
        invert(key, start);
}

// IEEE bits: flipping the sign bit of positive numbers and every bit of
// negative ones makes them sort as unsigned bytes.
template <typename Unsigned>
void appendFloatingBits(std::vector<uint8_t>& key, Unsigned bits, bool ascending)
{
    constexpr Unsigned sign = Unsigned(1) << (8 * sizeof(Unsigned) - 1);
    const bool negative = bits & sign;
    size_t start = key.size();
    // For float, 1.0 (0x3f800000) becomes 0xbf800000 and -1.0 (0xbf800000) becomes 0x407fffff, so
    // -1.0 sorts first, and a larger magnitude among negatives gives smaller bytes.
    appendBigEndian(key, negative ? Unsigned(~bits) : Unsigned(bits ^ sign));
    if (!ascending)
        invert(key, start);
}

void appendDecimal(std::vector<uint8_t>& key, const Decimal& value, bool ascending, DecimalKeyForm form)
{
    // A zero marked negative is keyed as positive, so -0 and 0 share one key.
    const bool negative = value.negative && value.unscaled != 0;
    size_t start = key.size();
    key.push_back(0xff);
    appendBigEndian(key, value.unscaled);
    // Negatives are inverted when ascending and positives when descending: an ascending negative's
    // sign byte becomes 0x00, below a positive's 0xff, and a larger magnitude then gives smaller
    // bytes.
    if (negative == ascending)
        invert(key, start);
    // In this form the sign byte is rewritten after any inversion, so it shows the sign alone
    // (0x00 negative, 0xff otherwise) in both directions.
    if (form == DecimalKeyForm::SignByteAfterInversion)
        key[start] = negative ? 0x00 : 0xff;
}

void appendBinary(std::vector<uint8_t>& key, const uint8_t* data, size_t size, bool ascending)
{
    for (size_t at = 0; at < size; at += kBinaryGroup) {
        size_t used = std::min(kBinaryGroup, size - at);
        size_t start = key.size();
        key.insert(key.end(), data + at, data + at + used);
        key.insert(key.end(), kBinaryGroup - used, 0);
        // The final group, possibly short and zero padded, carries the count of real bytes instead
        // of the continuation marker.
        bool last = at + kBinaryGroup >= size;
        if (last)
            key.push_back(uint8_t(used));
        if (!ascending)
            invert(key, start);
        if (!last)
            key.push_back(kMoreGroups);
    }
}

void appendGuid(std::vector<uint8_t>& key, const Guid& guid, bool ascending)
{
    // Stored as the in-memory structure; the key takes the text order.
    const auto& b = guid.bytes;
    // The bytes of the first three fields (4, 2 and 2 bytes) are reversed and the last 8 kept,
    // then the 16 bytes are keyed as binary.
    uint8_t ordered[16] = {b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6]};
    std::memcpy(ordered + 8, b.data() + 8, 8);
    appendBinary(key, ordered, sizeof ordered, ascending);
}

void appendComplexId(std::vector<uint8_t>& key, const ColumnDefinition& column, bool ascending, const Value& value)
{
    if (value.isNull()) {
        key.push_back(ascending ? kNullFlagAscending : kNullFlagDescending);
        return;
    }
    // Rows decode the id as the Long it is (value_decoder.h).
    if (value.is<int32_t>()) {
        key.push_back(ascending ? kValueFlagAscending : kValueFlagDescending);
        appendInteger(key, value.as<int32_t>(), ascending);
        return;
    }
    // The other accepted form is the raw 4 stored bytes; anything else is Corrupt, and a non-Bytes
    // value is reported as 0 bytes.
    if (!value.is<Bytes>() || value.as<Bytes>().size() != kComplexIdSize)
        throw Error(ErrorKind::Corrupt, "the complex column \"" + column.name + "\" holds " +
                                            std::to_string(value.is<Bytes>() ? value.as<Bytes>().size() : 0) +
                                            " bytes instead of its 4-byte id");
    const Bytes& stored = value.as<Bytes>();
    key.push_back(ascending ? kValueFlagAscending : kValueFlagDescending);
    // Reads the bytes little-endian, so 01 00 00 00 gives 1, keyed like a Long.
    appendInteger(key, int32_t(stored[0] | stored[1] << 8 | stored[2] << 16 | uint32_t(stored[3]) << 24), ascending);
}

// The column's position in the definition's column list, or -1.
std::ptrdiff_t findColumnByNumber(const TableDefinition& table, uint16_t number)
{
    for (size_t position = 0; position < table.columns.size(); ++position)
        if (table.columns[position].number == number)
            return std::ptrdiff_t(position);
    return -1;
}

std::string hex16(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%x", unsigned(value));
    return text;
}

std::string columnUnsupportedReason(const ColumnDefinition& column)
{
    // A stored type code that the decoded type does not reproduce marks an unknown type; complex
    // columns are exempt, since they are keyed by their id.
    if (column.typeCode != uint8_t(column.type) && !column.isComplex())
        return "the index on column \"" + column.name + "\" has a column type this program does not know, " +
               "whose keys it cannot build";
    if (column.type == ColumnType::Ole)
        return "the index on column \"" + column.name + "\" is over an OLE Object column, whose keys this " +
               "program cannot build";
    // Text and Memo keys need a sort table for the column's own sort order and version.
    if (isTextualType(column.type) && !canEncodeTextSortOrder(column.sortOrder, column.sortOrderVersion))
        return "the index on column \"" + column.name + "\" uses sort order " + hex16(column.sortOrder) +
               (column.sortOrderVersion ? " version " + std::to_string(column.sortOrderVersion) : "") +
               ", whose keys this program cannot build (only the General sort order, legacy or of Access 2010, "
               "is supported)";
    return {};
}

}  // namespace

bool canEncodeTextSortOrder(uint16_t sortOrder, uint8_t sortOrderVersion)
{
    // A sort order can be encoded exactly when textSortTable has a table for its id and version.
    return textSortTable(SortOrder{sortOrder, sortOrderVersion}) != nullptr;
}

bool canEncodeTextSortOrder(const DatabaseHeader& header)
{
    return textSortTable(header.textSortOrder()) != nullptr;
}

// Checks the index's columns in order and returns the first reason found, or an empty string when
// every part can be built.
std::string indexKeyUnsupportedReason(const TableDefinition& table, const RealIndex& index)
{
    for (const auto& indexColumn : index.columns) {
        std::ptrdiff_t position = findColumnByNumber(table, indexColumn.columnNumber);
        if (position < 0)
            return "an index refers to column number " + std::to_string(indexColumn.columnNumber) +
                   ", which the table does not have";
        if (std::string reason = columnUnsupportedReason(table.columns[size_t(position)]); !reason.empty())
            return reason;
    }
    return {};
}

// The first reason over all the table's real indexes, in their stored order; empty when every
// index can be keyed.
std::string indexKeysUnsupportedReason(const TableDefinition& table)
{
    for (const auto& index : table.realIndexes)
        if (std::string reason = indexKeyUnsupportedReason(table, index); !reason.empty())
            return reason;
    return {};
}

void appendIndexKeyColumn(std::vector<uint8_t>& key, const ColumnDefinition& column, bool ascending,
                          const Value& value, const FileFormat& format)
{
    // The same checks as indexKeyUnsupportedReason, so a caller that skipped them gets Unsupported
    // here and no key is built.
    if (std::string reason = columnUnsupportedReason(column); !reason.empty())
        throw Error(ErrorKind::Unsupported, reason);
    if (column.isComplex()) {
        appendComplexId(key, column, ascending, value);
        return;
    }

    if (column.type == ColumnType::Boolean) {
        // Yes/No has no null: a missing value is No.
        bool yes = !value.isNull() && coerceValue(column, value).as<bool>();
        key.push_back(ascending ? kValueFlagAscending : kValueFlagDescending);
        // Ascending, Yes gets 0x00 and sorts before No; descending swaps the bytes, so No comes
        // first.
        key.push_back(yes == ascending ? kYes : kNo);
        return;
    }
    // The value is converted to the column's type before keying; a value that comes out null takes
    // only the null flag.
    Value stored = coerceValue(column, value);
    if (stored.isNull()) {
        key.push_back(ascending ? kNullFlagAscending : kNullFlagDescending);
        return;
    }
    key.push_back(ascending ? kValueFlagAscending : kValueFlagDescending);
    // Inversion starts after the flag byte, which already depends on the direction.
    size_t start = key.size();
    switch (column.type) {
    case ColumnType::Byte:
        key.push_back(stored.as<uint8_t>());
        if (!ascending)
            invert(key, start);
        break;
    case ColumnType::Integer: appendInteger(key, stored.as<int16_t>(), ascending); break;
    case ColumnType::Long: appendInteger(key, stored.as<int32_t>(), ascending); break;
    case ColumnType::Currency: appendInteger(key, stored.as<Currency>().units, ascending); break;
    case ColumnType::Single: appendFloatingBits(key, std::bit_cast<uint32_t>(stored.as<float>()), ascending); break;
    case ColumnType::Double: appendFloatingBits(key, std::bit_cast<uint64_t>(stored.as<double>()), ascending); break;
    case ColumnType::DateTime:
        appendFloatingBits(key, std::bit_cast<uint64_t>(stored.as<DateTime>().days), ascending);
        break;
    case ColumnType::BigInt: appendInteger(key, stored.as<int64_t>(), ascending); break;
    case ColumnType::DateTimeExt: {
        // Keyed from the field's stored bytes, grouped as binary.
        const std::vector<uint8_t> bytes = encodeFieldValue(column, stored);
        appendBinary(key, bytes.data(), bytes.size(), ascending);
        break;
    }
    // The file format decides where the decimal sign byte is placed.
    case ColumnType::Numeric: appendDecimal(key, stored.as<Decimal>(), ascending, format.decimalKeys); break;
    case ColumnType::Guid: appendGuid(key, stored.as<Guid>(), ascending); break;
    case ColumnType::Binary: {
        const Bytes& bytes = stored.as<Bytes>();
        appendBinary(key, bytes.data(), bytes.size(), ascending);
        break;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        // Text goes to UTF-16 and is keyed through the column's sort table;
        // columnUnsupportedReason has already refused a sort order without one, so the table is
        // present.
        std::vector<uint16_t> units = utf8ToUtf16(stored.as<std::string>(), column.name);
        std::u16string text(units.begin(), units.end());
        appendTextKey(key, text, ascending, *textSortTable(SortOrder{column.sortOrder, column.sortOrderVersion}));
        break;
    }
    // Never reached: Yes/No returns early and OLE Object is refused at the start.
    case ColumnType::Boolean:
    case ColumnType::Ole: break;  // handled above
    }
}

std::vector<uint8_t> encodeIndexKey(const TableDefinition& table, const RealIndex& index,
                                    const std::vector<Value>& row)
{
    std::vector<uint8_t> key;
    // Parts are joined in index column order, so the first column decides the order and later ones
    // break ties; each part begins with its own flag byte.
    for (const auto& indexColumn : index.columns) {
        std::ptrdiff_t position = findColumnByNumber(table, indexColumn.columnNumber);
        if (position < 0)
            throw Error(ErrorKind::Corrupt, "an index refers to column number " +
                                                std::to_string(indexColumn.columnNumber) +
                                                ", which the table does not have");
        const ColumnDefinition& column = table.columns[size_t(position)];
        // The row is indexed by definition position, so a row shorter than the column list is
        // refused as Corrupt.
        if (size_t(position) >= row.size())
            throw Error(ErrorKind::Corrupt, "the row has no value for column \"" + column.name + "\"");
        appendIndexKeyColumn(key, column, indexColumn.ascending, row[size_t(position)], *table.format);
    }
    return key;
}

}  // namespace morvik::jet
