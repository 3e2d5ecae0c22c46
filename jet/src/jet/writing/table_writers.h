// The writers of the tables one write operation changes, made when first
// needed and shared, so that each table has exactly one writer (and one set
// of cached index pages) in the operation, and a write to one table can
// check and carry its relationships into the others.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "jet/database.h"
#include "jet/storage/page_transaction.h"
#include "jet/writing/placement_hints.h"
#include "jet/table.h"
#include "jet/writing/table_writer.h"

namespace morvik::jet {

class TableWriters {
public:
    // hints: the editor's placement hints by table definition page, kept
    // across operations (or none).
    TableWriters(PageTransaction& pages, Database& database, double now,
                 std::map<PageNumber, PlacementHints>* hints = nullptr);
    ~TableWriters();
    TableWriters(const TableWriters&) = delete;
    TableWriters& operator=(const TableWriters&) = delete;

    // Throws NotFound for a name that is no local table.
    TableWriter& byName(std::string_view name);
    // Throws Corrupt when no table's definition starts at the page.
    TableWriter& byDefinitionPage(PageNumber page);
    const TableDefinition& definitionAt(PageNumber page);
    const std::string& nameAt(PageNumber page);
    Database& database() { return database_; }

    // The rows whose deletion began in this operation, by table definition
    // page: a cascade does not come back to a row being deleted (rows that
    // refer to each other), and deleting a row again that a cascade took
    // (a statement that deletes parents and children alike) finds it gone.
    std::set<std::pair<PageNumber, RowId>>& deletions() { return deletions_; }

private:
    struct Entry;
    Entry& entry(const CatalogObject& object);
    Entry& entryAt(PageNumber page);

    PageTransaction& pages_;
    Database& database_;
    double now_;
    std::map<PageNumber, PlacementHints>* hints_;
    std::map<PageNumber, std::unique_ptr<Entry>> entries_;  // by definition page
    std::set<std::pair<PageNumber, RowId>> deletions_;
};

}  // namespace morvik::jet
