// The catalog: the rows of MSysObjects, whose definition is always at page 2.
// Every object of the database has a row: tables (user, system, linked),
// saved queries, relationships, containers, forms, reports and the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/storage/page_channel.h"
#include "jet/rows/row_id.h"
#include "jet/table.h"

namespace morvik::jet {

enum class ObjectKind {
    UserTable,
    SystemTable,
    LinkedTable,      // a table in another Access database
    LinkedOdbcTable,  // a table reached through ODBC
    Query,
    Relationship,
    Container,
    DatabaseObject,
    Form,
    Report,
    Macro,
    Module,
    Other,
};

const char* objectKindName(ObjectKind kind);
// The kind of a catalog row from its Type and Flags columns.
ObjectKind objectKindFor(int16_t type, uint32_t flags);

struct CatalogObject {
    int32_t id = 0;
    int32_t parentId = 0;
    std::string name;
    int16_t type = 0;
    uint32_t flags = 0;
    ObjectKind kind = ObjectKind::Other;
    RowId row;                   // its row in MSysObjects
    std::string linkedDatabase;  // linked tables: the other database
    std::string foreignName;     // linked tables: the name over there
    std::string connect;         // linked tables: the connection text

    bool isLocalTable() const { return kind == ObjectKind::UserTable || kind == ObjectKind::SystemTable; }
    bool isTable() const { return isLocalTable() || kind == ObjectKind::LinkedTable || kind == ObjectKind::LinkedOdbcTable; }
    // The first page of a local table's definition.
    PageNumber definitionPage() const { return PageNumber(uint32_t(id) & 0x00ffffff); }
};

// TABLE_TYPE of the OLE DB TABLES rowset: "TABLE", "SYSTEM TABLE" (the
// engine's own tables), "ACCESS TABLE" (tables the Access program keeps),
// "LINK", "PASS-THROUGH" (ODBC links) or "VIEW" (saved queries); an empty
// string for objects that are not listed there.
std::string oleDbTableType(const CatalogObject& object);

class Catalog {
public:
    static constexpr PageNumber kCatalogDefinitionPage = 2;

    static Catalog read(PageChannel& channel);

    const std::vector<CatalogObject>& objects() const { return objects_; }
    // A table (local or linked) by name, case-insensitive; nullptr when absent.
    const CatalogObject* findTable(std::string_view name) const;
    // The raw property blob of an object (empty when it has none).
    Bytes propertyBlob(const CatalogObject& object) const;
    const Table& systemTable() const { return *objectsTable_; }

private:
    std::unique_ptr<Table> objectsTable_;
    std::vector<CatalogObject> objects_;
};

}  // namespace morvik::jet
