/*
 * Adds a logical index to a table. It checks the name, the limits and the columns and turns the
 * request into a real index description. It then either reuses a real index with the same columns,
 * directions and rules, or builds a new tree from the key of every live row. The row rules are
 * checked before any index page is written. The new logical index goes into the stored definition
 * in name order, the definition is written back, and a design change is recorded. Every refusal is
 * an Unsupported error.
 */
#include <algorithm>
#include <optional>
#include <set>

#include "jet/compaction/index_builder.h"
#include "jet/create_table.h"
#include "jet/error.h"
#include "jet/index_changes.h"
#include "jet/index_key.h"
#include "jet/page_allocator.h"
#include "jet/schema_changes.h"
#include "jet/stored_definition.h"
#include "jet/table_storage.h"

namespace morvik::jet {

namespace {

// Jet's limits: 10 columns in an index, 32 indexes on a table.
constexpr size_t kMaxIndexColumns = 10;
constexpr size_t kMaxIndexes = 32;
// Only these flags decide whether two real indexes may be shared; the other flags, such as the one
// set in realIndexFor, are not compared.
constexpr uint8_t kRuleFlags = RealIndex::kUniqueFlag | RealIndex::kIgnoreNullsFlag | RealIndex::kRequiredFlag;

[[noreturn]] void refuse(const std::string& why)
{
    throw Error(ErrorKind::Unsupported, why);
}

std::string folded(std::string_view name)
{
    // Lowercases only ASCII letters; any other byte compares as it is when names are ordered.
    std::string text(name);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

RealIndex realIndexFor(const TableDefinition& table, const std::string& tableName, const NewIndex& index)
{
    const std::string where = "index " + index.name + " of table " + tableName;
    // Refuses an index with no columns or with more than kMaxIndexColumns.
    if (index.columns.empty() || index.columns.size() > kMaxIndexColumns)
        refuse(where + " needs 1 to 10 columns");
    RealIndex real;
    for (const NewIndexColumn& key : index.columns) {
        const ColumnDefinition* column = table.findColumn(key.name);
        if (!column)
            refuse(where + " names column " + key.name + ", which the table does not have");
        if (isLongValueType(column->type))
            refuse(where + " cannot use the Memo or OLE Object column " + column->name +
                   " (Jet does not index them)");
        // Checks against the columns added so far, so naming a column twice is refused at its
        // second mention.
        for (const IndexColumn& other : real.columns)
            if (other.columnNumber == column->number)
                refuse(where + " names column " + column->name + " twice");
        real.columns.push_back({column->number, column->name, key.ascending});
    }
    // A primary key is unique and required whatever the request says.
    const bool unique = index.unique || index.primaryKey;
    const bool required = index.required || index.primaryKey;
    real.flags = uint8_t(RealIndex::kAccessFlag | (unique ? RealIndex::kUniqueFlag : 0) |
                         (index.ignoreNulls ? RealIndex::kIgnoreNullsFlag : 0) |
                         (required ? RealIndex::kRequiredFlag : 0));
    // An empty reason means the key encoder accepts these columns.
    const std::string reason = indexKeyUnsupportedReason(table, real);
    if (!reason.empty())
        refuse(where + ": " + reason);
    return real;
}

// The real index a new logical index can rest on: same columns in the same
// order and direction, same rules. Jet shares real indexes this way.
std::optional<uint32_t> sharedRealIndex(const TableDefinition& table, const RealIndex& wanted)
{
    for (uint32_t i = 0; i < table.realIndexes.size(); ++i) {
        const RealIndex& real = table.realIndexes[i];
        // Example: an existing unique index on A ascending serves a new unique request on A
        // ascending, but not a request on A descending or a non-unique one.
        if ((real.flags & kRuleFlags) != (wanted.flags & kRuleFlags) || real.columns.size() != wanted.columns.size())
            continue;
        bool same = true;
        for (size_t c = 0; c < real.columns.size(); ++c)
            same = same && real.columns[c].columnNumber == wanted.columns[c].columnNumber &&
                   real.columns[c].ascending == wanted.columns[c].ascending;
        if (same)
            return i;
    }
    return std::nullopt;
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
    // Positions follow key order, so only the key columns of `values` are ever filled.
    for (const IndexColumn& key : real.columns)
        for (size_t p = 0; p < definition.columns.size(); ++p)
            if (definition.columns[p].number == key.columnNumber)
                positions.push_back(p);
    const bool unique = real.flags & RealIndex::kUniqueFlag;
    const bool required = real.flags & RealIndex::kRequiredFlag;
    const bool ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;

    Keys keys;
    std::set<RowId> keyless;   // rows whose key columns are all null
    // Reused for every row: each row overwrites only the key positions, and the other slots stay
    // null-constructed for encodeIndexKey.
    std::vector<Value> values(definition.columns.size());
    for (RowId id : table.rowIds()) {
        const Row row = table.row(id);
        size_t nulls = 0;
        for (size_t p : positions) {
            values[p] = row.value(p);
            if (values[p].isNull()) {
                ++nulls;
                // One empty key column in any row refuses the whole creation.
                if (required)
                    refuse(where + " requires a value in column " + definition.columns[p].name + ", which row " +
                           id.toString() + " leaves empty");
            }
        }
        // A row with every key column null is left out under ignoreNulls; otherwise it is indexed
        // but exempt from the unique check.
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
        // Sorting puts equal keys next to each other, so distinct counts runs. Example: keys 1, 1,
        // 2 give distinct 2, and under unique the second 1 refuses unless its row is keyless.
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
    // Each page the builder asks for is allocated and recorded in `taken`, and each finished page
    // is written through the transaction.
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
    // A new page-map row lists every page of the tree, starting from the first built page; if a
    // page cannot be marked in it, the index is refused.
    const RowId map = addMapRow(pages, table, built.pages.front());
    for (PageNumber page : built.pages)
        if (!setUsageMapBit(pages, map, page, true))
            refuse("the page map of the new index cannot list page " + std::to_string(page));
    real.rootPage = built.root;
    // The index's owned-pages pointer refers to that map row.
    real.ownedPagesPointer = pointerFromRowId(map);
    return real;
}

}  // namespace

void createIndex(PageTransaction& pages, Database& database, std::string_view tableName, const NewIndex& index,
                 double now)
{
    const CatalogObject object = changeableTable(database, tableName);
    checkObjectName(index.name, "an index name");

    const Table table = database.table(object);
    const TableDefinition& definition = table.definition();
    const std::string where = "index " + index.name + " of table " + object.name;
    for (const IndexDefinition& other : definition.indexes) {
        if (equalsIgnoreCase(other.name, index.name))
            refuse("table " + object.name + " already has an index named " + other.name);
        if (index.primaryKey && other.isPrimaryKey())
            refuse("table " + object.name + " already has a primary key (" + other.name + ")");
    }
    if (definition.indexes.size() >= kMaxIndexes)
        refuse("table " + object.name + " already has 32 indexes, as many as Jet allows");
    // Validated here, before the stored definition is touched.
    const RealIndex wanted = realIndexFor(definition, object.name, index);

    StoredDefinition stored(pages, definition);
    IndexDefinition logical;
    logical.name = index.name;
    logical.kind = index.primaryKey ? IndexKind::PrimaryKey : IndexKind::Normal;
    // The new logical number is one past the largest existing number.
    for (const IndexDefinition& other : definition.indexes)
        logical.number = std::max(logical.number, other.number + 1);
    if (auto shared = sharedRealIndex(definition, wanted)) {
        // The shared tree already holds every key, so no rows are read and no pages are written.
        logical.realIndex = *shared;  // the tree holds these keys already
    } else {
        const Keys keys = rowKeys(table, wanted, where);
        const RealIndex real = storeIndex(pages, definition, wanted, keys);
        // A new real index is appended last, so its number is the count before the append.
        logical.realIndex = stored.realCount();
        stored.appendRealIndex(real, keys.distinct);
    }
    // Access keeps the logical indexes in the order of their names.
    size_t position = 0;
    // Inserts before the first name that is not below the new one, with ASCII case folded.
    while (position < definition.indexes.size() && folded(definition.indexes[position].name) < folded(index.name))
        ++position;
    stored.insertLogicalIndex(position, logical);
    // Written only after the insert; the design-change record comes last.
    stored.write(pages);
    recordDesignChange(pages, database, object, now);
}

}  // namespace morvik::jet
