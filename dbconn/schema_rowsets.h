#pragma once

// The fields of the two schema rowsets every provider gives, in OLE DB's
// order, so the design view and the table list read them alike whatever the
// database.
#include "row_source.h"

#include <vector>

namespace morvik {

// TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, DESCRIPTION.
std::vector<FieldInfo> tablesRowsetFields();

// TABLE_CATALOG … DESCRIPTION of the COLUMNS rowset (fifteen fields).
std::vector<FieldInfo> columnsRowsetFields();

}  // namespace morvik
