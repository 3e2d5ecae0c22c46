// A fixture copy whose table is made again with indexes: columns as in
// built_tables.h, then each index added by a CREATE INDEX statement (a
// primary key WITH PRIMARY; ignoreNulls, else required, as its WITH
// option). No rows.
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
