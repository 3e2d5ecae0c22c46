// Adding an index to a table that may already hold rows, and removing one
// (CREATE INDEX, DROP INDEX). Each works inside the caller's page
// transaction (DatabaseEditor::applyChange), so it reaches the file
// completely or not at all.
//
// A table's logical indexes (what users name) rest on physical ("real")
// indexes; logical indexes with the same columns, orders and rules share
// one, as Jet shares them. Adding an index whose real index exists already
// adds only its name; otherwise the keys of every row are built, sorted,
// checked (required columns, unique keys) and stored as a new tree at once.
//
//   editor->applyChange([&](PageTransaction& pages) {
//       createIndex(pages, editor->database(), "Orders", {"ByDay", {{"Day", false}}}, now);
//   });
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "jet/database.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

struct NewIndexColumn {
    std::string name;
    bool ascending = true;
};

struct NewIndex {
    std::string name;
    std::vector<NewIndexColumn> columns;
    bool primaryKey = false;  // unique and required too
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

// Refused (Unsupported, the file unchanged) for: a name in use or not
// allowed, a missing, repeated, Memo or OLE Object column, more than 10
// columns or 32 indexes, a second primary key, text keys in a sort order
// other than General, rows that break the new rules (a null in a required
// column, a key twice in a unique index: the message names the index and
// the rows), linked tables and the engine's own tables. NotFound when there
// is no such table.
void createIndex(PageTransaction& pages, Database& database, std::string_view table, const NewIndex& index,
                 double now);

// Removes the logical index; its real index goes too when no other logical
// index rests on it, its pages (tree and page map) back to the free-page
// map. Refused for an index that belongs to a relationship (a foreign key,
// or the key another table's relationship refers to), naming the
// relationship. NotFound when the table or the index does not exist.
void dropIndex(PageTransaction& pages, Database& database, std::string_view table, std::string_view index,
               double now);

}  // namespace morvik::jet
