#include "jet/indexes/real_index_builder.h"

#include <algorithm>
#include <set>

#include "jet/compaction/index_builder.h"
#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/storage/page_allocator.h"
#include "jet/schema/table_storage.h"

namespace morvik::jet {

namespace {

[[noreturn]] void refuse(const std::string& why)
{
    throw Error(ErrorKind::Unsupported, why);
}

struct Keys {
    std::vector<IndexEntry> entries;  // in index order
    uint32_t distinct = 0;
};

// The key of every live row, checked against the index's rules before
// anything is written: a required index takes no null, a unique one no key
// twice (rows whose key columns are all null never clash).
Keys rowKeys(const Table& table, const RealIndex& real, const std::string& where)
{
    const TableDefinition& definition = table.definition();
    std::vector<size_t> positions;
    for (const IndexColumn& key : real.columns)
        for (size_t p = 0; p < definition.columns.size(); ++p)
            if (definition.columns[p].number == key.columnNumber)
                positions.push_back(p);
    const bool unique = real.flags & RealIndex::kUniqueFlag;
    const bool required = real.flags & RealIndex::kRequiredFlag;
    const bool ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;

    Keys keys;
    std::set<RowId> keyless;   // rows whose key columns are all null
    std::vector<Value> values(definition.columns.size());
    for (RowId id : table.rowIds()) {
        const Row row = table.row(id);
        size_t nulls = 0;
        for (size_t p : positions) {
            values[p] = row.value(p);
            if (values[p].isNull()) {
                ++nulls;
                if (required)
                    refuse(where + " requires a value in column " + definition.columns[p].name + ", which row " +
                           id.toString() + " leaves empty");
            }
        }
        if (nulls == positions.size()) {
            if (ignoreNulls)
                continue;
            keyless.insert(id);
        }
        keys.entries.push_back({encodeIndexKey(definition, real, values), id, 0});
    }
    std::sort(keys.entries.begin(), keys.entries.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return compareIndexEntries(a, b) < 0; });
    for (size_t i = 0; i < keys.entries.size(); ++i) {
        const bool repeat = i > 0 && keys.entries[i].key == keys.entries[i - 1].key;
        if (!repeat)
            ++keys.distinct;
        else if (unique && !keyless.count(keys.entries[i].row))
            refuse(where + " cannot allow each key once: rows " + keys.entries[i - 1].row.toString() + " and " +
                   keys.entries[i].row.toString() + " have the same key");
    }
    return keys;
}

// Builds the tree from the sorted keys on pages from the free-page map (or
// the end of the file) and lists them in a new page map of the index.
RealIndex storeIndex(PageTransaction& pages, const TableDefinition& table, RealIndex real, const Keys& keys)
{
    std::vector<PageNumber> taken;
    const BuiltIndex built = buildIndex(
        keys.entries, table.page,
        IndexPageOutput{pages.pageSize(),
                        [&] {
                            taken.push_back(allocatePage(pages));
                            return taken.back();
                        },
                        [&](PageNumber number, std::span<const uint8_t> page) {
                            pages.write(number, Page(page.begin(), page.end()));
                        }});
    const RowId map = addMapRow(pages, table, built.pages.front());
    for (PageNumber page : built.pages)
        if (!setUsageMapBit(pages, map, page, true))
            refuse("the page map of the new index cannot list page " + std::to_string(page));
    real.rootPage = built.root;
    real.ownedPagesPointer = pointerFromRowId(map);
    return real;
}

}  // namespace

uint32_t addRealIndex(PageTransaction& pages, const Table& table, StoredDefinition& stored, const RealIndex& real,
                      const std::string& where)
{
    const Keys keys = rowKeys(table, real, where);
    const uint32_t number = stored.realCount();
    stored.appendRealIndex(storeIndex(pages, table.definition(), real, keys), keys.distinct);
    return number;
}

}  // namespace morvik::jet
