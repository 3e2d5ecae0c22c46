#include "jet/schema/new_database/system_tables.h"

#include <initializer_list>

namespace morvik::jet {

namespace {

// Column flags as the Jet provider sets them on its own tables: every column
// updatable (0x02) with bit 0x10 set, fixed-length ones flagged as such, and
// the two security-id columns (Owner, SID) with bit 0x20 as well.
constexpr uint8_t kVariableColumn = 0x12;
constexpr uint8_t kFixedColumn = 0x12 | ColumnDefinition::kFixedLengthFlag;
constexpr uint8_t kSecurityIdColumn = 0x32;
// Real-index flags: Jet 4 sets 0x80 on every index it makes.
constexpr uint8_t kJet4IndexFlag = 0x80;

struct ColumnRow {
    const char* name;
    ColumnType type;
    uint16_t number;  // creation order; the stored (ordinal) order is by name
    uint8_t flags;
};

struct RealIndexRow {
    std::initializer_list<uint16_t> columns;  // column numbers, ascending
    uint8_t flags;
};

struct LogicalIndexRow {
    const char* name;
    uint32_t number;
    uint32_t realIndex;
    IndexKind kind;
};

uint16_t storedLength(ColumnType type)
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

TableDefinition define(std::initializer_list<ColumnRow> columns, std::initializer_list<RealIndexRow> realIndexes,
                       std::initializer_list<LogicalIndexRow> logicalIndexes, uint16_t sortOrder)
{
    TableDefinition table;
    table.tableType = TableDefinition::kSystemTable;
    for (const ColumnRow& row : columns) {
        ColumnDefinition column;
        column.name = row.name;
        column.type = row.type;
        column.typeCode = uint8_t(row.type);
        column.number = row.number;
        column.index = 0;  // Jet leaves the position at zero in its own tables
        column.length = storedLength(row.type);
        column.sortOrder = sortOrder;
        column.flags = row.flags;
        table.columns.push_back(column);
        if (!column.isFixedLength())
            ++table.variableColumnCount;
    }
    table.maxColumnCount = uint16_t(table.columns.size());
    // A row's fixed area holds the fixed-length values in column-number order
    // (Yes/No values live in the null mask); each column records how many
    // variable-length columns come before it in that order.
    for (ColumnDefinition& column : table.columns) {
        for (const ColumnDefinition& other : table.columns) {
            if (other.number >= column.number)
                continue;
            if (!other.isFixedLength())
                ++column.variableIndex;
            else if (column.isFixedLength() && other.type != ColumnType::Boolean)
                column.fixedOffset = uint16_t(column.fixedOffset + other.length);
        }
        if (!column.isFixedLength() || column.type == ColumnType::Boolean)
            column.fixedOffset = 0;
    }
    auto columnNamed = [&](uint16_t number) {
        for (const ColumnDefinition& column : table.columns)
            if (column.number == number)
                return column.name;
        return std::string();
    };
    for (const RealIndexRow& row : realIndexes) {
        RealIndex real;
        for (uint16_t number : row.columns)
            real.columns.push_back({number, columnNamed(number), true});
        real.flags = uint8_t(row.flags | kJet4IndexFlag);
        table.realIndexes.push_back(real);
    }
    for (const LogicalIndexRow& row : logicalIndexes) {
        IndexDefinition index;
        index.name = row.name;
        index.number = row.number;
        index.realIndex = row.realIndex;
        index.kind = row.kind;
        const RealIndex& real = table.realIndexes.at(row.realIndex);
        index.columns = real.columns;
        index.unique = real.flags & RealIndex::kUniqueFlag;
        index.ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;
        index.required = real.flags & RealIndex::kRequiredFlag;
        table.indexes.push_back(index);
    }
    return table;
}

}  // namespace

std::vector<SystemTable> systemTables(uint16_t sortOrder)
{
    using T = ColumnType;
    const uint8_t unique = RealIndex::kUniqueFlag;
    std::vector<SystemTable> tables;
    tables.push_back({"MSysObjects",
                      define(
                          {
                              {"Connect", T::Memo, 9, kVariableColumn},
                              {"Database", T::Memo, 8, kVariableColumn},
                              {"DateCreate", T::DateTime, 4, kFixedColumn},
                              {"DateUpdate", T::DateTime, 5, kFixedColumn},
                              {"Flags", T::Long, 7, kFixedColumn},
                              {"ForeignName", T::Text, 10, kVariableColumn},
                              {"Id", T::Long, 0, kFixedColumn},
                              {"Lv", T::Ole, 13, kVariableColumn},
                              {"LvExtra", T::Ole, 16, kVariableColumn},
                              {"LvModule", T::Ole, 15, kVariableColumn},
                              {"LvProp", T::Ole, 14, kVariableColumn},
                              {"Name", T::Text, 2, kVariableColumn},
                              {"Owner", T::Binary, 6, kSecurityIdColumn},
                              {"ParentId", T::Long, 1, kFixedColumn},
                              {"RmtInfoLong", T::Ole, 12, kVariableColumn},
                              {"RmtInfoShort", T::Binary, 11, kVariableColumn},
                              {"Type", T::Integer, 3, kFixedColumn},
                          },
                          {{{1, 2}, unique}, {{0}, unique}},
                          {{"Id", 1, 1, IndexKind::PrimaryKey}, {"ParentIdName", 0, 0, IndexKind::Normal}},
                          sortOrder)});
    tables.push_back({"MSysACEs",
                      define(
                          {
                              {"ACM", T::Long, 2, kFixedColumn},
                              {"FInheritable", T::Boolean, 3, kFixedColumn},
                              {"ObjectId", T::Long, 0, kFixedColumn},
                              {"SID", T::Binary, 1, kSecurityIdColumn},
                          },
                          {{{0}, RealIndex::kRequiredFlag}}, {{"ObjectId", 0, 0, IndexKind::Normal}}, sortOrder)});
    tables.push_back({"MSysQueries",
                      define(
                          {
                              {"Attribute", T::Byte, 1, kFixedColumn},
                              {"Expression", T::Memo, 5, kVariableColumn},
                              {"Flag", T::Integer, 6, kFixedColumn},
                              {"LvExtra", T::Long, 7, kFixedColumn},
                              {"Name1", T::Text, 3, kVariableColumn},
                              {"Name2", T::Text, 4, kVariableColumn},
                              {"ObjectId", T::Long, 0, kFixedColumn},
                              {"Order", T::Binary, 2, kVariableColumn},
                          },
                          {{{0, 1, 2}, unique}}, {{"ObjectIdAttribute", 0, 0, IndexKind::PrimaryKey}}, sortOrder)});
    const uint8_t ignoreNulls = RealIndex::kIgnoreNullsFlag;
    tables.push_back({"MSysRelationships",
                      define(
                          {
                              {"ccolumn", T::Long, 2, kFixedColumn},
                              {"grbit", T::Long, 1, kFixedColumn},
                              {"icolumn", T::Long, 3, kFixedColumn},
                              {"szColumn", T::Text, 5, kVariableColumn},
                              {"szObject", T::Text, 4, kVariableColumn},
                              {"szReferencedColumn", T::Text, 7, kVariableColumn},
                              {"szReferencedObject", T::Text, 6, kVariableColumn},
                              {"szRelationship", T::Text, 0, kVariableColumn},
                          },
                          {{{0}, ignoreNulls}, {{4}, ignoreNulls}, {{6}, ignoreNulls}},
                          {{"szObject", 1, 1, IndexKind::Normal},
                           {"szReferencedObject", 2, 2, IndexKind::Normal},
                           {"szRelationship", 0, 0, IndexKind::Normal}},
                          sortOrder)});
    return tables;
}

}  // namespace morvik::jet
