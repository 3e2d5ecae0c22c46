#pragma once

#include "row_source.h"

#include "jet/rows/row.h"
#include "jet/rows/row_id.h"
#include "jet/table.h"
#include "jet/writing/table_writer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvik {

namespace jet {
class ComplexValueReader;
struct ComplexColumn;
class Database;
class DatabaseEditor;
struct CatalogObject;
}

// The records of one table of an Access file. Opening lists the row ids only;
// values are decoded when they are read. Through an editor the records are
// written too: an added record gets the next index, a deleted one keeps its
// index (later reads of it fail), so indices stay stable. Complex fields
// (attachments, multi-value fields, version history) read as their text
// (complex_text.h) and are read-only.
class JetTableSource : public RowSource {
public:
    ~JetTableSource() override;
    // editor is null for a file open for reading only; readOnlyReason says why.
    JetTableSource(jet::Database& db, const jet::CatalogObject& table, jet::DatabaseEditor* editor = nullptr,
                   std::string readOnlyReason = {});

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    std::int64_t rowCount() const override { return std::int64_t(ids_.size()); }
    DbValue value(std::int64_t row, int field) const override;
    bool isRemoved(std::int64_t row) const override;
    bool hasRemovedRows() const override;

    // Tables with indexes are read-only until the engine maintains indexes.
    bool canWrite() const override;
    std::string readOnlyReason() const override { return calculatedReason_; }
    void update(std::int64_t row, const FieldChanges& changes) override;
    std::int64_t insert(const FieldChanges& values) override;
    void remove(std::int64_t row) override;

private:
    const jet::Row& row(std::int64_t index) const;
    jet::RowId liveId(std::int64_t index) const;
    jet::DatabaseEditor& editor() const;
    std::vector<jet::ColumnValue> columnValues(const FieldChanges& changes) const;
    void afterWrite();
    DbValue complexValue(const jet::Row& row, int field) const;

    jet::Database* db_;
    jet::DatabaseEditor* editor_;
    std::string tableName_;
    std::string readOnlyReason_;
    // Set when a calculated column's expression is one the engine cannot
    // evaluate: the table is then read-only, for this reason.
    std::string calculatedReason_;
    jet::Table table_;
    std::vector<jet::RowId> ids_;
    std::vector<bool> removed_;
    std::vector<FieldInfo> fields_;
    // The row read last: a page of the grid reads every field of one row in turn.
    mutable std::optional<jet::Row> cachedRow_;
    mutable std::int64_t cachedIndex_ = -1;
    // By field: each complex column's values, read from its flat table when
    // first shown and again after a write.
    std::map<int, jet::ComplexColumn> complexColumns_;
    mutable std::map<int, std::unique_ptr<jet::ComplexValueReader>> complexValues_;
};

}  // namespace morvik
