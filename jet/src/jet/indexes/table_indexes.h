// Keeps every physical index of a table in step with its rows during one
// write operation: the keys of a new row go in, those of a deleted row come
// out, an update moves only the entries whose key changed. Before anything
// changes, a row is checked against each index's rules: a primary key or
// required index takes no nulls, a primary key or unique index no second
// entry with the same key bytes (text keys fold case as the sort order
// does, so "ann" duplicates "Ann"); an index that ignores nulls holds no
// entry for a row whose key columns are all null, and rows whose key columns
// are all null never duplicate each other. Errors name the index.
#pragma once

#include <string>
#include <vector>

#include "jet/indexes/index_tree.h"
#include "jet/storage/page_transaction.h"
#include "jet/rows/row_id.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

class TableIndexes {
public:
    // Throws Unsupported when the keys of an index cannot be built (its text
    // sort order, say), naming the index and the reason.
    TableIndexes(PageTransaction& pages, const TableDefinition& table, std::string tableName);

    bool empty() const { return indexes_.empty(); }
    // The column positions (in the definition's order) any index uses.
    const std::vector<bool>& keyColumns() const { return keyColumns_; }

    // Rows are values by position in the definition's columns (at least the key columns).
    void checkInsert(const std::vector<Value>& row) const;
    void insert(RowId id, const std::vector<Value>& row);
    // Checks and applies; only indexes over a changed column are touched.
    void checkUpdate(RowId id, const std::vector<Value>& before, const std::vector<Value>& after) const;
    void update(RowId id, const std::vector<Value>& before, const std::vector<Value>& after);
    void remove(RowId id, const std::vector<Value>& row);

private:
    struct Index {
        size_t number = 0;  // position among the real indexes
        const RealIndex* real = nullptr;
        std::string name;
        bool unique = false;
        bool required = false;
        bool ignoreNulls = false;
        std::vector<size_t> columns;  // positions in the definition's columns
    };
    enum class Nulls { None, Some, All };

    Nulls nulls(const Index& index, const std::vector<Value>& row) const;
    bool keyColumnsChanged(const Index& index, const std::vector<Value>& before,
                           const std::vector<Value>& after) const;
    // The key to store, or nothing when the index leaves the row out.
    std::optional<std::vector<uint8_t>> keyFor(const Index& index, const std::vector<Value>& row) const;
    void checkKey(const Index& index, const std::vector<Value>& row, const std::vector<uint8_t>& key,
                  RowId self) const;
    IndexTree tree(const Index& index) const;
    void addEntry(const Index& index, std::vector<uint8_t> key, RowId id);
    void removeEntry(const Index& index, std::vector<uint8_t> key, RowId id);

    PageTransaction& pages_;
    const TableDefinition& table_;
    std::string tableName_;
    std::vector<Index> indexes_;
    std::vector<bool> keyColumns_;
    // Decoded index pages of this operation, kept between rows of a batch.
    mutable IndexPageCache cache_;
};

}  // namespace morvik::jet
