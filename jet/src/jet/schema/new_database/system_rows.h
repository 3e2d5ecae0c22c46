// The rows a new Jet 4 database starts with, as the Jet provider writes
// them: the catalog's containers (Tables, Databases, Relationships), the
// MSysDb object and one row per system table in MSysObjects, and the
// permissions of the default workgroup on each of them in MSysACEs.
#pragma once

#include <vector>

#include "jet/storage/page_channel.h"
#include "jet/writing/table_writer.h"

namespace morvik::jet {

// The MSysObjects rows in the order Jet stores them. tablePages: the
// definition pages of MSysObjects, MSysACEs, MSysQueries and
// MSysRelationships (a table's catalog id is its definition page).
std::vector<std::vector<ColumnValue>> systemCatalogRows(const std::vector<PageNumber>& tablePages, double now);

// The MSysACEs rows in the order Jet stores them.
std::vector<std::vector<ColumnValue>> systemPermissionRows(const std::vector<PageNumber>& tablePages);

}  // namespace morvik::jet
