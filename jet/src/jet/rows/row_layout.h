// The layout of one stored row: column count, fixed-length area, variable
// data with its offset table and the null mask at the end. Parsing the layout
// is cheap (a few offsets); a column's bytes are found only when asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "jet/catalog/table_definition.h"

namespace morvik::jet {

class RowLayout {
public:
    // Throws Corrupt when the row is too short for its own bookkeeping.
    RowLayout(std::span<const uint8_t> row, const TableDefinition& table);

    uint16_t columnCount() const { return columnCount_; }
    // The null-mask bit of a column: true when a value is present (for Yes/No
    // columns, the value itself). Columns added after the row was written
    // have no bit and read as absent.
    bool present(const ColumnDefinition& column) const;
    // The bytes of a column, or nothing when the row holds no bytes for it.
    std::optional<std::span<const uint8_t>> fieldBytes(const ColumnDefinition& column) const;

private:
    std::span<const uint8_t> row_;
    uint16_t columnCount_ = 0;
    size_t nullMaskStart_ = 0;
    size_t fixedEnd_ = 0;
    uint16_t variableCount_ = 0;
    size_t variableTableEnd_ = 0;  // just past the offset of variable column 0
    uint16_t dataEnd_ = 0;         // end of the variable data ("eod")
};

}  // namespace morvik::jet
