// Builds the tree of one physical index at once from all of its entries,
// in place of inserting them one by one: leaves are filled as full as the
// page allows, then each level above holds an entry for each child but its
// last (the "tail"), up to a single root. Every level is linked from its
// first page to its last. Used for the indexes of a compacted file and for
// a new index on a table that already has rows (CREATE INDEX).
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "jet/compaction/output_pages.h"
#include "jet/indexes/index_page.h"

namespace morvik::jet {

struct BuiltIndex {
    PageNumber root = 0;
    std::vector<PageNumber> pages;  // ascending
};

// Where the built pages go: every number is handed out before any page is
// written, so the numbers may come from anywhere (a new file's next page, a
// database's free pages).
struct IndexPageOutput {
    uint32_t pageSize = 0;
    std::function<PageNumber()> allocate;
    std::function<void(PageNumber, std::span<const uint8_t>)> write;
};

// entries must be in index order without duplicates (compareIndexEntries).
// tablePage: the table definition's first page, written into every page.
BuiltIndex buildIndex(const std::vector<IndexEntry>& entries, PageNumber tablePage, const IndexPageOutput& out);
BuiltIndex buildIndex(const std::vector<IndexEntry>& entries, PageNumber tablePage, OutputPages& out);

}  // namespace morvik::jet
