/*
 * Builds the stored bytes of one row from a table definition and one pre-encoded field per column,
 * in the table's column order. The row starts with a 16-bit column count, then the fixed area at
 * each column's fixed offset, then the variable data in variable-index order. It ends with a
 * trailer that is read from the end: the null mask, the variable column count, the offset table
 * and the data end. The mask has one bit per column number, set when the field is present; a
 * Yes/No column's bit is its present flag.
 */
#include "jet/rows/row_encoder.h"

#include <algorithm>
#include <string>

#include "jet/rows/column_type.h"
#include "jet/error.h"

namespace morvik::jet {

namespace {

// Writes little-endian and keeps only the low 16 bits.
void putU16(std::vector<uint8_t>& out, size_t value)
{
    out.push_back(uint8_t(value & 0xff));
    out.push_back(uint8_t((value >> 8) & 0xff));
}

// Types with no fixed size of their own take the column's declared length.
size_t fixedSize(const ColumnDefinition& column)
{
    size_t size = fixedSizeOf(column.type);
    return size == 0 ? column.length : size;
}

}  // namespace

std::vector<uint8_t> encodeRow(const TableDefinition& table, const std::vector<FieldContent>& fields)
{
    if (fields.size() != table.columns.size())
        throw Error(ErrorKind::Corrupt, "a row needs one field for each column");
    // The count is the largest of maxColumnCount, the number of columns and the highest column
    // number plus one, so every column number has a mask bit. For example, numbers 0, 1 and 5 with
    // maxColumnCount 4 give 6, and a one-byte mask.
    uint16_t columnCount = std::max<uint16_t>(table.maxColumnCount, uint16_t(table.columns.size()));
    for (const auto& column : table.columns)
        columnCount = std::max<uint16_t>(columnCount, uint16_t(column.number + 1));
    std::vector<uint8_t> nullMask((columnCount + 7) / 8, 0);
    auto markPresent = [&](const ColumnDefinition& column) {
        nullMask[column.number / 8] |= uint8_t(1u << (column.number % 8));
    };

    std::vector<uint8_t> row;
    putU16(row, columnCount);
    // The fixed area: every fixed column gets its room, null or not.
    size_t fixedEnd = 0;
    // The fixed area reaches as far as the furthest-reaching fixed column.
    for (const auto& column : table.columns)
        if (column.isFixedLength() && column.type != ColumnType::Boolean)
            fixedEnd = std::max(fixedEnd, size_t(column.fixedOffset) + fixedSize(column));
    // The fixed area is zero-filled, so absent fixed columns keep zeros with their bit clear.
    row.resize(2 + fixedEnd, 0);
    std::vector<const ColumnDefinition*> variable;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDefinition& column = table.columns[i];
        const FieldContent& field = fields[i];
        if (column.type == ColumnType::Boolean) {
            if (field.present)
                markPresent(column);
            continue;
        }
        if (!column.isFixedLength()) {
            variable.push_back(&column);
            continue;
        }
        if (!field.present)
            continue;
        if (field.bytes.size() != fixedSize(column))
            throw Error(ErrorKind::Corrupt, "column " + column.name + " needs " + std::to_string(fixedSize(column)) +
                                                " bytes");
        // fixedOffset counts from just after the two-byte column count.
        std::copy(field.bytes.begin(), field.bytes.end(), row.begin() + 2 + column.fixedOffset);
        markPresent(column);
    }

    if (table.hasVariableColumns()) {
        // Sorting by variable index lays the data out in offset-table order, whatever the order of
        // the column list.
        std::sort(variable.begin(), variable.end(),
                  [](const auto* a, const auto* b) { return a->variableIndex < b->variableIndex; });
        std::vector<size_t> offsets(table.variableColumnCount, 0);
        size_t next = 0;  // the next offset-table entry to fill
        for (const ColumnDefinition* column : variable) {
            if (column->variableIndex >= offsets.size())
                throw Error(ErrorKind::Corrupt, "column " + column->name + " has a variable-column index past the table's count");
            // Entries of deleted columns take the offset of the next column: no bytes.
            while (next <= column->variableIndex)
                offsets[next++] = row.size();
            // The field's index is recovered from the column's position in table.columns, because
            // fields run parallel to columns.
            const FieldContent& field = fields[size_t(column - table.columns.data())];
            // An absent field adds no bytes and leaves its bit clear, so its offset equals the
            // next one.
            if (field.present) {
                row.insert(row.end(), field.bytes.begin(), field.bytes.end());
                markPresent(*column);
            }
        }
        while (next < offsets.size())
            offsets[next++] = row.size();
        size_t dataEnd = row.size();
        size_t trailer = 2 + offsets.size() * 2 + 2 + nullMask.size();
        // Padding goes between the data and the trailer. The data end is recorded before the
        // padding, so it is not counted as part of the last column. For example, three variable
        // columns and a one-byte mask give a trailer of 2 + 6 + 2 + 1 = 11 bytes.
        if (dataEnd + trailer < kMinRowSize)
            row.resize(kMinRowSize - trailer, 0);
        putU16(row, dataEnd);
        // Offsets are written last to first so that, reading backward from the count, entry 0
        // comes first.
        for (size_t i = offsets.size(); i-- > 0;)
            putU16(row, offsets[i]);
        putU16(row, offsets.size());
    } else if (row.size() + nullMask.size() < kMinRowSize) {
        row.resize(kMinRowSize - nullMask.size(), 0);
    }
    row.insert(row.end(), nullMask.begin(), nullMask.end());
    if (row.size() > kMaxRowSize)
        throw Error(ErrorKind::Unsupported, "the row would take " + std::to_string(row.size()) +
                                                " bytes; a row holds at most " + std::to_string(kMaxRowSize));
    // 0x1fff equals DataPage::kOffsetMask, the largest row offset a slot entry can hold.
    if (row.size() > 0x1fff)
        throw Error(ErrorKind::Unsupported, "the row is too long");
    return row;
}

}  // namespace morvik::jet
