// Row changes of one table inside one write operation: insert, update and
// delete, with their long values, moved rows, the table's page maps and its
// counters (row count, next autonumber). Every change goes to the
// operation's PageTransaction; values are checked before they are stored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jet/page_transaction.h"
#include "jet/properties.h"
#include "jet/row_encoder.h"
#include "jet/row_id.h"
#include "jet/table_definition.h"
#include "jet/value.h"

namespace morvik::jet {

struct ColumnValue {
    std::string column;  // a column name, any case
    Value value;
};

// The refusal for tables with indexes until index maintenance exists.
inline constexpr const char* kIndexesNotMaintained = "this table's indexes cannot be maintained yet";

class TableWriter {
public:
    // Throws Unsupported for tables this engine does not write (indexed
    // tables, system tables).
    TableWriter(PageTransaction& pages, const TableDefinition& table, const ObjectProperties& properties,
                std::string tableName, double now);

    // Columns left out take their default value (or null); autonumber
    // columns take the table's next number and may not be given.
    RowId insert(const std::vector<ColumnValue>& values);
    void update(RowId id, const std::vector<ColumnValue>& changes);
    void remove(RowId id);

private:
    struct Located;
    struct PendingLongValue;

    Located locate(RowId id) const;
    size_t columnIndex(const std::string& name) const;
    // The stored field for a value given by the caller (checked first).
    void storeValue(size_t column, const Value& value, std::vector<FieldContent>& fields,
                    std::vector<PendingLongValue>& longValues) const;
    std::vector<uint8_t> finishRow(std::vector<FieldContent>& fields, std::vector<PendingLongValue>& longValues);
    RowId placeRow(std::vector<uint8_t> row, uint16_t flags, PageNumber avoid);
    void updateFreeSpaceListing(PageNumber page, size_t freeSpace);
    void freeLongValues(const std::vector<uint8_t>& row);
    void adjustCounters(int rowDelta, std::optional<uint32_t> autoNumber);
    std::string where(RowId id) const;

    PageTransaction& pages_;
    const TableDefinition& table_;
    std::vector<bool> required_;
    std::vector<bool> allowZeroLength_;
    std::vector<std::optional<std::string>> defaults_;
    std::string name_;
    double now_;
    size_t smallestRow_ = 0;
};

}  // namespace morvik::jet
