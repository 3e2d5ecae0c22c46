/*
 * Checks one physical index of a table against the table's live rows. TreeChecker walks the tree
 * depth first from its root, loading each page once, checking depth, order, tail and parent-entry
 * rules, collecting the leaf entries in order and recording every page by level; once the walk
 * ends it checks the sibling links level by level. checkIndex then builds the entry each live row
 * should have, sorts those entries and compares them one for one with the collected entries, or,
 * when keys cannot be built, compares only the row ids. Every Error raised inside is rethrown with
 * the index's name in front and its kind kept.
 */
#include "jet/indexes/index_check.h"

#include <algorithm>
#include <map>
#include <optional>

#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/indexes/index_page.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

namespace {

// Bounds the recursion in visit: a page at a depth greater than 16 (the root is depth 0) is
// refused as Corrupt instead of being walked.
constexpr int kMaxDepth = 16;

std::string pageName(PageNumber page)
{
    return "page " + std::to_string(page);
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    // Two lowercase digits per byte, high nibble first; the bytes {0x0a, 0xff} give "0aff".
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes)
        text += {digits[byte >> 4], digits[byte & 15]};
    return text;
}

std::string describe(const IndexEntry& entry)
{
    return "the entry for row " + entry.row.toString();
}

class TreeChecker {
public:
    // Pages are read through a PageTransaction over the database's channel, and each page loaded
    // is appended to check.pages, so the IndexCheck must outlive the checker.
    TreeChecker(PageChannel& channel, PageNumber table, IndexCheck& check)
        : pages_(channel), table_(table), check_(check)
    {
    }

    // The order matters: checkLinks reads the per-level page lists and the leaf depth that visit
    // fills.
    void run(PageNumber root)
    {
        visit(root, 0, std::nullopt);
        checkLinks();
    }

    // Leaf entries in tree order, filled by visit; checkIndex compares them with the rows.
    std::vector<IndexEntry> entries;

private:
    Error fail(const std::string& message) const { return Error(ErrorKind::Corrupt, message); }

    IndexPage load(PageNumber number)
    {
        // Page 0 is the database definition page, so it is never an index page; numbers at or past
        // the page count lie beyond the file.
        if (number == 0 || number >= pages_.pageCount())
            throw fail("the tree refers to " + pageName(number) + ", which is outside the file");
        // insert reports false for a number already seen, which catches a page shared by two
        // branches as well as a cycle.
        if (!seen_.insert(number).second)
            throw fail(pageName(number) + " appears twice in the tree");
        IndexPage page = decodeIndexPage(*pages_.view(number), number);
        // Each index page records the definition page of the table it belongs to, and that must be
        // the table being checked.
        if (page.table != table_)
            throw fail(pageName(number) + " names the table at " + pageName(page.table));
        check_.pages.push_back(number);
        return page;
    }

    // Returns the last entry beneath the page.
    std::optional<IndexEntry> visit(PageNumber number, int depth, std::optional<PageNumber> parent)
    {
        if (depth > kMaxDepth)
            throw fail("the tree is deeper than any index can be");
        IndexPage page = load(number);
        // Grows the level lists to reach this depth; pages are appended in depth-first order,
        // which within one level is left to right.
        levels_.resize(std::max<size_t>(levels_.size(), size_t(depth) + 1));
        levels_[size_t(depth)].push_back({page.number, page.previous, page.next, parent.value_or(0)});
        if (page.leaf) {
            // Every leaf must sit at the depth of the first leaf reached.
            if (leafDepth_ && *leafDepth_ != depth)
                throw fail("leaf " + pageName(number) + " is at depth " + std::to_string(depth) + ", another at " +
                           std::to_string(*leafDepth_));
            leafDepth_ = depth;
            if (page.tail != 0)
                throw fail("leaf " + pageName(number) + " has a tail page");
            // An empty leaf is allowed only as the root (no parent), that is, an index with no
            // entries.
            if (page.entries.empty() && parent)
                throw fail("leaf " + pageName(number) + " is empty but still in the tree");
            for (auto& entry : page.entries) {
                // Comparing with the last entry collected so far checks order across leaf
                // boundaries, not only within one page; an entry equal to its predecessor also
                // counts as out of order.
                if (!entries.empty() && compareIndexEntries(entries.back(), entry) >= 0)
                    throw fail(describe(entry) + " on " + pageName(number) + " is out of order");
                entries.push_back(entry);
            }
            // The parent compares this with its entry for this child; an empty root leaf returns
            // nothing.
            return page.entries.empty() ? std::nullopt : std::optional(page.entries.back());
        }
        // Each entry points to one child and a nonzero tail adds one more, last; three entries
        // plus a tail give four children.
        size_t children = page.entries.size() + (page.tail != 0);
        if (children == 0)
            throw fail("intermediate " + pageName(number) + " has no children");
        // A tail may be missing only when there is exactly one child, held by a single entry.
        if (children >= 2 && page.tail == 0)
            throw fail("intermediate " + pageName(number) + " has several children but no tail");
        std::optional<IndexEntry> last;
        for (size_t child = 0; child < children; ++child) {
            PageNumber below = child < page.entries.size() ? page.entries[child].child : page.tail;
            last = visit(below, depth + 1, number);
            // Only the root leaf may be empty, so a child returning nothing means an empty subtree
            // under an intermediate page.
            if (!last)
                throw fail("intermediate " + pageName(number) + " has an empty child " + pageName(below));
            if (child < page.entries.size()) {
                const IndexEntry& stored = page.entries[child];
                // An intermediate entry must copy the key and row of the last entry beneath its
                // child; the tail child has no entry, so nothing is compared for it.
                if (stored.key != last->key || stored.row != last->row)
                    throw fail("intermediate " + pageName(number) + ": the entry for child " + pageName(below) +
                               " is not the last entry beneath it");
            }
        }
        // The last child's last entry is this page's last entry, passed up for the grandparent's
        // comparison.
        return last;
    }

    // A page's place in its level: the links it stores and its parent (0 for the root).
    struct Placed {
        PageNumber page, previous, next, parent;
    };

    void checkLinks() const
    {
        for (size_t depth = 0; depth < levels_.size(); ++depth) {
            const auto& level = levels_[depth];
            bool leaves = leafDepth_ && depth == size_t(*leafDepth_);
            for (size_t i = 0; i < level.size(); ++i) {
                // The expected neighbours are the pages before and after in this level's visit
                // order; the first page must link back to 0 and the last on to 0.
                PageNumber before = i > 0 ? level[i - 1].page : 0;
                PageNumber after = i + 1 < level.size() ? level[i + 1].page : 0;
                // Intermediate pages under different parents may be left unlinked.
                bool looseBefore = !leaves && i > 0 && level[i - 1].parent != level[i].parent;
                bool looseAfter = !leaves && after != 0 && level[i + 1].parent != level[i].parent;
                // Where a link may be loose it may be 0, but when it is set it must still name the
                // neighbour.
                if (level[i].previous != before && !(looseBefore && level[i].previous == 0))
                    throw fail(pageName(level[i].page) + " links back to " + pageName(level[i].previous) +
                               ", not to " + pageName(before));
                if (level[i].next != after && !(looseAfter && level[i].next == 0))
                    throw fail(pageName(level[i].page) + " links on to " + pageName(level[i].next) + ", not to " +
                               pageName(after));
            }
        }
    }

    PageTransaction pages_;
    PageNumber table_;
    IndexCheck& check_;
    std::set<PageNumber> seen_;
    // Unset until the first leaf is reached.
    std::optional<int> leafDepth_;
    // Indexed by depth; each list holds that level's pages left to right.
    std::vector<std::vector<Placed>> levels_;
};

}  // namespace

std::string realIndexName(const TableDefinition& table, size_t realIndex)
{
    // Takes the first logical index on this real index, but a foreign-key choice gives way to a
    // later one that is not a foreign key, so a user index wins over a foreign key sharing it.
    const IndexDefinition* chosen = nullptr;
    for (const auto& logical : table.indexes)
        if (logical.realIndex == realIndex && (!chosen || (chosen->foreignKey && !logical.foreignKey)))
            chosen = &logical;
    if (chosen)
        return chosen->name;
    // When no logical index rests on it, the number with '#' in front: real index 3 gives "#3".
    std::string numbered = std::to_string(realIndex);
    numbered.insert(numbered.begin(), '#');
    return numbered;
}

IndexCheck checkIndex(Database& db, const Table& table, size_t realIndex, const std::vector<RowId>& liveRows)
{
    const TableDefinition& definition = table.definition();
    // at throws std::out_of_range, not Error, for a number past the table's real indexes, and that
    // exception is not caught below.
    const RealIndex& real = definition.realIndexes.at(realIndex);
    IndexCheck check;
    check.name = realIndexName(definition, realIndex);
    try {
        TreeChecker tree(db.channel(), definition.page, check);
        tree.run(real.rootPage);
        check.entries = tree.entries.size();

        // Maps each index column to its position among the definition's columns; a column number
        // the table lacks adds nothing, and indexKeyUnsupportedReason then turns key comparison
        // off.
        std::vector<size_t> columns;
        for (const auto& column : real.columns)
            for (size_t position = 0; position < definition.columns.size(); ++position)
                if (definition.columns[position].number == column.columnNumber)
                    columns.push_back(position);
        bool ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;
        bool unique = real.flags & RealIndex::kUniqueFlag;
        // A real index that backs a primary key counts as unique even without the unique flag.
        for (const auto& logical : definition.indexes)
            unique = unique || (logical.realIndex == realIndex && logical.isPrimaryKey());
        check.keysNotComparedBecause = indexKeyUnsupportedReason(definition, real);
        const bool compareKeys = check.keysNotComparedBecause.empty();

        std::vector<IndexEntry> expected;
        std::set<RowId> allNull;
        for (RowId id : liveRows) {
            Row row = table.row(id);
            // Values outside the index columns stay Null; key encoding reads only the index
            // columns, by position.
            std::vector<Value> values(definition.columns.size(), Value(Null{}));
            bool everyNull = true;
            for (size_t column : columns) {
                values[column] = row.value(column);
                everyNull = everyNull && values[column].isNull();
            }
            // Rows whose key columns are all null are remembered, as they may repeat a key in a
            // unique index.
            if (everyNull)
                allNull.insert(id);
            // An index that ignores nulls holds no entry for such rows.
            if (everyNull && ignoreNulls)
                continue;
            // Without key comparison the key stays empty and only the row id matters.
            expected.push_back(IndexEntry{compareKeys ? encodeIndexKey(definition, real, values)
                                                             : std::vector<uint8_t>{},
                                          id, 0});
        }
        if (compareKeys) {
            // Sorted by the same rule the tree must keep (key bytes, then row), so position i in
            // both lists must hold the same entry.
            std::sort(expected.begin(), expected.end(),
                      [](const IndexEntry& a, const IndexEntry& b) { return compareIndexEntries(a, b) < 0; });
            // Runs to the longer length, so a missing or extra entry shows at the first position
            // where one list has run out.
            for (size_t i = 0; i < std::max(expected.size(), tree.entries.size()); ++i) {
                if (i >= tree.entries.size())
                    throw Error(ErrorKind::Corrupt, "row " + expected[i].row.toString() + " has no entry");
                if (i >= expected.size())
                    throw Error(ErrorKind::Corrupt, describe(tree.entries[i]) + " points to no live row");
                if (tree.entries[i].row != expected[i].row || tree.entries[i].key != expected[i].key)
                    throw Error(ErrorKind::Corrupt, describe(tree.entries[i]) + " (key " + hex(tree.entries[i].key) +
                                                        ") is where the key " + hex(expected[i].key) + " of row " +
                                                        expected[i].row.toString() + " belongs");
                // Duplicates sit next to each other after sorting; a pair passes when the later
                // row's key columns are all null.
                if (unique && i > 0 && tree.entries[i].key == tree.entries[i - 1].key &&
                    !allNull.count(tree.entries[i].row))
                    throw Error(ErrorKind::Corrupt, "rows " + tree.entries[i - 1].row.toString() + " and " +
                                                        tree.entries[i].row.toString() +
                                                        " share one key in a unique index");
            }
        } else {
            // Multisets, so a row pointed to twice differs from a row expected once.
            std::multiset<RowId> want, have;
            for (const auto& entry : expected)
                want.insert(entry.row);
            for (const auto& entry : tree.entries)
                have.insert(entry.row);
            if (want != have)
                throw Error(ErrorKind::Corrupt, "its entries do not point to exactly the table's live rows");
        }
    } catch (const Error& error) {
        // Adds the index name while keeping the kind; exceptions of other types pass through
        // unchanged.
        throw Error(error.kind(), "index " + check.name + ": " + error.what());
    }
    return check;
}

}  // namespace morvik::jet
