#pragma once

#include "row_source.h"

#include "jet/rows/row_id.h"
#include "jet/sql/sql_session.h"
#include "jet/writing/table_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace morvik {

namespace jet {
class Database;
class DatabaseEditor;
}

// The result of a SELECT on an Access file, held in memory. When it reads one
// table and shows every column of that table's primary key unchanged (every
// column, for a table without one), its records can be written: a record is
// found in the table by those values, and only when they name exactly one
// row. An added record gets the next index; a deleted one keeps its index
// and later reads of it fail.
class JetStatementSource : public RowSource {
public:
    // editor is null for a file open for reading only; readOnlyReason says why.
    JetStatementSource(jet::Database& db, jet::DatabaseEditor* editor, std::string readOnlyReason,
                       jet::sql::StatementResult result);

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    std::int64_t rowCount() const override { return std::int64_t(rows_.size()); }
    DbValue value(std::int64_t row, int field) const override;
    bool isRemoved(std::int64_t row) const override;
    bool hasRemovedRows() const override;

    bool canWrite() const override;
    void update(std::int64_t row, const FieldChanges& changes) override;
    std::int64_t insert(const FieldChanges& values) override;
    void remove(std::int64_t row) override;

private:
    // Why the records cannot be written; empty when they can.
    std::string whyReadOnly() const;
    void checkWritable() const;
    std::vector<jet::ColumnValue> columnValues(const FieldChanges& changes) const;
    jet::RowId locate(std::int64_t row) const;
    void refresh(std::int64_t row, jet::RowId id);

    jet::Database* db_;
    jet::DatabaseEditor* editor_;
    std::string readOnlyReason_;
    std::vector<FieldInfo> fields_;
    std::vector<jet::sql::ResultColumn> columns_;
    std::vector<std::vector<DbValue>> rows_;
    std::vector<bool> removed_;
    std::optional<std::string> table_;  // the one table the result shows records of
    std::vector<int> keyFields_;        // fields that identify a record of table_
    std::string notWritable_;           // why the result as such cannot be written
};

}  // namespace morvik
