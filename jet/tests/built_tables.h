// Tables the write tests build: a fixture copy whose table is dropped and
// made again by the engine with new columns (every type may be used), no
// indexes and no rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "jet/rows/column_type.h"

namespace morvik::jet::testing {

struct NewColumn {
    std::string name;
    ColumnType type;
    uint16_t length = 0;  // Text: characters; Binary: bytes; others: from the type
    bool autoNumber = false;
    uint8_t precision = 0, scale = 0;  // Decimal
};

// Drops `table` (with its rows) and creates it again with these columns.
void rebuildTable(const std::filesystem::path& file, const std::string& table, const std::vector<NewColumn>& columns);

}  // namespace morvik::jet::testing
