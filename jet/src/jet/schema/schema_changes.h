// Changes to the design of a database that are not row writes: removing a
// table, and setting or removing a column's default value. Each works inside
// the caller's page transaction (DatabaseEditor::applyChange), so it reaches
// the file completely or not at all.
//
//   editor->applyChange([&](PageTransaction& pages) { dropTable(pages, editor->database(), "Old"); });
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "jet/database.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

// Removes the table's catalog row and permissions, and gives back every page
// it had: its definition, data, long-value and index pages and the rows of
// its page maps. Refused (Unsupported) for the engine's own tables and for a
// table that takes part in a relationship, whose other side would be left
// pointing at nothing; NotFound when there is no such table.
void dropTable(PageTransaction& pages, Database& database, std::string_view table, double now);

// Stores `expression` as the column's DefaultValue property, exactly as
// given (a text default carries its own quotes: "abc" or 'abc'), or removes
// the property when there is none. A literal the column's type cannot hold
// (text for a number column, say) is refused, naming the column.
void setColumnDefault(PageTransaction& pages, Database& database, std::string_view table,
                      std::string_view column, const std::optional<std::string>& expression, double now);

// The catalog entry of a table whose design may change: NotFound when there
// is no such table; Unsupported for a linked table (its design lives in its
// own database) and for the database's own tables.
CatalogObject changeableTable(Database& database, std::string_view table);

// Records a change to the table's design in its catalog row (DateUpdate), as
// Access does for every design change.
void recordDesignChange(PageTransaction& pages, Database& database, const CatalogObject& table, double now);

}  // namespace morvik::jet
