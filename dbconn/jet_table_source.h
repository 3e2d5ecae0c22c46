#pragma once

#include "row_source.h"

#include "jet/row.h"
#include "jet/row_id.h"
#include "jet/table.h"

#include <optional>
#include <vector>

namespace morvik {

namespace jet {
class Database;
struct CatalogObject;
}

// The records of one table of an Access file. Opening lists the row ids only;
// values are decoded when they are read.
class JetTableSource : public RowSource {
public:
    JetTableSource(jet::Database& db, const jet::CatalogObject& table);

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    std::int64_t rowCount() const override { return std::int64_t(ids_.size()); }
    DbValue value(std::int64_t row, int field) const override;

private:
    const jet::Row& row(std::int64_t index) const;

    jet::Table table_;
    std::vector<jet::RowId> ids_;
    std::vector<FieldInfo> fields_;
    // The row read last: a page of the grid reads every field of one row in turn.
    mutable std::optional<jet::Row> cachedRow_;
    mutable std::int64_t cachedIndex_ = -1;
};

}  // namespace morvik
