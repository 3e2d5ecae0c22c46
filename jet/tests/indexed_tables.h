// A fixture copy whose table gets a new definition with indexes: columns as
// in built_tables.h, physical indexes (each with its empty root leaf and its
// page map) and one logical index for each. No rows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "built_tables.h"

namespace morvik::jet::testing {

struct NewIndexColumn {
    std::string column;
    bool ascending = true;
};

struct NewIndex {
    std::string name;
    std::vector<NewIndexColumn> columns;
    bool primaryKey = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
};

void rebuildIndexedTable(const std::filesystem::path& file, const std::string& table,
                         const std::vector<NewColumn>& columns, const std::vector<NewIndex>& indexes);

}  // namespace morvik::jet::testing
