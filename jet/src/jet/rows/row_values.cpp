/*
 * Decodes the chosen columns of a stored row into Values, reading long values through the given
 * PageTransaction. readRowValues parses the row with RowLayout and dispatches on the kind of
 * column. Long-value fields go through readLongValue, which follows the header to inline data, to
 * a single row, or to a chain of rows. Each of those rows is fetched and copied by
 * longValueRowBytes.
 */
#include "jet/rows/row_values.h"

#include <set>

#include "jet/storage/byte_reader.h"
#include "jet/rows/calculated_value.h"
#include "jet/rows/data_page.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/rows/row_layout.h"
#include "jet/rows/text_codec.h"
#include "jet/rows/value_decoder.h"

namespace morvik::jet {

namespace {

std::vector<uint8_t> longValueRowBytes(const PageTransaction& pages, RowId id)
{
    // Page 0 and pages past the end are rejected before the page is parsed.
    if (id.page == 0 || id.page >= pages.pageCount())
        throw Error(ErrorKind::Corrupt, "a long value points to page " + std::to_string(id.page) +
                                            ", which is outside the file");
    DataPage page(pages.view(id.page), id.page);
    RowSlot slot = page.slot(id.slot);
    if (slot.deleted)
        throw Error(ErrorKind::Corrupt, "a long value points to the deleted row " + id.toString());
    auto bytes = page.rowBytes(slot);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

Bytes readLongValue(const PageTransaction& pages, std::span<const uint8_t> field)
{
    LongValueHeader header = readLongValueHeader(field);
    if (header.storage == LongValueStorage::Inline) {
        auto data = ByteReader(field, "long value").sub(kLongValueHeaderSize, header.length);
        return Bytes(data.begin(), data.end());
    }
    if (header.storage == LongValueStorage::SingleRow) {
        // A single-row value is the whole row, cut to the stated length.
        Bytes row = longValueRowBytes(pages, rowIdFromPointer(header.firstRowPointer));
        if (row.size() < header.length)
            throw Error(ErrorKind::Corrupt, "a long value is shorter than its stated length");
        row.resize(header.length);
        return row;
    }
    Bytes value;
    std::set<uint32_t> visited;
    // Each chain row starts with a 4-byte pointer to the next row, followed by data. The loop
    // stops once the stated length is gathered; a zero pointer before that, or a pointer already
    // seen, means a broken chain.
    for (uint32_t pointer = header.firstRowPointer; value.size() < header.length;) {
        if (pointer == 0 || !visited.insert(pointer).second)
            throw Error(ErrorKind::Corrupt, "a long value chain ends early or loops");
        Bytes row = longValueRowBytes(pages, rowIdFromPointer(pointer));
        pointer = ByteReader(row, "long value row").u32(0);
        // Only what is still missing is taken from a row: a length of 10 over rows with 6 and 8
        // data bytes takes 6, then 4.
        size_t take = std::min<size_t>(row.size() - 4, header.length - value.size());
        value.insert(value.end(), row.begin() + 4, row.begin() + 4 + long(take));
    }
    return value;
}

}  // namespace

std::vector<Value> readRowValues(const PageTransaction& pages, const TableDefinition& table,
                                 std::span<const uint8_t> row, const std::vector<bool>& wanted)
{
    RowLayout layout(row, table);
    std::vector<Value> values(table.columns.size(), Value(Null{}));
    for (size_t i = 0; i < table.columns.size(); ++i) {
        // A wanted vector shorter than the columns leaves the remaining columns null.
        if (i >= wanted.size() || !wanted[i])
            continue;
        const ColumnDefinition& column = table.columns[i];
        // A plain Yes/No value is the null-mask bit itself and has no field bytes.
        if (column.type == ColumnType::Boolean && !column.isCalculated()) {
            values[i] = layout.present(column);
            continue;
        }
        auto bytes = layout.fieldBytes(column);
        if (!bytes)
            continue;
        if (column.isComplex()) {
            values[i] = decodeComplexId(*bytes);
        } else if (column.typeCode != uint8_t(column.type)) {
            values[i] = Bytes(bytes->begin(), bytes->end());
        } else if (column.isCalculated()) {
            values[i] = column.isCalculatedLongText() || isLongValueType(column.type)
                            ? decodeCalculatedValue(column, readLongValue(pages, *bytes))
                            : decodeCalculatedValue(column, *bytes);
        } else if (isLongValueType(column.type)) {
            Bytes value = readLongValue(pages, *bytes);
            // Memo text is decoded to UTF-8; other long values, such as OLE, stay as bytes.
            values[i] = column.type == ColumnType::Memo ? Value(decodeJetText(value)) : Value(std::move(value));
        } else {
            values[i] = decodeFixedValue(column.type, *bytes, column.scale);
        }
    }
    return values;
}

}  // namespace morvik::jet
