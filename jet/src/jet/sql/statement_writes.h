// The row changes of one SQL statement, kept in one page transaction and
// committed together through the rollback journal: a statement's inserts,
// updates and deletes reach the file all together or not at all. Reads of
// the database see none of them before commit.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jet/writing/database_editor.h"
#include "jet/storage/page_transaction.h"
#include "jet/table.h"
#include "jet/writing/table_writer.h"
#include "jet/writing/table_writers.h"

namespace morvik::jet::sql {

class StatementWrites {
public:
    explicit StatementWrites(DatabaseEditor& editor);
    ~StatementWrites();
    StatementWrites(const StatementWrites&) = delete;
    StatementWrites& operator=(const StatementWrites&) = delete;

    RowId insert(const std::string& table, const std::vector<ColumnValue>& values);
    void update(const std::string& table, RowId id, const std::vector<ColumnValue>& changes);
    void remove(const std::string& table, RowId id);

    bool empty() const { return !used_; }
    // Writes every change with one journaled commit; throws Error when the
    // file cannot take it (and then the file is as it was).
    void commit();

private:
    TableWriter& writer(const std::string& table);

    DatabaseEditor& editor_;
    PageTransaction pages_;
    double now_;
    TableWriters writers_;
    bool used_ = false;
};

}  // namespace morvik::jet::sql
