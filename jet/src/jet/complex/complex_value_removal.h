// Deleting a row deletes what its complex fields hold: the rows of each
// flat table that name the field's id, each deleted by the flat table's own
// writer in the same operation, so its indexes, long values (an
// attachment's data) and row count stay exact.
#pragma once

#include <string>
#include <vector>

#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

class TableWriters;

// row: the deleted row's values by position in the table's columns (at
// least its complex columns). The flat rows are found through the flat
// table's index on its owner column; a flat table without one is refused
// (Unsupported) before anything is deleted.
void removeComplexValues(PageTransaction& pages, TableWriters& writers, const TableDefinition& table,
                         const std::string& tableName, const std::vector<Value>& row);

}  // namespace morvik::jet
