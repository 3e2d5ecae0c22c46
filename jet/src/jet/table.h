// A table of an open database: its definition, its row ids in stored order
// and access to single rows. Listing the rows reads only the row tables of
// the table's data pages; values are decoded by Row when asked for.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jet/storage/page_channel.h"
#include "jet/rows/row.h"
#include "jet/rows/row_id.h"
#include "jet/catalog/table_definition.h"
#include "jet/storage/usage_map.h"

namespace morvik::jet {

class Table {
public:
    Table(PageChannel& channel, std::shared_ptr<const TableDefinition> definition, std::string name);

    const std::string& name() const { return name_; }
    const TableDefinition& definition() const { return *definition_; }
    const std::vector<ColumnDefinition>& columns() const { return definition_->columns; }
    // From the table definition; reads no row data.
    uint32_t rowCount() const { return definition_->rowCount; }

    // The ids of all live rows, in stored order (page, then slot). Deleted
    // rows and the moved copies of overflow rows are left out; a moved row is
    // listed under its original id.
    std::vector<RowId> rowIds() const;
    // Locates a row, following its overflow pointer when it has moved.
    // Throws NotFound for a deleted row or an id outside the table.
    Row row(RowId id) const;
    // The pages the table owns (data pages among others), ascending.
    UsageMap ownedPages() const;

private:
    PageChannel* channel_;
    std::shared_ptr<const TableDefinition> definition_;
    std::string name_;
};

// Reads the bytes of a row at a known id without ownership checks (usage-map
// rows live on pages shared by several tables).
std::span<const uint8_t> readRawRow(PageChannel& channel, RowId id, PagePtr& holder);

}  // namespace morvik::jet
