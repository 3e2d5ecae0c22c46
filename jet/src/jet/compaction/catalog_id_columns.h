// The columns that hold catalog ids, which a compaction renumbers along
// with the tables: the catalog's own Id and ParentId, the object of each
// permission (MSysACEs) and of each saved query's rows (MSysQueries), and
// the navigation pane's copy of the ids that the Access program keeps
// (MSysNavPaneObjectIDs, and MSysNavPaneGroupToObjects referring to it),
// and the tables each complex column names (MSysComplexColumns: the table it
// belongs to, its flat table and its template). The complex ids in rows are
// no catalog ids and are copied as they are.
// Relationships name their tables and need nothing.
#pragma once

#include <string_view>
#include <vector>

#include "jet/catalog/table_definition.h"

namespace morvik::jet {

// Positions in table.columns of the Long columns of this table that hold
// catalog ids; empty for most tables.
std::vector<size_t> catalogIdColumns(std::string_view tableName, const TableDefinition& table);

}  // namespace morvik::jet
