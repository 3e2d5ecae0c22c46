/*
 * Applies schema changes to existing tables through the catalog: dropping a table, setting a
 * column's default, and stamping a design change. Each write to MSysObjects and MSysACEs goes
 * through SystemTableWriter within the caller's PageTransaction, so it passes the same checks and
 * index upkeep as user rows. dropTable refuses system tables and any table named in
 * MSysRelationships. It then releases a local table's pages, removes its permission rows, and
 * removes its catalog row last.
 */
#include "jet/schema/schema_changes.h"

#include <set>

#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/long_values/long_value_writer.h"
#include "jet/storage/page_allocator.h"
#include "jet/writing/page_editor.h"
#include "jet/catalog/property_encoder.h"
#include "jet/rows/row_layout.h"
#include "jet/schema/table_storage.h"
#include "jet/writing/table_writer.h"
#include "jet/rows/value_encoder.h"

namespace morvik::jet {

namespace {

constexpr const char* kObjectsTable = "MSysObjects";
constexpr const char* kPermissionsTable = "MSysACEs";
constexpr const char* kRelationshipsTable = "MSysRelationships";

// Throws NotFound instead of returning null, so callers always get an object.
const CatalogObject& findTableObject(Database& database, std::string_view name)
{
    const CatalogObject* object = database.catalog().findTable(name);
    if (!object)
        throw Error(ErrorKind::NotFound, "no table named " + std::string(name));
    return *object;
}

// Writes to one of the engine's own tables, through the same writer (checks,
// indexes, long values) as user tables.
class SystemTableWriter {
public:
    // The initializers run in declaration order, and writer_ reads table_ and properties_, so
    // those two members must stay declared before writer_.
    SystemTableWriter(PageTransaction& pages, Database& database, const char* name, double now)
        : table_(database.table(name)),
          properties_(database.properties(findTableObject(database, name))),
          writer_(pages, table_.definition(), properties_, name, now)
    {
    }
    const Table& table() const { return table_; }
    TableWriter& writer() { return writer_; }

private:
    Table table_;
    ObjectProperties properties_;
    TableWriter writer_;
};

// Checks nothing when MSysRelationships or either side column is missing. Names are compared
// without regard to case, and a relationship with no string name is reported as "?".
void refuseIfRelated(Database& database, const CatalogObject& object)
{
    if (!database.catalog().findTable(kRelationshipsTable))
        return;
    Table relationships = database.table(kRelationshipsTable);
    if (!relationships.definition().findColumn("szObject") ||
        !relationships.definition().findColumn("szReferencedObject"))
        return;
    for (RowId id : relationships.rowIds()) {
        Row row = relationships.row(id);
        for (const char* side : {"szObject", "szReferencedObject"}) {
            Value name = row.value(side);
            if (name.is<std::string>() && equalsIgnoreCase(name.as<std::string>(), object.name)) {
                Value relationship = row.value("szRelationship");
                throw Error(ErrorKind::Unsupported,
                            "table " + object.name + " takes part in the relationship " +
                                (relationship.is<std::string>() ? relationship.as<std::string>() : std::string("?")) +
                                "; delete the relationship first");
            }
        }
    }
}

// Deletes every MSysACEs row whose ObjectId equals the table's catalog id. It does nothing when
// the table or its ObjectId column is missing.
void removePermissions(PageTransaction& pages, Database& database, const CatalogObject& object, double now)
{
    if (!database.catalog().findTable(kPermissionsTable))
        return;
    SystemTableWriter permissions(pages, database, kPermissionsTable, now);
    if (!permissions.table().definition().findColumn("ObjectId"))
        return;
    for (RowId id : permissions.table().rowIds()) {
        Value owner = permissions.table().row(id).value("ObjectId");
        if (owner.is<int32_t>() && owner.as<int32_t>() == object.id)
            permissions.writer().remove(id);
    }
}

// Collects every page the table owns and frees each one exactly once; the `released` set skips a
// page that would be freed a second time.
void releaseTablePages(PageTransaction& pages, Database& database, const CatalogObject& object)
{
    Table table = database.table(object);
    const TableDefinition& definition = table.definition();
    std::set<PageNumber> released;

    // Long values first: they are found through the rows.
    for (RowId id : table.rowIds()) {
        // Long values are reached only through row bytes, so they must be freed before the data
        // pages holding those rows are released.
        Row row = table.row(id);
        RowLayout layout(row.bytes(), definition);
        for (const ColumnDefinition& column : definition.columns)
            if (column.holdsLongValue())
                if (auto field = layout.fieldBytes(column))
                    freeLongValue(pages, *field);
    }

    std::set<PageNumber> indexPages;
    for (const RealIndex& index : definition.realIndexes)
        collectIndexPages(pages, index.rootPage, definition.page, indexPages);

    const std::vector<PageNumber> dataPages = usageMapPages(pages, definition.ownedPages);
    // A page from the usage map is freed only if it lies inside the file and its header still
    // names this table's definition page as owner.
    for (PageNumber page : dataPages)
        if (page < pages.pageCount() && PageEditor(pages.read(page), page).owner() == definition.page &&
            released.insert(page).second)
            releasePage(pages, page);
    for (PageNumber page : indexPages)
        if (released.insert(page).second)
            releasePage(pages, page);

    // Removes the usage-map rows for owned pages, free space, and each index's owned pages,
    // passing the released set along.
    removeMapRow(pages, definition.ownedPages, released);
    removeMapRow(pages, definition.freeSpacePages, released);
    for (const RealIndex& index : definition.realIndexes)
        if (index.ownedPagesPointer != 0)
            removeMapRow(pages, rowIdFromPointer(index.ownedPagesPointer), released);
    // The definition pages go last, after everything read from the definition has been used.
    for (PageNumber page : definition.pages)
        if (released.insert(page).second)
            releasePage(pages, page);
}

// The column's property map, added when the column has none yet.
PropertyMap& columnProperties(ObjectProperties& properties, const std::string& column)
{
    for (PropertyMap& map : properties.columns)
        if (equalsIgnoreCase(map.name, column))
            return map;
    PropertyMap map;
    map.name = column;
    // A new map takes the block type of the first existing column map, or 1 when there are none.
    map.blockType = properties.columns.empty() ? 1 : properties.columns.front().blockType;
    properties.columns.push_back(std::move(map));
    return properties.columns.back();
}

}  // namespace

void dropTable(PageTransaction& pages, Database& database, std::string_view name, double now)
{
    // The object is copied, so its name, id and row stay usable while the catalog changes.
    const CatalogObject object = findTableObject(database, name);
    if (object.kind == ObjectKind::SystemTable)
        throw Error(ErrorKind::Unsupported, object.name + " is one of the database's own tables and cannot be dropped");
    refuseIfRelated(database, object);
    // A linked table has no pages here; only its permission rows and its catalog row are removed.
    if (object.isLocalTable())
        releaseTablePages(pages, database, object);
    removePermissions(pages, database, object, now);
    SystemTableWriter catalog(pages, database, kObjectsTable, now);
    catalog.writer().remove(object.row);
}

// The linked-table check comes first, so a linked table gets that message even when it is also a
// system table.
CatalogObject changeableTable(Database& database, std::string_view tableName)
{
    const CatalogObject object = findTableObject(database, tableName);
    if (!object.isLocalTable())
        throw Error(ErrorKind::Unsupported, object.name + " is a linked table; change it in its own database");
    if (object.kind == ObjectKind::SystemTable)
        throw Error(ErrorKind::Unsupported, object.name + " is one of the database's own tables and cannot be changed");
    return object;
}

void setColumnDefault(PageTransaction& pages, Database& database, std::string_view tableName,
                      std::string_view columnName, const std::optional<std::string>& expression, double now)
{
    const CatalogObject object = changeableTable(database, tableName);
    Table table = database.table(object);
    const ColumnDefinition* column = table.definition().findColumn(columnName);
    if (!column)
        throw Error(ErrorKind::NotFound, "table " + object.name + " has no column " + std::string(columnName));
    // With an expression, it must be at most 255 characters, is evaluated at `now`, and, unless it
    // is null, must convert to the column's type. A nullopt expression passes a null Value for
    // DefaultValue instead.
    if (expression) {
        if (expression->size() > 255)
            throw Error(ErrorKind::Unsupported, "the default of column " + column->name + " is longer than 255 characters");
        const Value literal = evaluateDefaultValue(*expression, now);
        if (!literal.isNull())
            coerceValue(*column, literal);  // throws, naming the column
    }

    ObjectProperties properties = database.properties(object);
    setProperty(columnProperties(properties, column->name), "DefaultValue",
                expression ? Value(*expression) : Value{});
    // The whole property set is re-encoded. An empty encoding clears LvProp, and DateUpdate is
    // stamped only if the catalog has that column.
    std::vector<uint8_t> blob = encodeProperties(properties);

    SystemTableWriter catalog(pages, database, kObjectsTable, now);
    std::vector<ColumnValue> changes{{"LvProp", blob.empty() ? Value{} : Value(Bytes(std::move(blob)))}};
    if (catalog.table().definition().findColumn("DateUpdate"))
        changes.push_back({"DateUpdate", DateTime{now}});
    catalog.writer().update(object.row, changes);
}

// Only sets DateUpdate on the table's catalog row, and writes nothing if MSysObjects has no such
// column.
void recordDesignChange(PageTransaction& pages, Database& database, const CatalogObject& table, double now)
{
    SystemTableWriter catalog(pages, database, kObjectsTable, now);
    if (catalog.table().definition().findColumn("DateUpdate"))
        catalog.writer().update(table.row, {{"DateUpdate", DateTime{now}}});
}

}  // namespace morvik::jet
