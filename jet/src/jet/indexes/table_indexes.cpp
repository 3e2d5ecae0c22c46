/*
 * Keeps every physical index of a table in step with row changes during one write operation. The
 * constructor turns each real index into an Index holding its flags and column positions, and it
 * refuses the table when the keys of an index cannot be encoded. Callers run checkInsert or
 * checkUpdate first: these read the trees but change nothing. Then insert, update or remove write
 * through addEntry and removeEntry. Each tree is made on demand over the one shared page cache,
 * and addEntry raises the distinct-key count on the definition page when a key is new.
 */
#include "jet/indexes/table_indexes.h"

#include "jet/error.h"
#include "jet/indexes/index_check.h"
#include "jet/indexes/index_key.h"
#include "jet/catalog/table_definition_layout.h"

namespace morvik::jet {

namespace {

// The real-index block of the definition counts the distinct keys ever
// added to each index (never lowered, as Access does).
using namespace definition_layout;

// Decoded pages kept at most between rows (each a few kilobytes decoded).
constexpr size_t kCachedIndexPages = 4096;

}  // namespace

TableIndexes::TableIndexes(PageTransaction& pages, const TableDefinition& table, std::string tableName)
    : pages_(pages), table_(table), tableName_(std::move(tableName)), keyColumns_(table.columns.size(), false)
{
    for (size_t number = 0; number < table.realIndexes.size(); ++number) {
        const RealIndex& real = table.realIndexes[number];
        Index index;
        index.number = number;
        index.real = &real;
        index.name = realIndexName(table, number);
        index.unique = real.flags & RealIndex::kUniqueFlag;
        index.required = real.flags & RealIndex::kRequiredFlag;
        index.ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;
        // A primary key is treated as unique and required whatever the real index's own flags say.
        for (const auto& logical : table.indexes)
            if (logical.realIndex == number && logical.isPrimaryKey())
                index.unique = index.required = true;
        std::string reason = indexKeyUnsupportedReason(table, real);
        if (!reason.empty())
            throw Error(ErrorKind::Unsupported, "table " + tableName_ + ", index " + index.name + ": " + reason +
                                                    "; the table can be read but not changed");
        // A key column that matches no column of the definition adds no position, so nulls() and
        // the checks never look at it.
        for (const auto& column : real.columns) {
            for (size_t position = 0; position < table.columns.size(); ++position) {
                if (table.columns[position].number == column.columnNumber) {
                    index.columns.push_back(position);
                    keyColumns_[position] = true;
                }
            }
        }
        indexes_.push_back(std::move(index));
    }
}

TableIndexes::Nulls TableIndexes::nulls(const Index& index, const std::vector<Value>& row) const
{
    // A position past the end of the row counts as null. With two key columns, for example, one
    // null gives Some, both give All and none gives None.
    size_t count = 0;
    for (size_t column : index.columns)
        if (column >= row.size() || row[column].isNull())
            ++count;
    return count == 0 ? Nulls::None : count == index.columns.size() ? Nulls::All : Nulls::Some;
}

std::optional<std::vector<uint8_t>> TableIndexes::keyFor(const Index& index, const std::vector<Value>& row) const
{
    // Only an index that ignores nulls leaves a row out, and only when every key column is null; a
    // row with some nulls still gets a key.
    if (index.ignoreNulls && nulls(index, row) == Nulls::All)
        return std::nullopt;
    return encodeIndexKey(table_, *index.real, row);
}

IndexTree TableIndexes::tree(const Index& index) const
{
    // No tree call is under way here, so no page of the cache is in use.
    if (cache_.size() > kCachedIndexPages)
        cache_.clear();
    return IndexTree(pages_, index.real->rootPage, index.real->ownedPagesPointer, table_.page,
                     index.name + " of table " + tableName_, &cache_);
}

void TableIndexes::checkKey(const Index& index, const std::vector<Value>& row, const std::vector<uint8_t>& key,
                            RowId self) const
{
    Nulls found = nulls(index, row);
    if (found != Nulls::None && index.required) {
        for (size_t column : index.columns)
            if (column >= row.size() || row[column].isNull())
                throw Error(ErrorKind::Unsupported, "index " + index.name + " of table " + tableName_ +
                                                        " requires a value in column " + table_.columns[column].name);
    }
    // Rows whose key columns are all null skip the duplicate search, so any number of them may
    // share a unique index.
    if (!index.unique || found == Nulls::All)
        return;
    // checkInsert passes RowId{0, 0} as self, so every row found with the key counts as a
    // duplicate unless it has that id.
    for (RowId other : tree(index).rowsWithKey(key))
        if (other != self)
            throw Error(ErrorKind::Unsupported, "the row would duplicate the key of row " + other.toString() +
                                                    " in index " + index.name + " of table " + tableName_ +
                                                    ", which allows each key once");
}

void TableIndexes::checkInsert(const std::vector<Value>& row) const
{
    // Every index is checked here before insert touches any tree, so a refused row stops with no
    // index changed.
    for (const auto& index : indexes_)
        if (auto key = keyFor(index, row))
            checkKey(index, row, *key, RowId{0, 0});
}

void TableIndexes::addEntry(const Index& index, std::vector<uint8_t> key, RowId id)
{
    IndexTree entries = tree(index);
    // containsKey must run before insert, because once the entry is in, the key is always present.
    bool newKey = !entries.containsKey(key);
    entries.insert(IndexEntry{std::move(key), id, 0});
    if (newKey) {
        Page definition = pages_.read(table_.page);
        // The distinct-key count is a little-endian 32-bit field in this index's entry of the
        // real-index block. For example, ff 00 00 00 reads as 255, becomes 256 and is written back
        // as 00 01 00 00.
        size_t at = kRealIndexBlockOffset + index.number * kRealIndexEntrySize + kUniqueKeyCountOffset;
        uint32_t count = uint32_t(definition[at]) | uint32_t(definition[at + 1]) << 8 |
                         uint32_t(definition[at + 2]) << 16 | uint32_t(definition[at + 3]) << 24;
        ++count;
        for (int i = 0; i < 4; ++i)
            definition[at + i] = uint8_t(count >> (8 * i));
        pages_.write(table_.page, std::move(definition));
    }
}

void TableIndexes::removeEntry(const Index& index, std::vector<uint8_t> key, RowId id)
{
    // A row whose entry is missing means the tree disagrees with the table, so it is reported as
    // Corrupt rather than passed over.
    if (!tree(index).remove(IndexEntry{std::move(key), id, 0}))
        throw Error(ErrorKind::Corrupt, "index " + index.name + " of table " + tableName_ + " has no entry for row " +
                                            id.toString() + "; the index is damaged (compact the database)");
}

void TableIndexes::insert(RowId id, const std::vector<Value>& row)
{
    for (const auto& index : indexes_)
        if (auto key = keyFor(index, row))
            addEntry(index, std::move(*key), id);
}

bool TableIndexes::keyColumnsChanged(const Index& index, const std::vector<Value>& before,
                                     const std::vector<Value>& after) const
{
    // at() throws std::out_of_range for a key column past the end of either row, whereas nulls()
    // counts such a column as null.
    for (size_t column : index.columns)
        if (before.at(column) != after.at(column))
            return true;
    return false;
}

void TableIndexes::checkUpdate(RowId id, const std::vector<Value>& before, const std::vector<Value>& after) const
{
    for (const auto& index : indexes_) {
        if (!keyColumnsChanged(index, before, after))
            continue;
        auto key = keyFor(index, after);
        // When the new key has the same bytes as the old one, for example a text change that
        // differs only in case, no check runs. When the new row has no key, checkKey still runs
        // with an empty key so that the required rule applies; Nulls::All then skips the unique
        // search.
        if (key && key != keyFor(index, before))
            checkKey(index, after, *key, id);
        else if (!key)
            checkKey(index, after, {}, id);  // the null rules still hold
    }
}

void TableIndexes::update(RowId id, const std::vector<Value>& before, const std::vector<Value>& after)
{
    for (const auto& index : indexes_) {
        if (!keyColumnsChanged(index, before, after))
            continue;
        auto oldKey = keyFor(index, before);
        auto newKey = keyFor(index, after);
        // Equal optionals cover both "same bytes" and "both absent", so an edit that encodes to
        // the same key moves no entry.
        if (oldKey == newKey)
            continue;
        if (oldKey)
            removeEntry(index, std::move(*oldKey), id);
        if (newKey)
            addEntry(index, std::move(*newKey), id);
    }
}

void TableIndexes::remove(RowId id, const std::vector<Value>& row)
{
    // This uses the same keyFor as insert, so a row that an index leaves out has no entry there to
    // remove.
    for (const auto& index : indexes_)
        if (auto key = keyFor(index, row))
            removeEntry(index, std::move(*key), id);
}

}  // namespace morvik::jet
