// Verifies the structure of an open database, as a maintainer's check and
// as the test after every write:
//   - every page a table's owned-pages map names exists, is a data page and
//     names that table in its header, and no page is owned by two tables;
//   - a table's free-space map names only pages the table owns;
//   - the database's free-page map (page 1) names no page in use: no data,
//     table-definition or long-value page that something refers to;
//   - a table's stored row count equals its live rows;
//   - every long value stored outside its row is well formed: each link is a
//     live row of a long-value page, the chain ends, does not loop, no row
//     serves two values and the lengths add up to the stated length;
//   - every index holds exactly the table's live rows, in order, with
//     consistent pages and links (index_check.h); its pages are listed in
//     its page map, belong to no other index or table and are not free.
// The first inconsistency is thrown as Error (Corrupt, or the kind the
// reader gave), naming the table and the page or row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jet/database.h"

namespace morvik::jet {

struct TableCheck {
    std::string name;
    PageNumber definitionPage = 0;
    size_t dataPages = 0;
    uint64_t rows = 0;
    uint64_t longValues = 0;  // values stored outside their row
    size_t indexes = 0;       // physical indexes
    uint64_t indexEntries = 0;
    size_t indexPages = 0;
};

struct StructureReport {
    std::vector<TableCheck> tables;
    bool freePageMapChecked = false;
    size_t freePages = 0;  // pages inside the file the free-page map names
    uint64_t longValueRows = 0;
    // Deviations that do not make the file inconsistent for a reader, e.g. a
    // stale row count of one of the engine's own tables.
    std::vector<std::string> notes;

    size_t dataPages() const;
    uint64_t rows() const;
    uint64_t longValues() const;
};

// onTable, when given, hears about each table as soon as it has passed
// (its indexes are checked after the pages of every table).
StructureReport checkStructure(Database& db, const std::function<void(const TableCheck&)>& onTable = {});

}  // namespace morvik::jet
