/*
 * Reads a table through a named index. findIndex picks the logical index, and treeOf opens the
 * tree of the real index behind it. The public functions then run a full walk or a key lookup over
 * that tree, inside a transaction that only reads.
 */
#include "jet/indexes/index_reader.h"

#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/indexes/index_tree.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

namespace {

IndexTree treeOf(PageTransaction& pages, const TableDefinition& table, const IndexDefinition& index)
{
    // at() throws when the logical index refers to a real index the table does not list.
    const RealIndex& real = table.realIndexes.at(index.realIndex);
    return IndexTree(pages, real.rootPage, real.ownedPagesPointer, table.page, index.name);
}

}  // namespace

const IndexDefinition& findIndex(const TableDefinition& table, std::string_view name)
{
    // The first index whose name matches, ignoring case, is the one used.
    for (const auto& index : table.indexes)
        if (equalsIgnoreCase(index.name, name))
            return index;
    throw Error(ErrorKind::NotFound, "the table has no index named " + std::string(name));
}

std::vector<RowId> rowsInIndexOrder(PageChannel& channel, const TableDefinition& table, std::string_view name)
{
    PageTransaction pages(channel);  // only read
    std::vector<RowId> rows;
    // The visitor always returns true, so the walk covers every leaf entry in key order.
    treeOf(pages, table, findIndex(table, name)).walk([&](const IndexEntry& entry) {
        rows.push_back(entry.row);
        return true;
    });
    return rows;
}

std::vector<RowId> findRowsByKey(PageChannel& channel, const TableDefinition& table, std::string_view name,
                                 const std::vector<Value>& keyValues)
{
    const IndexDefinition& index = findIndex(table, name);
    const RealIndex& real = table.realIndexes.at(index.realIndex);
    // A lookup needs one value per index column; a partial key is refused.
    if (keyValues.size() != real.columns.size())
        throw Error(ErrorKind::Unsupported, "index " + index.name + " has " + std::to_string(real.columns.size()) +
                                                " columns; " + std::to_string(keyValues.size()) + " values were given");
    // encodeIndexKey reads values by position in table.columns, so the given values are spread
    // into a row of nulls at the positions of the index's columns, matched by column number.
    std::vector<Value> row(table.columns.size(), Value(Null{}));
    for (size_t i = 0; i < real.columns.size(); ++i)
        for (size_t position = 0; position < table.columns.size(); ++position)
            if (table.columns[position].number == real.columns[i].columnNumber)
                row[position] = keyValues[i];
    PageTransaction pages(channel);
    // Whole encoded keys are compared, so a row matches only when every index column is equal.
    return treeOf(pages, table, index).rowsWithKey(encodeIndexKey(table, real, row));
}

}  // namespace morvik::jet
