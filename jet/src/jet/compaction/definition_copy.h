// A table definition carried into the new file byte for byte (columns,
// indexes, names, counters and every byte this engine does not interpret),
// with only what points into the file changed: the row count, the rows of
// its page maps, each physical index's page map and root page, the tables
// its foreign keys refer to, the page maps of its columns' long values, and
// the links between its own pages. The
// definition keeps the length and page split it had.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "jet/storage/page_channel.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

struct IndexPlacement {
    RowId pageMap;
    PageNumber root = 0;
};

struct DefinitionPlacement {
    std::vector<PageNumber> pages;  // where the definition goes; pages.size() as in the source
    uint32_t rowCount = 0;
    RowId ownedPagesMap;
    RowId freeSpaceMap;
    std::vector<IndexPlacement> indexes;  // one per physical index
    // One per long-value page-map entry of the definition, in order: the new
    // rows of that column's maps (none where the source has none).
    std::vector<std::pair<std::optional<RowId>, std::optional<RowId>>> longValueMaps;
    // The new first page of another table's definition, from its old one;
    // throws when that table is not copied.
    std::function<PageNumber(PageNumber)> tablePage;
};

// The new definition's pages, one per entry of placement.pages. Throws
// Corrupt when the definition does not hold what the reader found in it.
std::vector<Page> copyDefinition(PageChannel& source, const std::vector<PageNumber>& sourcePages,
                                 const DefinitionPlacement& placement);

}  // namespace morvik::jet
