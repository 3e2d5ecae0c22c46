#include "jet/schema/new_database/system_rows.h"

#include <string>

#include "jet/schema/new_database/ace_system_tables.h"

namespace morvik::jet {

namespace {

// Security ids of the default workgroup, the same in every database the Jet
// provider makes without a workgroup file of its own. What each stands for is
// read from what it is granted: the engine owns the system objects, the
// Admin user owns the database (and so every table made later), the Users
// group gets the rights on new tables, and the creator entry is the
// placeholder whose rights pass to whoever makes an object.
const Bytes kEngine = {0x65, 0x89};
const Bytes kAdminUser = {0x64, 0x8b};
const Bytes kUsersGroup = {0x65, 0x8b};
const Bytes kCreator = {0x65, 0x8e};

// Catalog ids that are not definition pages: the containers and their root,
// and the database object.
constexpr int32_t kContainerRootId = 0x0f000000;
constexpr int32_t kTablesContainerId = 0x0f000001;
constexpr int32_t kDatabasesContainerId = 0x0f000002;
constexpr int32_t kRelationshipsContainerId = 0x0f000003;
constexpr int32_t kDatabaseObjectId = 0x10000000;

// MSysObjects Type values.
constexpr int16_t kTableType = 1;
constexpr int16_t kDatabaseType = 2;
constexpr int16_t kContainerType = 3;
// Flags of the engine's own objects (a system object).
constexpr int32_t kSystemObjectFlags = int32_t(0x80000000u);

// ACM rights masks as Jet grants them on its own objects.
constexpr int32_t kOwnerSystemObjectRights = 0x00060000;     // on MSysObjects, MSysACEs, MSysQueries, Databases
constexpr int32_t kOwnerRelationshipsRights = 0x000e0000;    // on MSysRelationships
constexpr int32_t kOwnerContainerRights = 0x00060001;        // on the Tables and Relationships containers
constexpr int32_t kCreatorContainerRights = 0x000f00fe;      // inherited by an object's creator
constexpr int32_t kOwnerDatabaseRights = 0x0006000e;         // on MSysDb
constexpr int32_t kUsersDatabaseRights = 0x0000000e;         // open the database
constexpr int32_t kUsersSystemTableRights = 0x00000014;      // read the system tables
constexpr int32_t kUsersNewTableRights = 0x000ffeff;         // inherited: full rights on new tables
constexpr int32_t kUsersNewRelationshipRights = 0x000fffff;  // inherited: full rights on relationships
// And as Access grants them on the tables it adds.
constexpr int32_t kUsersNavigationPaneRights = 0x000000f4;   // read, insert, update and delete rows
constexpr int32_t kAllRights = 0x000fffff;

std::vector<ColumnValue> catalogRow(int32_t id, int32_t parentId, const std::string& name, int16_t type,
                                    const Bytes* owner, int32_t flags, double now)
{
    std::vector<ColumnValue> row = {{"Id", id},
                                    {"ParentId", parentId},
                                    {"Name", name},
                                    {"Type", type},
                                    {"DateCreate", DateTime{now}},
                                    {"DateUpdate", DateTime{now}},
                                    {"Flags", flags}};
    if (owner)
        row.push_back({"Owner", *owner});
    return row;
}

std::vector<ColumnValue> permission(int32_t objectId, const Bytes& sid, int32_t rights, bool inheritable)
{
    return {{"ObjectId", objectId}, {"SID", sid}, {"ACM", rights}, {"FInheritable", inheritable}};
}

int32_t idOf(const SystemTable& table)
{
    return int32_t(table.definition.page);
}

// The owner's and the Users group's rights on a table Access adds.
void addTablePermissions(NewRows& rows, const SystemTable& table)
{
    const int32_t id = idOf(table);
    switch (table.access) {
    case TableAccess::EngineCatalog: break;  // listed with the containers
    case TableAccess::ReadOnly:
        rows.push_back(permission(id, kAdminUser, kOwnerSystemObjectRights, false));
        rows.push_back(permission(id, kUsersGroup, kUsersSystemTableRights, false));
        break;
    case TableAccess::AccessPrivate:
        rows.push_back(permission(id, kAdminUser, kOwnerSystemObjectRights, false));
        rows.push_back(permission(id, kUsersGroup, kUsersNavigationPaneRights, false));
        break;
    case TableAccess::Open:
        rows.push_back(permission(id, kAdminUser, kAllRights, false));
        rows.push_back(permission(id, kUsersGroup, kAllRights, false));
        break;
    case TableAccess::Shared:
    case TableAccess::Inherited: {
        const bool inheritable = table.access == TableAccess::Inherited;
        rows.push_back(permission(id, kAdminUser, kUsersNewTableRights, inheritable));
        rows.push_back(permission(id, kUsersGroup, kUsersNewTableRights, inheritable));
        break;
    }
    }
}

}  // namespace

NewRows systemCatalogRows(const std::vector<SystemTable>& tables, const Bytes& databaseProperties, double now)
{
    NewRows rows = {
        catalogRow(kTablesContainerId, kContainerRootId, "Tables", kContainerType, &kEngine, kSystemObjectFlags, now),
        catalogRow(kDatabasesContainerId, kContainerRootId, "Databases", kContainerType, &kEngine, kSystemObjectFlags,
                   now),
        catalogRow(kRelationshipsContainerId, kContainerRootId, "Relationships", kContainerType, &kEngine,
                   kSystemObjectFlags, now),
        catalogRow(kDatabaseObjectId, kDatabasesContainerId, "MSysDb", kDatabaseType, &kAdminUser, kSystemObjectFlags,
                   now),
    };
    if (!databaseProperties.empty())
        rows.back().push_back({"LvProp", databaseProperties});
    for (const SystemTable& table : tables) {
        const Bytes* owner = !table.hasOwner ? nullptr
                             : table.access == TableAccess::EngineCatalog ? &kEngine
                                                                          : &kAdminUser;
        rows.push_back(
            catalogRow(idOf(table), kTablesContainerId, table.name, kTableType, owner, table.catalogFlags, now));
    }
    return rows;
}

NewRows systemPermissionRows(const std::vector<SystemTable>& tables)
{
    const int32_t objects = idOf(tables.at(0)), aces = idOf(tables.at(1)), queries = idOf(tables.at(2)),
                  relationships = idOf(tables.at(3));
    NewRows rows = {
        permission(objects, kAdminUser, kOwnerSystemObjectRights, false),
        permission(aces, kAdminUser, kOwnerSystemObjectRights, false),
        permission(queries, kAdminUser, kOwnerSystemObjectRights, false),
        permission(relationships, kAdminUser, kOwnerRelationshipsRights, false),
        permission(kTablesContainerId, kCreator, kCreatorContainerRights, true),
        permission(kTablesContainerId, kAdminUser, kOwnerContainerRights, false),
        permission(kRelationshipsContainerId, kCreator, kCreatorContainerRights, true),
        permission(kRelationshipsContainerId, kAdminUser, kOwnerContainerRights, false),
        permission(kDatabasesContainerId, kAdminUser, kOwnerSystemObjectRights, false),
        permission(kDatabaseObjectId, kAdminUser, kOwnerDatabaseRights, false),
        permission(kDatabaseObjectId, kUsersGroup, kUsersDatabaseRights, false),
        permission(queries, kUsersGroup, kUsersSystemTableRights, false),
        permission(relationships, kUsersGroup, kUsersSystemTableRights, false),
        permission(objects, kUsersGroup, kUsersSystemTableRights, false),
        permission(kTablesContainerId, kUsersGroup, kUsersNewTableRights, true),
        permission(kRelationshipsContainerId, kUsersGroup, kUsersNewRelationshipRights, true),
    };
    for (const SystemTable& table : tables)
        addTablePermissions(rows, table);
    return rows;
}

NewRows systemComplexColumnRows(const std::vector<SystemTable>& tables, const NewNames& names)
{
    bool hasResources = false;
    for (const SystemTable& table : tables)
        hasResources = hasResources || table.name == kResourcesTable;
    if (!hasResources)
        return {};
    return {{{"ColumnName", std::string("Data")},
             {"ComplexTypeObjectID", idOf(systemTableNamed(tables, kAttachmentTemplate))},
             {"FlatTableID", idOf(systemTableNamed(tables, resourcesFlatTableName(names)))},
             {"ConceptualTableID", idOf(systemTableNamed(tables, kResourcesTable))}}};  // ComplexID: the first autonumber
}

}  // namespace morvik::jet
