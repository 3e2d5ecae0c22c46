/*
 * Gives access to one row's column values, decoding each value only when asked, through
 * decodeColumn and the layout built once at construction. Holding the page pointer keeps the page
 * alive, and with it the row's byte span. Lookups by position and by name both end in the same
 * decode.
 */
#include "jet/rows/row.h"

#include <string>

#include "jet/error.h"
#include "jet/rows/value_decoder.h"

namespace morvik::jet {

// The layout is built from the constructor's parameters, once per row, so each value() call skips
// re-parsing the row's structure.
Row::Row(RowId id, PagePtr page, std::span<const uint8_t> bytes, const TableDefinition& table, PageChannel& channel)
    : id_(id), page_(std::move(page)), bytes_(bytes), table_(&table), channel_(&channel), layout_(bytes, table)
{
}

Value Row::value(size_t columnPosition) const
{
    // A position past the table's column list throws NotFound instead of decoding.
    if (columnPosition >= table_->columns.size())
        throw Error(ErrorKind::NotFound, "column position " + std::to_string(columnPosition) + " does not exist");
    return decodeColumn(layout_, table_->columns[columnPosition], *channel_);
}

Value Row::value(std::string_view columnName) const
{
    const ColumnDefinition* column = table_->findColumn(columnName);
    // Name matching is left to the table definition's findColumn. An unmatched name throws
    // NotFound.
    if (!column)
        throw Error(ErrorKind::NotFound, "no column named " + std::string(columnName));
    return decodeColumn(layout_, *column, *channel_);
}

}  // namespace morvik::jet
