// The four tables every Jet 4 database starts with, defined as the Jet
// provider defines them in a database it creates: MSysObjects (the catalog),
// MSysACEs (permissions), MSysQueries (saved queries) and MSysRelationships.
// Only the definitions: where their pages go is create_database's business.
#pragma once

#include <string>
#include <vector>

#include "jet/catalog/table_definition.h"

namespace morvik::jet {

struct SystemTable {
    std::string name;
    // Columns, real and logical indexes as stored; no pages, page maps, or
    // long-value maps yet (the columns that need those are the Memo and OLE
    // Object ones).
    TableDefinition definition;
};

// In the order their definitions take pages 2, 3, 4 and 5 (MSysObjects
// first: readers find the catalog at page 2).
std::vector<SystemTable> systemTables(uint16_t sortOrder);

}  // namespace morvik::jet
