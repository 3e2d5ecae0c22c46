#include "jet/catalog/relationship_catalog.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "jet/error.h"
#include "jet/writing/table_writer.h"

namespace morvik::jet {

namespace {

constexpr int16_t kRelationshipObjectType = 8;
// The Relationships container's inheritable entry for "the creator of an
// object": the object's owner takes these rights.
constexpr int32_t kCreatorPlaceholderRights = 0x000f00fe;

const CatalogObject& namedObject(Database& database, std::string_view name, ObjectKind kind)
{
    for (const CatalogObject& object : database.catalog().objects())
        if (object.kind == kind && equalsIgnoreCase(object.name, name))
            return object;
    throw Error(ErrorKind::Corrupt, "the database has no " + std::string(name) + " row in its catalog");
}

const CatalogObject& relationshipsContainer(Database& database)
{
    return namedObject(database, "Relationships", ObjectKind::Container);
}

// Objects without a definition page (relationships, forms, the summary
// properties) take ids counting up from 0x80000000.
int32_t nextObjectId(Database& database)
{
    int64_t next = INT32_MIN;
    for (const CatalogObject& object : database.catalog().objects())
        if (object.id < 0)
            next = std::max<int64_t>(next, int64_t(object.id) + 1);
    if (next >= 0)
        throw Error(ErrorKind::Unsupported, "the catalog has no free object id left");
    return int32_t(next);
}

// A writer of one of the engine's own tables, through the same checks,
// indexes and long values as user tables.
struct SystemTable {
    SystemTable(PageTransaction& pages, Database& database, const char* name, double now)
        : table(database.table(name)),
          properties(database.properties(*database.catalog().findTable(name))),
          writer(pages, table.definition(), properties, name, now)
    {
    }
    Table table;
    ObjectProperties properties;
    TableWriter writer;
};

// What the Relationships container passes on: each inheritable entry, the
// creator's rights going to the owner (who is listed first), and rights
// given to the same account twice joined.
std::vector<std::pair<Value, int32_t>> inheritedGrants(Database& database, const Value& owner)
{
    const int32_t container = relationshipsContainer(database).id;
    Table aces = database.table("MSysACEs");
    std::vector<std::pair<Value, int32_t>> grants;
    if (!owner.isNull())
        grants.emplace_back(owner, 0);
    for (RowId id : aces.rowIds()) {
        const Row ace = aces.row(id);
        const Value rights = ace.value("ACM");
        if (ace.value("ObjectId") != Value(container) || ace.value("FInheritable") != Value(true) ||
            !rights.is<int32_t>())
            continue;
        Value sid = ace.value("SID");
        if (rights.as<int32_t>() == kCreatorPlaceholderRights && !owner.isNull())
            sid = owner;
        auto same = std::find_if(grants.begin(), grants.end(), [&](const auto& grant) { return grant.first == sid; });
        if (same == grants.end())
            grants.emplace_back(sid, rights.as<int32_t>());
        else
            same->second |= rights.as<int32_t>();
    }
    if (!grants.empty() && grants.front().second == 0)
        grants.erase(grants.begin());  // the container grants the owner nothing
    return grants;
}

}  // namespace

bool relationshipExists(Database& database, std::string_view name)
{
    const int32_t container = relationshipsContainer(database).id;
    return std::any_of(database.catalog().objects().begin(), database.catalog().objects().end(),
                       [&](const CatalogObject& object) {
                           return object.parentId == container && equalsIgnoreCase(object.name, name);
                       });
}

void writeRelationshipRows(PageTransaction& pages, Database& database, const NewRelationship& relationship,
                           int32_t flags, double now)
{
    SystemTable rows(pages, database, "MSysRelationships", now);
    const int32_t count = int32_t(relationship.referencedColumns.size());
    for (int32_t i = 0; i < count; ++i)
        rows.writer.insert({{"ccolumn", count},
                            {"grbit", flags},
                            {"icolumn", i},
                            {"szColumn", relationship.referencingColumns[size_t(i)]},
                            {"szObject", relationship.referencingTable},
                            {"szReferencedColumn", relationship.referencedColumns[size_t(i)]},
                            {"szReferencedObject", relationship.referencedTable},
                            {"szRelationship", relationship.name}});

    // Its owner is the database's owner, as for every object a user makes.
    SystemTable objects(pages, database, "MSysObjects", now);
    const Value owner =
        objects.table.row(namedObject(database, "MSysDb", ObjectKind::DatabaseObject).row).value("Owner");
    const int32_t id = nextObjectId(database);
    objects.writer.insert({{"Id", id},
                           {"ParentId", relationshipsContainer(database).id},
                           {"Name", relationship.name},
                           {"Type", kRelationshipObjectType},
                           {"Flags", int32_t(0)},
                           {"DateCreate", DateTime{now}},
                           {"DateUpdate", DateTime{now}},
                           {"Owner", owner}});

    SystemTable permissions(pages, database, "MSysACEs", now);
    for (const auto& [sid, rights] : inheritedGrants(database, owner))
        permissions.writer.insert({{"ObjectId", id}, {"SID", sid}, {"ACM", rights}, {"FInheritable", false}});
}

}  // namespace morvik::jet
