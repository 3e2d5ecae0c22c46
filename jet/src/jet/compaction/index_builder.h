// Builds the tree of one physical index at once from all of its entries,
// in place of inserting them one by one: leaves are filled as full as the
// page allows, then each level above holds an entry for each child but its
// last (the "tail"), up to a single root. Every level is linked from its
// first page to its last. Used for the indexes of a compacted file.
#pragma once

#include <vector>

#include "jet/compaction/output_pages.h"
#include "jet/index_page.h"

namespace morvik::jet {

struct BuiltIndex {
    PageNumber root = 0;
    std::vector<PageNumber> pages;  // ascending
};

// entries must be in index order without duplicates (compareIndexEntries).
// tablePage: the table definition's first page, written into every page.
BuiltIndex buildIndex(const std::vector<IndexEntry>& entries, PageNumber tablePage, OutputPages& out);

}  // namespace morvik::jet
