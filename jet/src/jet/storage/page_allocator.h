// Pages for new data: the database's own map of free pages (the usage map in
// the first row of page 1, whose set bits are free pages) is used before the
// file grows; pages given back are zeroed and listed there again.
#pragma once

#include <vector>

#include "jet/storage/page_transaction.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

inline constexpr RowId kFreePageMapRow{1, 0};

// Sets or clears the bit of `page` in the usage map stored in row mapRow.
// Returns false when the map cannot reach that page.
bool setUsageMapBit(PageTransaction& pages, RowId mapRow, PageNumber page, bool on);
bool usageMapHas(const PageTransaction& pages, RowId mapRow, PageNumber page);

// Takes a free page (its content is then the caller's to write) or grows the file.
PageNumber allocatePage(PageTransaction& pages);
void releasePage(PageTransaction& pages, PageNumber page);

}  // namespace morvik::jet

namespace morvik::jet {

// Every page a usage map lists, ascending, as the operation sees them.
std::vector<PageNumber> usageMapPages(const PageTransaction& pages, RowId mapRow);

}  // namespace morvik::jet
