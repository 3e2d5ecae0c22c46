// Verifies one physical index of a table against the table's rows, for the
// structure check:
//   - the tree: index pages of this table, every leaf at the same depth, each
//     intermediate entry equal to the last entry beneath its child, a tail
//     exactly when a page has several children, no page used twice;
//   - the order: entries strictly ascending (key bytes, then row) through
//     the whole index;
//   - the links: leaves chained first to last both ways; intermediate pages
//     chained under their parent;
//   - the rows: the entries are exactly the live rows (less those an index
//     that ignores nulls leaves out), each key the encoding of its row's
//     values; a primary key or unique index holds no key twice (but for rows
//     whose key columns are all null).
// Where the keys cannot be built (a text sort order without a code table, a
// column type this reader does not know) only the rows the entries point to
// are compared, and the caller is told why.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "jet/database.h"

namespace morvik::jet {

struct IndexCheck {
    std::string name;
    uint64_t entries = 0;
    std::vector<PageNumber> pages;  // the tree's pages
    // Empty when every entry's key was compared with its row's; otherwise
    // why the keys cannot be built (indexKeyUnsupportedReason).
    std::string keysNotComparedBecause;
};

// Throws Error (Corrupt) naming the index and the page or row.
IndexCheck checkIndex(Database& db, const Table& table, size_t realIndex, const std::vector<RowId>& liveRows);

// The logical name shown for a physical index (a user index before a
// foreign key sharing it).
std::string realIndexName(const TableDefinition& table, size_t realIndex);

}  // namespace morvik::jet
