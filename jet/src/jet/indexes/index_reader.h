// Reading a table through one of its indexes: its rows in the index's order
// and a lookup by key. Indexes are named by their logical name (any case).
#pragma once

#include <string_view>
#include <vector>

#include "jet/storage/page_channel.h"
#include "jet/rows/row_id.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

// Throws NotFound when the table has no index of that name.
const IndexDefinition& findIndex(const TableDefinition& table, std::string_view name);

// The rows the index holds, in its order (an index that ignores nulls leaves
// out rows whose key columns are all null).
std::vector<RowId> rowsInIndexOrder(PageChannel& channel, const TableDefinition& table, std::string_view index);

// The rows whose key equals the given values, one per index column in the
// index's column order. Throws Unsupported when the keys of the index cannot
// be built.
std::vector<RowId> findRowsByKey(PageChannel& channel, const TableDefinition& table, std::string_view index,
                                 const std::vector<Value>& keyValues);

}  // namespace morvik::jet
