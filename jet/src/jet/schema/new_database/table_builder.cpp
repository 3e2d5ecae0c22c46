/*
 * Turns compact column and index descriptions into a TableDefinition. columnFrom fills each
 * column's length and sort-order fields. defineSystemTable then works out where each column's
 * value sits in a row, resolves index column numbers to names, and copies each real index's flags
 * into the logical indexes that point at it. Columns keep the order they were given in.
 */
#include "jet/schema/new_database/table_builder.h"

#include <string>

namespace morvik::jet {

namespace {

// Supplies the length used when a SystemColumn gives 0. Text and Binary get 510, Memo and Ole get
// 0, Boolean gets 1, and every other type gets its fixedSizeOf size.
uint16_t usualLength(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Binary: return 510;  // 255 characters, 510 bytes
    case ColumnType::Memo:
    case ColumnType::Ole: return 0;
    case ColumnType::Boolean: return 1;
    default: return uint16_t(fixedSizeOf(type));
    }
}

ColumnDefinition columnFrom(const SystemColumn& row, SortOrder sortOrder, SortOrderOn sortOrderOn)
{
    ColumnDefinition column;
    column.name = row.name;
    column.type = row.type;
    // A nonzero typeCode overrides the stored type; with 0, the code of `type` is stored.
    column.typeCode = row.typeCode ? row.typeCode : uint8_t(row.type);
    column.number = row.number;
    column.index = 0;  // Jet leaves the position at zero in its own tables
    column.length = row.length ? row.length : usualLength(row.type);
    column.flags = row.flags;
    column.extFlags = row.extFlags;
    // With a typeCode, typeData fills the sort-order bytes. The low 16 bits become sortOrder and
    // the top byte becomes sortOrderVersion, while bits 16 to 23 are dropped. For example,
    // 0x01000409 gives sortOrder 0x0409 and version 1.
    if (row.typeCode) {
        // The stored definition keeps these four bytes as the sort order's.
        column.sortOrder = uint16_t(row.typeData);
        column.sortOrderVersion = uint8_t(row.typeData >> 24);
    } else if (row.type == ColumnType::Numeric) {
        column.precision = 18;
    } else {
        // Every other column gets the locale. The version is added only under EveryColumn or for
        // textual types, so under TextColumns a Long column keeps the locale alone.
        column.sortOrder = sortOrder.locale;
        if (sortOrderOn == SortOrderOn::EveryColumn || isTextualType(row.type))
            column.sortOrderVersion = sortOrder.version;
    }
    return column;
}

}  // namespace

TableDefinition defineSystemTable(uint8_t tableType, std::initializer_list<SystemColumn> columns,
                                  std::initializer_list<SystemRealIndex> realIndexes,
                                  std::initializer_list<SystemLogicalIndex> logicalIndexes, SortOrder sortOrder,
                                  SortOrderOn sortOrderOn)
{
    TableDefinition table;
    table.tableType = tableType;
    for (const SystemColumn& row : columns) {
        table.columns.push_back(columnFrom(row, sortOrder, sortOrderOn));
        if (!table.columns.back().isFixedLength())
            ++table.variableColumnCount;
    }
    // The maximum column count equals the number of columns defined, since none have been deleted
    // yet.
    table.maxColumnCount = uint16_t(table.columns.size());
    // A row's fixed area holds the fixed-length values in column-number order
    // (Yes/No values live in the null mask); each column records how many
    // variable-length columns come before it in that order.
    for (ColumnDefinition& column : table.columns) {
        // This compares every pair of columns, which is quadratic in the column count and fine for
        // tables this small. In MSysACEs, ACM (#2) follows ObjectId (#0, fixed) and SID (#1,
        // variable), so ACM's fixedOffset becomes ObjectId's length and its variableIndex becomes
        // 1.
        for (const ColumnDefinition& other : table.columns) {
            if (other.number >= column.number)
                continue;
            if (!other.isFixedLength())
                ++column.variableIndex;
            else if (column.isFixedLength() && other.type != ColumnType::Boolean)
                column.fixedOffset = uint16_t(column.fixedOffset + other.length);
        }
        // Variable-length and Boolean columns have no bytes in the fixed area, so whatever the
        // loop added to their offset is cleared; their variableIndex still counts.
        if (!column.isFixedLength() || column.type == ColumnType::Boolean)
            column.fixedOffset = 0;
    }
    // Returns an empty name when no column has that number.
    auto columnNamed = [&](uint16_t number) {
        for (const ColumnDefinition& column : table.columns)
            if (column.number == number)
                return column.name;
        return std::string();
    };
    for (const SystemRealIndex& row : realIndexes) {
        RealIndex real;
        for (uint16_t number : row.columns)
            real.columns.push_back({number, columnNamed(number), true});
        // Every real index gets kAccessFlag on top of the flags it was given.
        real.flags = uint8_t(row.flags | RealIndex::kAccessFlag);
        table.realIndexes.push_back(real);
    }
    for (const SystemLogicalIndex& row : logicalIndexes) {
        IndexDefinition index;
        index.name = row.name;
        index.number = row.number;
        index.realIndex = row.realIndex;
        index.kind = row.kind;
        // realIndex is a position in the list built above; at() throws std::out_of_range if it is
        // past the end.
        const RealIndex& real = table.realIndexes.at(row.realIndex);
        index.columns = real.columns;
        index.unique = real.flags & RealIndex::kUniqueFlag;
        index.ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;
        index.required = real.flags & RealIndex::kRequiredFlag;
        table.indexes.push_back(index);
    }
    return table;
}

}  // namespace morvik::jet
