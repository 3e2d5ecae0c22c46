// Row changes of one table inside one write operation: insert, update and
// delete, with their long values, moved rows, the table's page maps and its
// counters (row count, next autonumber), its indexes (table_indexes.h) and
// its relationships with other tables (relationship_rules.h).
// Every change goes to the operation's PageTransaction; values and index
// rules are checked before anything is stored.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/storage/page_transaction.h"
#include "jet/writing/placement_hints.h"
#include "jet/catalog/properties.h"
#include "jet/writing/relationship_rules.h"
#include "jet/rows/row_encoder.h"
#include "jet/rows/row_id.h"
#include "jet/indexes/table_indexes.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"
#include "jet/sql/calculated_columns.h"
#include "jet/error.h"

namespace morvik::jet {

struct ColumnValue {
    std::string column;  // a column name, any case
    Value value;
};

class TableWriters;

class TableWriter {
public:
    // Throws Unsupported for tables this engine does not write: an index
    // whose keys it cannot build (a text sort order other than General), a
    // calculated column whose expression it cannot evaluate, or
    // a relationship with another table when `related` is not given.
    // hints: what earlier operations learnt about the table's pages
    // (placement_hints.h); without them the writer starts afresh. related:
    // the writers of the operation's other tables (table_writers.h).
    TableWriter(PageTransaction& pages, const TableDefinition& table, const ObjectProperties& properties,
                std::string tableName, double now, PlacementHints* hints = nullptr,
                TableWriters* related = nullptr);
    ~TableWriter();

    // Columns left out take their default value (or null); autonumber
    // columns take the table's next number and may not be given.
    RowId insert(const std::vector<ColumnValue>& values);
    void update(RowId id, const std::vector<ColumnValue>& changes);
    // Also deletes the values of the row's complex fields (attachments,
    // multi-value fields, version history) from their flat tables.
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
    std::optional<RowId> placeOn(PageNumber number, std::vector<uint8_t>& row, uint16_t flags);
    void updateFreeSpaceListing(PageNumber page, size_t freeSpace);
    void freeLongValues(const std::vector<uint8_t>& row);
    void removeComplexValues(const std::vector<uint8_t>& row);
    void adjustCounters(int rowDelta, std::optional<uint32_t> autoNumber);
    std::string where(RowId id) const;
    static bool holdsLongValue(const ColumnDefinition& column);
    Error calculatedRefusal(const ColumnDefinition& column) const;
    // Evaluates the calculated columns from the row's other values and stores them.
    void storeCalculatedValues(std::vector<Value>& rowValues, std::vector<FieldContent>& fields,
                               std::vector<PendingLongValue>& longValues) const;
    std::vector<Value> keyValues(const std::vector<uint8_t>& row) const;

    PageTransaction& pages_;
    const TableDefinition& table_;
    std::vector<bool> required_;
    std::vector<bool> allowZeroLength_;
    std::vector<std::optional<std::string>> defaults_;
    std::string name_;
    double now_;
    size_t smallestRow_ = 0;
    // The page that took the last row is tried first, and a page that could
    // not take a row of some size is not read again for a row at least that
    // big, so placing a row does not take apart every page the free-space
    // map lists each time.
    PlacementHints ownHints_;
    PlacementHints& hints_;
    TableIndexes indexes_;
    TableWriters* related_;
    RelationshipRules relationships_;
    std::unique_ptr<CalculatedColumns> calculated_;
};

}  // namespace morvik::jet
