/*
 * Builds the definitions of the tables a new database starts with. addCatalogTables appends the
 * four catalog tables through defineSystemTable, using the new file's sort order. systemTables
 * then lets addAceSystemTables append more, but only when the format's features include complex
 * columns. The list keeps the order of the push_back calls, with MSysObjects first.
 * systemTableNamed looks a table up in that list.
 */
#include "jet/schema/new_database/system_tables.h"

#include <stdexcept>

#include "jet/schema/new_database/ace_system_tables.h"
#include "jet/schema/new_database/table_builder.h"

namespace morvik::jet {

namespace {

// Column flags as the Jet provider sets them on its own tables: every column
// updatable (0x02) with bit 0x10 set, fixed-length ones flagged as such, and
// the two security-id columns (Owner, SID) with bit 0x20 as well.
constexpr uint8_t kVariableColumn = 0x12;
// Binary columns are variable-length, so Owner and SID never get kFixedLengthFlag; their 0x32 is
// the variable-column value 0x12 with 0x20 added.
constexpr uint8_t kFixedColumn = 0x12 | ColumnDefinition::kFixedLengthFlag;
constexpr uint8_t kSecurityIdColumn = 0x32;

// Columns are listed by name, as they are stored; the third field is the creation number, which
// sets the row layout. Real indexes name columns by those numbers, and each logical index names a
// real index by its position in the real-index list.
void addCatalogTables(std::vector<SystemTable>& tables, SortOrder sortOrder)
{
    using T = ColumnType;
    const uint8_t unique = RealIndex::kUniqueFlag;
    const uint8_t system = TableDefinition::kSystemTable;
    // Real index 0 covers ParentId (1) and Name (2) and is unique; real index 1 covers Id (0).
    // Logical index number 1, "Id", points at real index 1 as the primary key, and "ParentIdName"
    // (number 0) points at real index 0.
    tables.push_back({"MSysObjects",
                      defineSystemTable(system,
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
    // The one real index, on ObjectId (0), is required but not unique, so an object can have
    // several permission rows.
    tables.push_back({"MSysACEs", defineSystemTable(system,
                                                    {
                                                        {"ACM", T::Long, 2, kFixedColumn},
                                                        {"FInheritable", T::Boolean, 3, kFixedColumn},
                                                        {"ObjectId", T::Long, 0, kFixedColumn},
                                                        {"SID", T::Binary, 1, kSecurityIdColumn},
                                                    },
                                                    {{{0}, RealIndex::kRequiredFlag}},
                                                    {{"ObjectId", 0, 0, IndexKind::Normal}}, sortOrder)});
    // ObjectId (0), Attribute (1) and Order (2) together form one unique real index, used as the
    // primary key.
    tables.push_back({"MSysQueries", defineSystemTable(system,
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
                                                       {{{0, 1, 2}, unique}},
                                                       {{"ObjectIdAttribute", 0, 0, IndexKind::PrimaryKey}},
                                                       sortOrder)});
    // Each of the three real indexes below covers a single column and skips null keys.
    const uint8_t ignoreNulls = RealIndex::kIgnoreNullsFlag;
    // The real indexes are szRelationship (0), szObject (4) and szReferencedObject (6), at
    // positions 0, 1 and 2; logical indexes 1, 2 and 0 map onto them by the same positions.
    tables.push_back({"MSysRelationships",
                      defineSystemTable(system,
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
}

}  // namespace

// The four catalog tables always come first, so MSysObjects is element 0 whatever the format.
std::vector<SystemTable> systemTables(const FileFormat& format, SortOrder sortOrder, const NewNames& names)
{
    std::vector<SystemTable> tables;
    addCatalogTables(tables, sortOrder);
    if (format.features.complexColumns)
        addAceSystemTables(tables, format, sortOrder, names);
    return tables;
}

const SystemTable& systemTableNamed(const std::vector<SystemTable>& tables, const std::string& name)
{
    for (const SystemTable& table : tables)
        if (table.name == name)
            return table;
    // The search compares names exactly, so a name that differs only in case is treated as
    // missing.
    throw std::out_of_range("no system table " + name);
}

}  // namespace morvik::jet
