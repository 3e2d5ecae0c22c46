/*
 * Builds the descriptions of the tables that an ACE file adds beyond the engine's own: the
 * complex-type templates and their column catalog, Access's storage and navigation-pane tables,
 * and optionally MSysResources with the flat table that holds its attachments. Each helper returns
 * a SystemTable: a name, a definition from defineSystemTable, MSysObjects flags, whether the table
 * has an owner, and an access class. Those last three fields decide the catalog and permission
 * rows written for the table later. addAceSystemTables appends these descriptions to the caller's
 * list in an order that depends on the file's version byte. The themeResources feature decides
 * whether MSysResources and its flat table are included.
 */
#include "jet/schema/new_database/ace_system_tables.h"

#include "jet/schema/new_database/table_builder.h"

namespace morvik::jet
{

namespace
{

using T = ColumnType;

// Column flags as Access sets them on the tables it adds: updatable (0x02),
// fixed-length (0x01), autonumber (0x04); the engine's catalog columns also
// have 0x10. Access's own tables store even numbers and dates as
// variable-length values.
constexpr uint8_t kVariable = 0x02;
// These values combine the bits named above: 0x03 is updatable plus fixed, 0x06 is updatable plus
// autonumber, and 0x07 is all three.
constexpr uint8_t kFixed = 0x03;
constexpr uint8_t kVariableAutoNumber = 0x06;
constexpr uint8_t kFixedAutoNumber = 0x07;
// The catalog variants add 0x10 to the same combinations, for example 0x12 = 0x10 | 0x02.
constexpr uint8_t kCatalogVariable = 0x12;
constexpr uint8_t kCatalogFixed = 0x13;
constexpr uint8_t kCatalogAutoNumber = 0x17;
// Extended flags: a column of a complex type's template or flat table, the
// flat table's key back to its own rows and to the row of the table whose
// column it holds the values of.
constexpr uint8_t kComplexValueColumn = 0x10;
constexpr uint8_t kFlatRowKey = 0x08;
constexpr uint8_t kFlatOwnerKey = 0x04;

// Index flags are taken from RealIndex, so they match the bits that the reading side tests.
constexpr uint8_t kUnique = RealIndex::kUniqueFlag;
constexpr uint8_t kIgnoreNulls = RealIndex::kIgnoreNullsFlag;
constexpr uint8_t kRequired = RealIndex::kRequiredFlag;

// MSysObjects Flags of the tables Access adds.
constexpr int32_t kComplexTemplateFlags = int32_t(0x80030000u);
constexpr int32_t kFlatTableFlags = int32_t(0x800a0000u);
constexpr int32_t kAccessTableFlags = 0x0000000a;  // hidden system object of Access
constexpr int32_t kResourcesFlags = 0x0004000a;

// A complex type's template: the columns a complex column of that type has.
SystemTable complexTemplate(const char* name, std::initializer_list<SystemColumn> columns, SortOrder sortOrder)
{
    // A template has no real or logical indexes, hence the two empty lists.
    SystemTable table{name, defineSystemTable(TableDefinition::kUserTable, columns, {}, {}, sortOrder)};
    table.catalogFlags = kComplexTemplateFlags;
    // With no owner, the catalog row for the table gets no Owner value.
    table.hasOwner = false;
    // ReadOnly gives the owner system-object rights and the Users group read rights in the
    // permission rows.
    table.access = TableAccess::ReadOnly;
    return table;
}

// Tables default to the hidden-system flags unless a caller passes others.
SystemTable accessTable(const char* name, TableDefinition definition, TableAccess access,
                        int32_t flags = kAccessTableFlags)
{
    SystemTable table{name, std::move(definition)};
    table.catalogFlags = flags;
    table.access = access;
    return table;
}

void addComplexTables(std::vector<SystemTable>& tables, SortOrder sortOrder)
{
    // Column entries list name, type, column number and flags. The list runs alphabetically, while
    // the numbers follow their own order. Index keys name columns by these numbers. For example,
    // real index 0, {4}, is ComplexID, which is unique and required. Logical entries point at real
    // indexes by position, so IdxID (0, 0) is the primary key on ComplexID, and
    // IdxConceptualTableID (1, 1) uses {3}, ConceptualTableID.
    SystemTable columns{kComplexColumnsTable, defineSystemTable(TableDefinition::kUserTable,
                                                                {
                                                                    {"ColumnName", T::Text, 0, kCatalogVariable},
                                                                    {"ComplexID", T::Long, 4, kCatalogAutoNumber},
                                                                    {"ComplexTypeObjectID", T::Long, 1, kCatalogFixed},
                                                                    {"ConceptualTableID", T::Long, 3, kCatalogFixed},
                                                                    {"FlatTableID", T::Long, 2, kCatalogFixed},
                                                                },
                                                                {{{4}, kUnique | kIgnoreNulls | kRequired},
                                                                 {{3}, kIgnoreNulls | kRequired},
                                                                 {{2}, kIgnoreNulls | kRequired}},
                                                                {{"IdxConceptualTableID", 1, 1, IndexKind::Normal},
                                                                 {"IdxFlatTableID", 2, 2, IndexKind::Normal},
                                                                 {"IdxID", 0, 0, IndexKind::PrimaryKey}},
                                                                sortOrder)};
    columns.hasOwner = false;
    columns.access = TableAccess::ReadOnly;
    tables.push_back(std::move(columns));

    // There is one template per scalar type, each with a single Value column numbered 0. Only
    // Decimal and Text are variable-length, and only Decimal carries a length, 9.
    const struct {
        const char* name;
        ColumnType type;
        uint8_t flags;
        uint16_t length;
    } scalars[] = {
        {"MSysComplexType_UnsignedByte", T::Byte, kFixed, 0},  {"MSysComplexType_Short", T::Integer, kFixed, 0},
        {"MSysComplexType_Long", T::Long, kFixed, 0},          {"MSysComplexType_IEEESingle", T::Single, kFixed, 0},
        {"MSysComplexType_IEEEDouble", T::Double, kFixed, 0},  {"MSysComplexType_GUID", T::Guid, kFixed, 0},
        {"MSysComplexType_Decimal", T::Numeric, kVariable, 9}, {"MSysComplexType_Text", T::Text, kVariable, 0},
    };
    for (const auto& scalar : scalars)
        tables.push_back(
            complexTemplate(scalar.name, {{"Value", scalar.type, 0, scalar.flags, 0, scalar.length}}, sortOrder));
    // The attachment template's columns are numbered in a different order from their names:
    // FileURL is 0, FileName is 1 and FileTimeStamp is 4. Each column is marked as a complex value
    // column.
    tables.push_back(complexTemplate(kAttachmentTemplate,
                                     {
                                         {"FileData", T::Ole, 3, kVariable, kComplexValueColumn},
                                         {"FileFlags", T::Long, 5, kFixed, kComplexValueColumn},
                                         {"FileName", T::Text, 1, kVariable, kComplexValueColumn},
                                         {"FileTimeStamp", T::DateTime, 4, kFixed, kComplexValueColumn},
                                         {"FileType", T::Text, 2, kVariable, kComplexValueColumn},
                                         {"FileURL", T::Memo, 0, kVariable, kComplexValueColumn},
                                     },
                                     sortOrder));
}

// The attachments of MSysResources' Data column: the template's columns
// after a key of their own (_Data) and one naming the MSysResources row.
SystemTable resourcesFlatTable(const NewNames& names, SortOrder sortOrder)
{
    // The columns are numbered alphabetically from 0 to 7. Real index 0 ({0}) backs the _Data
    // index. Real index 1 ({0, 3}) is unique over _Data and FileName. Real index 2 ({7}) is the
    // primary key on MSysResources_Data, the autonumber column that carries the owner-key flag.
    // The table uses the flat-table flags and Inherited access, so its permission rows are marked
    // inheritable.
    return accessTable(resourcesFlatTableName(names).c_str(),
                       defineSystemTable(TableDefinition::kUserTable,
                                         {
                                             {"_Data", T::Long, 0, kVariable, kFlatRowKey},
                                             {"FileData", T::Ole, 1, kVariable, kComplexValueColumn},
                                             {"FileFlags", T::Long, 2, kFixed, kComplexValueColumn},
                                             {"FileName", T::Text, 3, kVariable, kComplexValueColumn},
                                             {"FileTimeStamp", T::DateTime, 4, kFixed, kComplexValueColumn},
                                             {"FileType", T::Text, 5, kVariable, kComplexValueColumn},
                                             {"FileURL", T::Memo, 6, kVariable, kComplexValueColumn},
                                             {"MSysResources_Data", T::Long, 7, kVariableAutoNumber, kFlatOwnerKey},
                                         },
                                         {{{0}, kRequired}, {{0, 3}, kUnique | kRequired}, {{7}, kUnique | kRequired}},
                                         {{"_Data", 0, 0, IndexKind::Normal},
                                          {"IdxFKPrimaryScalar", 1, 1, IndexKind::Normal},
                                          {"MSysComplexPKIndex", 2, 2, IndexKind::PrimaryKey}},
                                         sortOrder, SortOrderOn::TextColumns),
                       TableAccess::Inherited, kFlatTableFlags);
}

SystemTable resourcesTable(const NewNames& names, SortOrder sortOrder)
{
    // The index name depends on the caller's indexGuid, so it differs from file to file.
    const std::string dataIndex = "Data_" + names.indexGuid;
    return accessTable(
        kResourcesTable,
        defineSystemTable(
            TableDefinition::kUserTable,
            {
                {"Data", T::Long, 0, kFixedAutoNumber, 0, 4, kComplexTypeCode, uint32_t(kResourcesComplexId)},
                {"Extension", T::Text, 1, kVariable},
                {"Id", T::Long, 2, kVariableAutoNumber},
                {"Name", T::Text, 3, kVariable},
                {"Type", T::Text, 4, kVariable},
            },
            {{{0}, kUnique | kRequired}, {{2}, kUnique | kRequired}},
            {{dataIndex.c_str(), 0, 0, IndexKind::Normal}, {"Id", 1, 1, IndexKind::PrimaryKey}}, sortOrder,
            SortOrderOn::TextColumns),
        TableAccess::Shared, kResourcesFlags);
}

// Where Access keeps its forms, reports and other objects of its own. Access
// 2010 numbered the columns anew (dates first), and the indexes with them.
SystemTable accessStorage(bool access2010, SortOrder sortOrder)
{
    const SortOrderOn text = SortOrderOn::TextColumns;
    // Before 2010, Id is column 0. Real index 1 is {2, 1}, ParentId then Name, which ParentIdName
    // (1, 1) uses. Real index 2 is {2, 0}, ParentId then Id, for ParentIdId.
    if (!access2010)
        return accessTable("MSysAccessStorage",
                           defineSystemTable(TableDefinition::kUserTable,
                                             {
                                                 {"DateCreate", T::DateTime, 4, kVariable},
                                                 {"DateUpdate", T::DateTime, 5, kVariable},
                                                 {"Id", T::Long, 0, kVariableAutoNumber},
                                                 {"Lv", T::Ole, 6, kVariable},
                                                 {"Name", T::Text, 1, kVariable, 0, 256},
                                                 {"ParentId", T::Long, 2, kVariable},
                                                 {"Type", T::Long, 3, kVariable},
                                             },
                                             {{{0}, kUnique | kRequired}, {{2, 1}, kUnique}, {{2, 0}, kUnique}},
                                             {{"Id", 0, 0, IndexKind::PrimaryKey},
                                              {"ParentIdId", 2, 2, IndexKind::Normal},
                                              {"ParentIdName", 1, 1, IndexKind::Normal}},
                                             sortOrder, text),
                           TableAccess::Open);
    // From 2010, the dates come first and Id becomes column 2. Real index 1 is now {5, 2},
    // ParentId then Id, so ParentIdId takes logical 1 and ParentIdName takes 2.
    return accessTable("MSysAccessStorage",
                       defineSystemTable(TableDefinition::kUserTable,
                                         {
                                             {"DateCreate", T::DateTime, 0, kVariable},
                                             {"DateUpdate", T::DateTime, 1, kVariable},
                                             {"Id", T::Long, 2, kVariableAutoNumber},
                                             {"Lv", T::Ole, 3, kVariable},
                                             {"Name", T::Text, 4, kVariable, 0, 256},
                                             {"ParentId", T::Long, 5, kVariable},
                                             {"Type", T::Long, 6, kVariable},
                                         },
                                         {{{2}, kUnique | kRequired}, {{5, 2}, kUnique}, {{5, 4}, kUnique}},
                                         {{"Id", 0, 0, IndexKind::PrimaryKey},
                                          {"ParentIdId", 1, 1, IndexKind::Normal},
                                          {"ParentIdName", 2, 2, IndexKind::Normal}},
                                         sortOrder, text),
                       TableAccess::Open);
}

// The navigation pane's groups and what they show.
void addNavigationPaneTables(std::vector<SystemTable>& tables, SortOrder sortOrder)
{
    const SortOrderOn text = SortOrderOn::TextColumns;
    // Its only index is the primary key on Id, column 2. The AccessPrivate class gives the Users
    // group row-level rights rather than full rights.
    tables.push_back(accessTable(
        "MSysNavPaneGroupCategories",
        defineSystemTable(TableDefinition::kUserTable,
                          {
                              {"Filter", T::Text, 0, kVariable},
                              {"Flags", T::Long, 1, kVariable},
                              {"Id", T::Long, 2, kVariableAutoNumber},
                              {"Name", T::Text, 3, kVariable},
                              {"Position", T::Long, 4, kVariable},
                              {"SelectedObjectID", T::Long, 5, kVariable},
                              {"Type", T::Long, 6, kVariable},
                          },
                          {{{2}, kUnique | kRequired}}, {{"Id", 0, 0, IndexKind::PrimaryKey}}, sortOrder, text),
        TableAccess::AccessPrivate));
    // Real index 0 is a plain index, with flags 0, on GroupCategoryID (column 1). The primary key
    // sits on Id, column 2.
    tables.push_back(accessTable(
        "MSysNavPaneGroups",
        defineSystemTable(TableDefinition::kUserTable,
                          {
                              {"Flags", T::Long, 0, kVariable},
                              {"GroupCategoryID", T::Long, 1, kVariable},
                              {"Id", T::Long, 2, kVariableAutoNumber},
                              {"Name", T::Text, 3, kVariable},
                              {"Object Type Group", T::Long, 4, kVariable},
                              {"ObjectID", T::Long, 5, kVariable},
                              {"Position", T::Long, 6, kVariable},
                          },
                          {{{1}, 0}, {{2}, kUnique | kRequired}},
                          {{"GroupCategoryID", 0, 0, IndexKind::Normal}, {"Id", 1, 1, IndexKind::PrimaryKey}},
                          sortOrder, text),
        TableAccess::AccessPrivate));
    // The same shape as the groups table, but keyed on GroupID (column 1), with Id at column 3.
    tables.push_back(accessTable(
        "MSysNavPaneGroupToObjects",
        defineSystemTable(TableDefinition::kUserTable,
                          {
                              {"Flags", T::Long, 0, kVariable},
                              {"GroupID", T::Long, 1, kVariable},
                              {"Icon", T::Long, 2, kVariable},
                              {"Id", T::Long, 3, kVariableAutoNumber},
                              {"Name", T::Text, 4, kVariable},
                              {"ObjectID", T::Long, 5, kVariable},
                              {"Position", T::Long, 6, kVariable},
                          },
                          {{{1}, 0}, {{3}, kUnique | kRequired}},
                          {{"GroupID", 0, 0, IndexKind::Normal}, {"Id", 1, 1, IndexKind::PrimaryKey}}, sortOrder, text),
        TableAccess::AccessPrivate));
}

// The names of objects the navigation pane lists.
SystemTable navigationPaneObjectIds(SortOrder sortOrder)
{
    const SortOrderOn text = SortOrderOn::TextColumns;
    // This table has no indexes. Id here is a plain Long rather than an autonumber, and Name has a
    // length of 130.
    return accessTable("MSysNavPaneObjectIDs",
                       defineSystemTable(TableDefinition::kUserTable,
                                         {
                                             {"Id", T::Long, 0, kVariable},
                                             {"Name", T::Text, 1, kVariable, 0, 130},
                                             {"Type", T::Long, 2, kVariable},
                                         },
                                         {}, {}, sortOrder, text),
                       TableAccess::AccessPrivate);
}

}  // namespace

// systemComplexColumnRows calls this function too when it looks up the flat table by name, so both
// places get the same name.
std::string resourcesFlatTableName(const NewNames& names) { return "f_" + names.flatTableGuid + "_Data"; }

// The function appends to the caller's list without clearing it. The entries already at positions
// 0 to 3 are read by position in systemPermissionRows.
void addAceSystemTables(std::vector<SystemTable>& tables, const FileFormat& format, SortOrder sortOrder,
                        const NewNames& names)
{
    // In the order Access of each version defines them.
    const bool access2010 = format.versionByte >= kAce2010VersionByte;
    const bool resources = format.features.themeResources;
    // The complex tables come first in every version. When resources are on, the flat table
    // follows them, while MSysResources itself goes last.
    addComplexTables(tables, sortOrder);
    if (resources)
        tables.push_back(resourcesFlatTable(names, sortOrder));
    // The two versions differ only in where MSysAccessStorage falls relative to the
    // navigation-pane tables.
    if (access2010) {
        tables.push_back(accessStorage(access2010, sortOrder));
        addNavigationPaneTables(tables, sortOrder);
    } else {
        addNavigationPaneTables(tables, sortOrder);
        tables.push_back(accessStorage(access2010, sortOrder));
    }
    tables.push_back(navigationPaneObjectIds(sortOrder));
    if (resources)
        tables.push_back(resourcesTable(names, sortOrder));
}

}  // namespace morvik::jet
