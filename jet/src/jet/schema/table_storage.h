// The pages that hold a table's structure besides its rows: the trees of its
// indexes and the rows of its page maps (usage maps), which live on shared
// map pages. Used by the design changes that add or remove a table or an
// index.
#pragma once

#include <set>

#include "jet/storage/page_transaction.h"
#include "jet/rows/row_id.h"
#include "jet/catalog/table_definition.h"

namespace morvik::jet {

// Every page of an index tree from its root down: children of intermediate
// pages and their tails; only index pages that name this table are followed.
void collectIndexPages(const PageTransaction& pages, PageNumber root, PageNumber table, std::set<PageNumber>& found);

// A new, empty inline page map whose window starts at `start`, stored on a
// page that already holds maps of the table when one has room (as Access
// does), else on a new page. Returns the row.
RowId addMapRow(PageTransaction& pages, const TableDefinition& table, PageNumber start);

// Deletes the row holding a page map (and the bitmap pages of a map stored
// as a list of them); the page the row lived on goes back when nothing else
// is left on it. `released` gathers the pages given back.
void removeMapRow(PageTransaction& pages, RowId mapRow, std::set<PageNumber>& released);

}  // namespace morvik::jet
