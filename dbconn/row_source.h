#pragma once

#include "db_value.h"

#include <QString>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

namespace morvik {

// What a result set knows of one of its fields.
struct FieldInfo {
    QString name;
    int type = 0;                // DataTypeEnum
    bool nullable = true;
    bool autoIncrement = false;  // filled by the database on insert
    std::uint32_t definedSize = 0;  // characters for text, bytes for binary; 0 when unbounded
    int precision = 0;
    int scale = 0;
    // Shown but never written (attachments, multi-value fields and version
    // history of an Access file): the result set refuses a change of it.
    bool readOnly = false;
};

using FieldChanges = std::vector<std::pair<int, DbValue>>;  // field index, new value

// One result of a provider: its fields and its rows, reached by a row index from 0
// that stays valid while the source lives. Rows are decoded only when read.
class RowSource {
public:
    virtual ~RowSource() = default;

    virtual const std::vector<FieldInfo>& fields() const = 0;
    virtual std::int64_t rowCount() const = 0;
    virtual DbValue value(std::int64_t row, int field) const = 0;
    // A removed row keeps its index (so the others' stay valid) but holds no
    // record: reading it throws, and a cursor walks past it.
    virtual bool isRemoved(std::int64_t) const { return false; }
    virtual bool hasRemovedRows() const { return false; }

    // Writing; a source that cannot be written throws DbError.
    virtual bool canWrite() const { return false; }
    // Why a source that could otherwise be written is not; empty when unknown.
    virtual std::string readOnlyReason() const { return {}; }
    virtual void update(std::int64_t row, const FieldChanges& changes);
    // Returns the index of the new row.
    virtual std::int64_t insert(const FieldChanges& values);
    virtual void remove(std::int64_t row);
};

// A result held in memory: schema rowsets and small listings.
class MemoryRowSource : public RowSource {
public:
    explicit MemoryRowSource(std::vector<FieldInfo> fields) : fields_(std::move(fields)) {}

    void addRow(std::vector<DbValue> row) { rows_.push_back(std::move(row)); }

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    std::int64_t rowCount() const override { return std::int64_t(rows_.size()); }
    DbValue value(std::int64_t row, int field) const override;

private:
    std::vector<FieldInfo> fields_;
    std::vector<std::vector<DbValue>> rows_;
};

}  // namespace morvik
