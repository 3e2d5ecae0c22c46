// Builds the stored bytes of a row from the bytes of its fields: the inverse
// of row_layout. The row holds the column count, the fixed-length area (room
// for every fixed column, null or not), the variable data, its offset table
// and the null mask.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "jet/storage/file_format.h"
#include "jet/catalog/table_definition.h"

namespace morvik::jet {

// One column's part of a row, in the table's ordinal column order. For a
// Yes/No column `present` is the value itself and bytes are unused.
struct FieldContent {
    bool present = false;
    std::vector<uint8_t> bytes;  // the stored bytes (a long value's 12-byte header and inline data)
};

// The longest row a data page takes (rows are written as Jet 4).
inline constexpr size_t kMaxRowSize = kJet4Format.limits.maxRowSize;
// Every stored row is at least this long, so it can become a moved-row pointer.
inline constexpr size_t kMinRowSize = 4;

// fields has one entry for each column of table.columns. Throws Error
// (Unsupported) when the row would be longer than a page allows.
std::vector<uint8_t> encodeRow(const TableDefinition& table, const std::vector<FieldContent>& fields);

}  // namespace morvik::jet
