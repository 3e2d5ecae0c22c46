// The rows a new database starts with, as the engine that makes one writes
// them: the catalog's containers (Tables, Databases, Relationships), the
// MSysDb object and one row per system table in MSysObjects, the
// permissions of the default workgroup on each of them in MSysACEs and, in
// a file with MSysResources, the MSysComplexColumns row of its attachment
// column.
#pragma once

#include <vector>

#include "jet/schema/new_database/system_tables.h"
#include "jet/writing/table_writer.h"

namespace morvik::jet {

using NewRows = std::vector<std::vector<ColumnValue>>;

// The MSysObjects rows in the order Jet stores them. tables: as
// systemTables lists them, each with its definition page (a table's catalog
// id is its definition page). databaseProperties: MSysDb's LvProp (none when empty).
NewRows systemCatalogRows(const std::vector<SystemTable>& tables, const Bytes& databaseProperties, double now);

// The MSysACEs rows in the order Jet stores them.
NewRows systemPermissionRows(const std::vector<SystemTable>& tables);

// The MSysComplexColumns rows; none in a file without MSysResources.
NewRows systemComplexColumnRows(const std::vector<SystemTable>& tables, const NewNames& names);

}  // namespace morvik::jet
