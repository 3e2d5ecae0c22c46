// One row of a table, located but not decoded: each value is decoded when
// it is asked for. A Row keeps its page alive; it refers to its table's
// definition and to the database's page channel, which must outlive it.
#pragma once

#include <span>
#include <string_view>

#include "jet/storage/page_channel.h"
#include "jet/rows/row_id.h"
#include "jet/rows/row_layout.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

class Row {
public:
    Row(RowId id, PagePtr page, std::span<const uint8_t> bytes, const TableDefinition& table, PageChannel& channel);

    RowId id() const { return id_; }
    // By position in the table's ordinal column order.
    Value value(size_t columnPosition) const;
    Value value(std::string_view columnName) const;
    std::span<const uint8_t> bytes() const { return bytes_; }

private:
    RowId id_;
    PagePtr page_;
    std::span<const uint8_t> bytes_;
    const TableDefinition* table_;
    PageChannel* channel_;
    RowLayout layout_;
};

}  // namespace morvik::jet
