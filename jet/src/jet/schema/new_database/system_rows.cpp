#include "jet/schema/new_database/system_rows.h"

#include <string>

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

std::vector<ColumnValue> catalogRow(int32_t id, int32_t parentId, const char* name, int16_t type, const Bytes& owner,
                                    double now)
{
    return {{"Id", id},
            {"ParentId", parentId},
            {"Name", std::string(name)},
            {"Type", type},
            {"DateCreate", DateTime{now}},
            {"DateUpdate", DateTime{now}},
            {"Owner", owner},
            {"Flags", kSystemObjectFlags}};
}

std::vector<ColumnValue> permission(int32_t objectId, const Bytes& sid, int32_t rights, bool inheritable)
{
    return {{"ObjectId", objectId}, {"SID", sid}, {"ACM", rights}, {"FInheritable", inheritable}};
}

}  // namespace

std::vector<std::vector<ColumnValue>> systemCatalogRows(const std::vector<PageNumber>& tablePages, double now)
{
    const char* const names[] = {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"};
    std::vector<std::vector<ColumnValue>> rows = {
        catalogRow(kTablesContainerId, kContainerRootId, "Tables", kContainerType, kEngine, now),
        catalogRow(kDatabasesContainerId, kContainerRootId, "Databases", kContainerType, kEngine, now),
        catalogRow(kRelationshipsContainerId, kContainerRootId, "Relationships", kContainerType, kEngine, now),
        catalogRow(kDatabaseObjectId, kDatabasesContainerId, "MSysDb", kDatabaseType, kAdminUser, now),
    };
    for (size_t i = 0; i < tablePages.size() && i < std::size(names); ++i)
        rows.push_back(catalogRow(int32_t(tablePages[i]), kTablesContainerId, names[i], kTableType, kEngine, now));
    return rows;
}

std::vector<std::vector<ColumnValue>> systemPermissionRows(const std::vector<PageNumber>& tablePages)
{
    const int32_t objects = int32_t(tablePages.at(0)), aces = int32_t(tablePages.at(1)),
                  queries = int32_t(tablePages.at(2)), relationships = int32_t(tablePages.at(3));
    return {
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
}

}  // namespace morvik::jet
