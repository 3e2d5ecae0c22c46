#pragma once

#include "row_source.h"
#include "sqlserver_catalog.h"

#include <QString>
#include <vector>

namespace morvik {

class TdsSession;

// The records of one SQL Server table. Opening reads only the values that
// identify each record (the primary key's, or all comparable columns' when the
// table has none); the records themselves are read a block at a time, when a
// row of the block is first asked for. Every write runs in a transaction that
// is committed only when it changed exactly one row, so a record that another
// user changed or deleted meanwhile is never overwritten blindly: an update
// also requires the changed fields to hold the values that were read.
class SqlServerTableSource : public RowSource {
public:
    SqlServerTableSource(TdsSession& session, const QString& table);

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    std::int64_t rowCount() const override { return std::int64_t(keys_.size()); }
    DbValue value(std::int64_t row, int field) const override;
    bool isRemoved(std::int64_t row) const override;
    bool hasRemovedRows() const override;

    bool canWrite() const override { return true; }
    void update(std::int64_t row, const FieldChanges& changes) override;
    std::int64_t insert(const FieldChanges& values) override;
    void remove(std::int64_t row) override;

    // Rows read by one query: a page of the grid is one block; reading on past
    // the end of a block (as a filter does) doubles the next block, up to the most.
    static constexpr std::int64_t kBlockRows = 40;
    static constexpr std::int64_t kMostBlockRows = 640;

private:
    struct Condition;
    void checkRow(std::int64_t row) const;
    void loadBlock(std::int64_t row) const;
    const std::vector<DbValue>& record(std::int64_t row) const;
    // "[a] = ? AND [b] IS NULL ..." for the key values of a row, with its parameters.
    QString keyCondition(const std::vector<DbValue>& key, std::vector<struct TdsParameter>& parameters) const;
    // Runs a write in a transaction that keeps it only when it changed exactly one row.
    void refreshRecord(std::int64_t row);
    void writeOneRow(const QString& sql, const std::vector<struct TdsParameter>& parameters, const char* what);

    TdsSession& session_;
    QString table_;
    QString quotedTable_;
    std::vector<FieldInfo> fields_;
    std::vector<int> keyFields_;  // fields whose values identify a record
    bool primaryKey_ = false;     // keyFields_ are the primary key's, in its order
    std::vector<std::vector<DbValue>> keys_;
    std::vector<bool> removed_;
    // The block read last: its first row and its records (empty for a record
    // that is no longer in the table).
    mutable std::int64_t blockStart_ = -1;
    mutable std::int64_t nextBlockRows_ = kBlockRows;
    mutable std::vector<std::vector<DbValue>> block_;
};

}  // namespace morvik
