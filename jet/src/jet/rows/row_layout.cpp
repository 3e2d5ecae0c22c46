/*
 * Finds a stored row's offsets once, in the constructor, and then answers per-column questions
 * from them. present reads the column's bit in the trailing null mask. fieldBytes slices either
 * the fixed area, which starts after the two-byte column count at the column's fixed offset, or
 * the variable data, using an offset table read backwards from just before the null mask. The row
 * is held as a span, not a copy, so its bytes must outlive the layout.
 */
#include "jet/rows/row_layout.h"

#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"

namespace morvik::jet {

RowLayout::RowLayout(std::span<const uint8_t> row, const TableDefinition& table) : row_(row)
{
    ByteReader bytes(row, "row");
    columnCount_ = bytes.u16(0);
    // One bit per column, rounded up to whole bytes: 10 columns take (10+7)/8 = 2 bytes.
    size_t nullMaskSize = (size_t(columnCount_) + 7) / 8;
    if (row.size() < 2 + nullMaskSize)
        throw Error(ErrorKind::Corrupt, "a row is too short for its null mask");
    nullMaskStart_ = row.size() - nullMaskSize;
    if (!table.hasVariableColumns()) {
        fixedEnd_ = nullMaskStart_;
        return;
    }
    if (nullMaskStart_ < 4)
        throw Error(ErrorKind::Corrupt, "a row is too short for its variable-column table");
    variableCount_ = bytes.u16(nullMaskStart_ - 2);
    // Counting down from the null mask: the variable count, one offset per variable column with
    // column 0's nearest the count, and the end-of-data offset.
    size_t tableBytes = 2 + size_t(variableCount_) * 2 + 2;
    if (tableBytes + 2 > nullMaskStart_)
        throw Error(ErrorKind::Corrupt, "a row's variable-column table does not fit in the row");
    variableTableEnd_ = nullMaskStart_ - 2;
    dataEnd_ = bytes.u16(nullMaskStart_ - tableBytes);
    // Variable column 0 starts where the fixed area ends; with no variable columns, the fixed area
    // ends at the data end.
    size_t variableStart = variableCount_ > 0 ? bytes.u16(variableTableEnd_ - 2) : dataEnd_;
    // The data end must lie below the offset table, and the fixed area must leave room for the
    // two-byte column count.
    if (dataEnd_ > nullMaskStart_ - tableBytes || variableStart > dataEnd_ || variableStart < 2)
        throw Error(ErrorKind::Corrupt, "a row's variable data lies outside the row");
    fixedEnd_ = variableStart;
}

bool RowLayout::present(const ColumnDefinition& column) const
{
    if (column.number >= columnCount_)
        return false;
    // Column 10, for example, is bit 2 of mask byte 1.
    uint8_t maskByte = row_[nullMaskStart_ + column.number / 8];
    return (maskByte >> (column.number % 8)) & 1;
}

std::optional<std::span<const uint8_t>> RowLayout::fieldBytes(const ColumnDefinition& column) const
{
    if (!present(column))
        return std::nullopt;
    if (column.isFixedLength()) {
        size_t size = fixedSizeOf(column.type);
        // A fixed size of 0 means the type has no set width, so the column's own length is used.
        if (size == 0)
            size = column.length;
        size_t start = 2 + size_t(column.fixedOffset);
        if (start + size > fixedEnd_)
            return std::nullopt;  // the column was added after this row was written
        return row_.subspan(start, size);
    }
    if (column.variableIndex >= variableCount_)
        return std::nullopt;
    ByteReader bytes(row_, "row");
    size_t start = bytes.u16(variableTableEnd_ - 2 - size_t(column.variableIndex) * 2);
    // A variable column ends where the next one starts; the last one ends at the data end.
    size_t end = column.variableIndex + 1u < variableCount_
                     ? bytes.u16(variableTableEnd_ - 2 - size_t(column.variableIndex + 1) * 2)
                     : dataEnd_;
    if (start > end || end > dataEnd_)
        throw Error(ErrorKind::Corrupt, "column " + column.name + " has its bytes outside the row");
    return row_.subspan(start, end - start);
}

}  // namespace morvik::jet
