/*
 * Reads the catalog table whose definition sits at page 2 into CatalogObject values, sorting each
 * row into an ObjectKind from its Type and Flags. Catalog::read keeps the Table open so
 * propertyBlob can later re-read a row's LvProp column through the RowId stored in each object.
 * findTable only searches the list that read built. objectKindName and oleDbTableType turn a kind
 * into display text.
 */
#include "jet/catalog/catalog.h"

#include "jet/error.h"

namespace morvik::jet {

namespace {

constexpr int16_t kTypeTable = 1;
constexpr int16_t kTypeDatabase = 2;
constexpr int16_t kTypeContainer = 3;
constexpr int16_t kTypeLinkedOdbc = 4;
constexpr int16_t kTypeQuery = 5;
constexpr int16_t kTypeLinkedTable = 6;
constexpr int16_t kTypeRelationship = 8;
constexpr int16_t kTypeForm = -32768;
constexpr int16_t kTypeReport = -32764;
constexpr int16_t kTypeMacro = -32766;
constexpr int16_t kTypeModule = -32761;
// A Type 1 row with either of these bits set counts as a system table; bit 31 alone then splits
// SYSTEM TABLE from ACCESS TABLE in oleDbTableType.
constexpr uint32_t kSystemObjectFlags = 0x80000002;

}  // namespace

ObjectKind objectKindFor(int16_t type, uint32_t flags)
{
    switch (type) {
    case kTypeTable: return (flags & kSystemObjectFlags) ? ObjectKind::SystemTable : ObjectKind::UserTable;
    case kTypeDatabase: return ObjectKind::DatabaseObject;
    case kTypeContainer: return ObjectKind::Container;
    case kTypeLinkedOdbc: return ObjectKind::LinkedOdbcTable;
    case kTypeQuery: return ObjectKind::Query;
    case kTypeLinkedTable: return ObjectKind::LinkedTable;
    case kTypeRelationship: return ObjectKind::Relationship;
    case kTypeForm: return ObjectKind::Form;
    case kTypeReport: return ObjectKind::Report;
    case kTypeMacro: return ObjectKind::Macro;
    case kTypeModule: return ObjectKind::Module;
    // Any unlisted Type maps to Other, including the 0 that a missing Type value reads as.
    default: return ObjectKind::Other;
    }
}

namespace {

// Accepts a Long or an Integer and casts it to T; null or any other type gives the fallback. A
// Flags Long of -2147483646 becomes 0x80000002 as uint32_t.
template <typename T>
T numberOr(const Value& value, T fallback)
{
    if (value.is<int32_t>())
        return T(value.as<int32_t>());
    if (value.is<int16_t>())
        return T(value.as<int16_t>());
    return fallback;
}

std::string textOr(const Value& value)
{
    return value.is<std::string>() ? value.as<std::string>() : std::string();
}

}  // namespace

const char* objectKindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::UserTable: return "table";
    case ObjectKind::SystemTable: return "system-table";
    case ObjectKind::LinkedTable: return "linked-table";
    case ObjectKind::LinkedOdbcTable: return "linked-odbc-table";
    case ObjectKind::Query: return "query";
    case ObjectKind::Relationship: return "relationship";
    case ObjectKind::Container: return "container";
    case ObjectKind::DatabaseObject: return "database";
    case ObjectKind::Form: return "form";
    case ObjectKind::Report: return "report";
    case ObjectKind::Macro: return "macro";
    case ObjectKind::Module: return "module";
    case ObjectKind::Other: return "other";
    }
    return "other";
}

std::string oleDbTableType(const CatalogObject& object)
{
    switch (object.kind) {
    case ObjectKind::UserTable: return "TABLE";
    case ObjectKind::SystemTable: return (object.flags & 0x80000000u) ? "SYSTEM TABLE" : "ACCESS TABLE";
    case ObjectKind::LinkedTable: return "LINK";
    case ObjectKind::LinkedOdbcTable: return "PASS-THROUGH";
    case ObjectKind::Query: return "VIEW";
    default: return "";
    }
}

Catalog Catalog::read(PageChannel& channel)
{
    Catalog catalog;
    auto definition = std::make_shared<TableDefinition>(readTableDefinition(channel, kCatalogDefinitionPage));
    catalog.objectsTable_ = std::make_unique<Table>(channel, definition, "MSysObjects");
    const Table& table = *catalog.objectsTable_;
    // A missing core column throws Corrupt before any row is read. A null value in a row only
    // falls back to 0 or an empty string.
    for (const char* required : {"Id", "ParentId", "Name", "Type", "Flags"})
        if (!definition->findColumn(required))
            throw Error(ErrorKind::Corrupt, std::string("the catalog has no column ") + required);
    // The three link columns count only together: if any is absent, linked tables are still listed
    // but keep empty link fields.
    bool linked = definition->findColumn("Database") && definition->findColumn("ForeignName") &&
                  definition->findColumn("Connect");
    for (RowId id : table.rowIds()) {
        Row row = table.row(id);
        CatalogObject object;
        object.row = id;
        object.id = numberOr<int32_t>(row.value("Id"), 0);
        object.parentId = numberOr<int32_t>(row.value("ParentId"), 0);
        object.name = textOr(row.value("Name"));
        object.type = numberOr<int16_t>(row.value("Type"), 0);
        object.flags = numberOr<uint32_t>(row.value("Flags"), 0);
        object.kind = objectKindFor(object.type, object.flags);
        if (linked && (object.kind == ObjectKind::LinkedTable || object.kind == ObjectKind::LinkedOdbcTable)) {
            object.linkedDatabase = textOr(row.value("Database"));
            object.foreignName = textOr(row.value("ForeignName"));
            object.connect = textOr(row.value("Connect"));
        }
        catalog.objects_.push_back(std::move(object));
    }
    return catalog;
}

const CatalogObject* Catalog::findTable(std::string_view name) const
{
    // Linear scan in catalog order. With duplicate names the first table wins, and non-tables of
    // the same name are skipped.
    for (const auto& object : objects_)
        if (object.isTable() && equalsIgnoreCase(object.name, name))
            return &object;
    return nullptr;
}

Bytes Catalog::propertyBlob(const CatalogObject& object) const
{
    // A catalog without an LvProp column gives every object an empty blob, not an error.
    if (!objectsTable_->definition().findColumn("LvProp"))
        return {};
    // Re-reads the row on each call through the RowId recorded by read; a null or non-binary value
    // also gives an empty blob.
    Value blob = objectsTable_->row(object.row).value("LvProp");
    return blob.is<Bytes>() ? blob.as<Bytes>() : Bytes{};
}

}  // namespace morvik::jet
