// A new table in an existing database, inside the caller's page transaction
// (DatabaseEditor::createTable commits it as one operation): its definition
// page(s), a page of its page maps (owned pages, pages with free space, one
// per index), an empty root page per index, its catalog row in MSysObjects
// (with its properties) and its permissions in MSysACEs, as Jet writes them
// for a table made through DAO or SQL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "jet/rows/column_type.h"
#include "jet/database.h"
#include "jet/storage/page_transaction.h"
#include "jet/catalog/properties.h"

namespace morvik::jet {

struct ColumnSpec {
    std::string name;
    ColumnType type = ColumnType::Text;
    uint16_t length = 0;      // Text: characters (1-255, 0 means 255); Binary: bytes (1-510, 0 means 510)
    bool autoNumber = false;  // Long: the next number on insert; GUID: a random GUID
    uint8_t precision = 18;   // Decimal
    uint8_t scale = 0;        // Decimal
};

struct IndexSpec {
    std::string name;
    std::vector<std::string> columns;  // names, ascending
    bool primaryKey = false;           // unique and required, as Jet makes it
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

// Refuses (Unsupported) a table, column or index name Access does not take:
// empty or longer than 64 characters, holding . ! ` [ ] or a control
// character, or starting with a space. `what` names it in the message.
void checkObjectName(std::string_view name, const char* what);

// Creates the table and returns the page of its definition. Refused
// (Unsupported) for a name in use, a bad or repeated column name, a length,
// precision or type the format cannot hold, an autonumber that is not Long or
// GUID, an index naming a missing column, a second primary key.
PageNumber createTable(PageTransaction& pages, Database& database, std::string_view name,
                       const std::vector<ColumnSpec>& columns, const std::vector<IndexSpec>& indexes,
                       const ObjectProperties& properties, double now);

// The definition createTable writes for these columns and indexes (without
// its pages): exposed for tests and for tools that size a table. Text columns
// take `sortOrder`, the database's (DatabaseHeader::textSortOrder), so that
// a new table in an Access 2010 file keys its text as Access 2010 does.
TableDefinition newTableDefinition(const std::vector<ColumnSpec>& columns, const std::vector<IndexSpec>& indexes,
                                   SortOrder sortOrder);

}  // namespace morvik::jet
