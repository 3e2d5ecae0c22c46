/*
 * Checks an open database's structure in one pass and returns counts, or throws at the first
 * inconsistency. run reads the free-page map first. It then checks each local table's owned pages,
 * free-space map, live rows and long values, and then that definition and long-value pages are not
 * free. Only after that does it check each table's indexes against the live rows gathered earlier.
 * The checker's maps and sets of claimed pages and rows span all tables, so a page or long-value
 * row used twice is caught whichever table comes second.
 */
#include "jet/structure_check.h"

#include <algorithm>

#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "jet/storage/byte_reader.h"
#include "jet/rows/column_type.h"
#include "jet/rows/data_page.h"
#include "jet/error.h"
#include "jet/indexes/index_check.h"
#include "jet/long_values/long_value.h"
#include "jet/storage/page_types.h"
#include "jet/rows/row_layout.h"
#include "jet/storage/usage_map.h"

namespace morvik::jet {

namespace {

// The database's map of free pages is row 0 of page 1.
constexpr RowId kFreePageMapRow{1, 0};
// Long-value pages carry these four bytes where a data page names its table's definition page;
// longValueRow tells the two apart by them.
constexpr char kLongValueOwner[4] = {'L', 'V', 'A', 'L'};

Error inconsistent(const std::string& message)
{
    return Error(ErrorKind::Corrupt, message);
}

std::string pageName(PageNumber page)
{
    return "page " + std::to_string(page);
}

class StructureChecker {
public:
    StructureChecker(Database& db, const std::function<void(const TableCheck&)>& onTable)
        : db_(db), channel_(db.channel()), onTable_(onTable)
    {
    }

    StructureReport run()
    {
        readFreePageMap();
        // Every table's pages and rows first, then the indexes against them,
        // so a page claimed twice is reported as that rather than as an
        // index that disagrees with the rows.
        std::vector<std::pair<const CatalogObject*, std::vector<RowId>>> checked;
        for (const CatalogObject& object : db_.catalog().objects()) {
            if (!object.isLocalTable())
                continue;
            // A failure is rethrown with the same kind, prefixed with the table's name.
            try {
                checked.emplace_back(&object, checkTable(object));
            } catch (const Error& error) {
                throw Error(error.kind(), "table " + object.name + ": " + error.what());
            }
        }
        // Runs after all tables, because only then is every definition and long-value page
        // collected.
        checkPagesInUseAreNotFree();
        // report_.tables[i] lines up with checked[i], because checkTable appends one TableCheck
        // per table and any failure ends the run.
        for (size_t i = 0; i < checked.size(); ++i) {
            const CatalogObject& object = *checked[i].first;
            try {
                Table table = db_.table(object);
                for (size_t index = 0; index < table.definition().realIndexes.size(); ++index)
                    checkIndexPages(table, index, checked[i].second, report_.tables[i]);
            } catch (const Error& error) {
                throw Error(error.kind(), "table " + object.name + ": " + error.what());
            }
            // The callback fires only after the table's indexes have passed, in catalog order.
            if (onTable_)
                onTable_(report_.tables[i]);
        }
        return std::move(report_);
    }

private:
    // Leaves freePages_ empty when page 1 is missing or is not a data page, and that turns off
    // every later free-page test.
    void readFreePageMap()
    {
        if (channel_.pageCount() <= kFreePageMapRow.page ||
            (*channel_.readPage(kFreePageMapRow.page))[0] != kPageTypeData) {
            report_.notes.push_back("page 1 holds no free-page map; free pages were not checked");
            return;
        }
        try {
            PagePtr holder;
            // Ignore is used because this map also marks pages the file may grow into; holder
            // keeps page 1 alive while its row bytes are decoded.
            freePages_ = UsageMap::read(channel_, readRawRow(channel_, kFreePageMapRow, holder), PagesPastEnd::Ignore);
        } catch (const Error& error) {
            throw Error(error.kind(), std::string("the free-page map: ") + error.what());
        }
        report_.freePageMapChecked = true;
        report_.freePages = freePages_->pages().size();
    }

    // Returns the live rows.
    std::vector<RowId> checkTable(const CatalogObject& object)
    {
        Table table = db_.table(object);
        const TableDefinition& definition = table.definition();
        TableCheck check{object.name, definition.page};
        definitionPages_.insert(definition.pages.begin(), definition.pages.end());

        // Ownership is claimed before any row is read, so a page shared with another table is
        // reported as that first.
        UsageMap owned = table.ownedPages();
        for (PageNumber page : owned.pages())
            claimDataPage(page, object.name, definition.page);
        check.dataPages = owned.pages().size();

        PagePtr holder;
        // Read with the default Refuse, so a page in this map that lies past the end of the file
        // is reported as truncation.
        UsageMap withFreeSpace = UsageMap::read(channel_, readRawRow(channel_, definition.freeSpacePages, holder));
        for (PageNumber page : withFreeSpace.pages())
            if (!owned.contains(page))
                throw inconsistent("its free-space map names " + pageName(page) + ", which the table does not own");

        const std::vector<RowId> liveRows = table.rowIds();
        for (RowId id : liveRows) {
            Row row = table.row(id);
            // Only long-value columns are examined, and a column with no field bytes in this row
            // is skipped.
            RowLayout layout(row.bytes(), definition);
            for (const ColumnDefinition& column : definition.columns) {
                if (!column.holdsLongValue())
                    continue;
                auto field = layout.fieldBytes(column);
                if (field && checkLongValue(*field, "row " + id.toString() + ", column " + column.name))
                    ++check.longValues;
            }
            ++check.rows;
        }

        // Example: the definition says 10 and 12 rows are live. A system table only gets a note. A
        // user table whose indexes all say 10 also gets a note. If any index says otherwise, or
        // the table has no index, the mismatch is thrown.
        if (check.rows != definition.rowCount) {
            std::string mismatch = "the definition counts " + std::to_string(definition.rowCount) + " rows, " +
                                   std::to_string(check.rows) + " are live";
            // The engine does not always keep the counts of its own tables
            // current; nothing reads them, so a stale one is only reported.
            // Access, too, may leave a user table's count behind its rows;
            // it then leaves the counts in the index list equally behind
            // (a damaged count disagrees with them).
            const bool staleTogether =
                !definition.realIndexes.empty() &&
                std::all_of(definition.realIndexes.begin(), definition.realIndexes.end(),
                            [&](const RealIndex& index) { return index.rowCount == definition.rowCount; });
            if (object.kind != ObjectKind::SystemTable && !staleTogether)
                throw inconsistent(mismatch);
            report_.notes.push_back((object.kind == ObjectKind::SystemTable ? "system table " : "table ") +
                                    object.name + ": " + mismatch +
                                    (staleTogether && object.kind != ObjectKind::SystemTable
                                         ? " (the index list counts the same; Access left both behind)"
                                         : ""));
        }

        report_.tables.push_back(check);
        return liveRows;
    }

    // checkIndex compares the index with the live rows and lists its pages. Each page must then be
    // in the index's own map when it has one, must not be free or a table's data page, and must be
    // claimed by no other index.
    void checkIndexPages(const Table& table, size_t index, const std::vector<RowId>& liveRows, TableCheck& check)
    {
        IndexCheck result = checkIndex(db_, table, index, liveRows);
        const RealIndex& real = table.definition().realIndexes[index];
        std::optional<UsageMap> map;
        // A zero pointer means the index has no page map, so the map membership test is skipped.
        if (real.ownedPagesPointer != 0) {
            PagePtr holder;
            map = UsageMap::read(channel_, readRawRow(channel_, rowIdFromPointer(real.ownedPagesPointer), holder));
        }
        for (PageNumber page : result.pages) {
            std::string where = "index " + result.name + ": " + pageName(page);
            if (map && !map->contains(page))
                throw inconsistent(where + " is not listed in the index's page map");
            if (freePages_ && freePages_->contains(page))
                throw inconsistent(where + " is listed as free");
            if (dataPageOwners_.count(page))
                throw inconsistent(where + " is also a data page of table " + dataPageOwners_[page]);
            auto [claim, first] = indexPages_.emplace(page, table.name() + "." + result.name);
            if (!first)
                throw inconsistent(where + " also belongs to index " + claim->second);
        }
        // The index passed on its rows alone; the reason its keys were not compared goes into the
        // notes instead of failing the check.
        if (!result.keysNotComparedBecause.empty())
            report_.notes.push_back("table " + table.name() + ", index " + result.name +
                                    ": only its rows were compared: " + result.keysNotComparedBecause);
        ++check.indexes;
        check.indexEntries += result.entries;
        check.indexPages += result.pages.size();
    }

    // Checks one page of a table's owned-pages map: its type byte, the owner named in its header,
    // that no earlier table claimed it, and that the free-page map does not list it.
    void claimDataPage(PageNumber page, const std::string& tableName, PageNumber definitionPage)
    {
        PagePtr bytes = channel_.readPage(page);
        if ((*bytes)[0] != kPageTypeData)
            throw inconsistent("its owned-pages map names " + pageName(page) + ", which is not a data page (type " +
                               std::to_string((*bytes)[0]) + ")");
        uint32_t owner = DataPage(bytes, page).owner();
        if (owner != definitionPage)
            throw inconsistent("its owned-pages map names " + pageName(page) + ", whose header names the table at " +
                               pageName(owner));
        auto [claim, first] = dataPageOwners_.emplace(page, tableName);
        if (!first)
            throw inconsistent(pageName(page) + " is owned by this table and by table " + claim->second);
        if (freePages_ && freePages_->contains(page))
            throw inconsistent("it owns " + pageName(page) + ", which the free-page map lists as free");
    }

    // Follows a long value stored outside its row. Returns false for one
    // stored inline (nothing to follow).
    bool checkLongValue(std::span<const uint8_t> field, const std::string& where)
    {
        // The header is read only once the field is known to be long enough to hold it.
        if (field.size() < kLongValueHeaderSize)
            throw inconsistent(where + ": a long-value field of " + std::to_string(field.size()) +
                               " bytes, shorter than its header");
        LongValueHeader header = readLongValueHeader(field);
        if (header.storage == LongValueStorage::Inline) {
            // An inline value's stated length must fit in the bytes after the header; a length
            // equal to or shorter than them passes.
            if (header.length > field.size() - kLongValueHeaderSize)
                throw inconsistent(where + ": an inline long value of " + std::to_string(header.length) +
                                   " bytes in a field of " + std::to_string(field.size()));
            return false;
        }
        if (header.storage == LongValueStorage::SingleRow) {
            // A single row holds the whole value, so the row's length must equal the stated length
            // exactly.
            auto bytes = longValueRow(rowIdFromPointer(header.firstRowPointer), where);
            if (bytes.size() != header.length)
                throw inconsistent(where + ": a long value of " + std::to_string(header.length) +
                                   " bytes is stored in a row of " + std::to_string(bytes.size()));
            return true;
        }
        // Otherwise the value is a chain: each row begins with a 4-byte pointer to the next, zero
        // ends the chain, and the rest of the row is data.
        std::set<RowId> chain;
        uint64_t stored = 0;
        for (uint32_t pointer = header.firstRowPointer; pointer != 0;) {
            RowId link = rowIdFromPointer(pointer);
            // This test comes before longValueRow, so a revisited row is reported as a loop rather
            // than as shared with another value.
            if (chain.count(link))
                throw inconsistent(where + ": the long-value chain loops back to row " + link.toString());
            chain.insert(link);
            auto bytes = longValueRow(link, where);
            ByteReader reader(bytes, "long-value row");
            pointer = reader.u32(0);
            // Example: rows of 2004 and 504 bytes add 2000 and 500, so the header must state 2500.
            stored += bytes.size() - 4;
        }
        if (stored != header.length)
            throw inconsistent(where + ": the long-value chain holds " + std::to_string(stored) +
                               " bytes, its header says " + std::to_string(header.length));
        return true;
    }

    // A live row of a long-value page that no other value has used.
    std::span<const uint8_t> longValueRow(RowId id, const std::string& where)
    {
        // Each row a long value uses must sit on a data page carrying the long-value tag, must
        // exist, must be live, and must be claimed by no earlier value anywhere in the database.
        PagePtr page = channel_.readPage(id.page);
        DataPage data(page, id.page);
        if (data.type() != kPageTypeData || std::memcmp(page->data() + DataPage::kOwnerOffset, kLongValueOwner, 4) != 0)
            throw inconsistent(where + ": a long value points to " + pageName(id.page) +
                               ", which is not a long-value page");
        if (id.slot >= data.rowCount())
            throw inconsistent(where + ": a long value points to row " + id.toString() + ", which does not exist");
        RowSlot slot = data.slot(id.slot);
        if (slot.deleted)
            throw inconsistent(where + ": a long value points to the deleted row " + id.toString());
        // longValueRows_ spans all tables, so a row serving two values in different tables is
        // caught too.
        if (!longValueRows_.insert(id).second)
            throw inconsistent(where + ": long-value row " + id.toString() + " also belongs to another value");
        ++report_.longValueRows;
        longValuePages_.insert(id.page);
        return data.rowBytes(slot);
    }

    // Data and index pages are tested against the free map as they are claimed. These two sets are
    // tested here because they are complete only after every table.
    void checkPagesInUseAreNotFree() const
    {
        if (!freePages_)
            return;
        for (PageNumber page : definitionPages_)
            if (freePages_->contains(page))
                throw inconsistent("the free-page map lists " + pageName(page) + ", which holds a table definition");
        for (PageNumber page : longValuePages_)
            if (freePages_->contains(page))
                throw inconsistent("the free-page map lists " + pageName(page) + ", which holds long values in use");
    }

    Database& db_;
    PageChannel& channel_;
    // Held by reference; checkStructure runs the checker within its own call, so the caller's
    // function outlives it.
    const std::function<void(const TableCheck&)>& onTable_;
    StructureReport report_;
    // Empty when the free-page map was not read, and every free-page test is then skipped.
    std::optional<UsageMap> freePages_;
    std::map<PageNumber, std::string> dataPageOwners_;
    std::set<PageNumber> definitionPages_;
    std::map<PageNumber, std::string> indexPages_;
    std::set<RowId> longValueRows_;
    std::set<PageNumber> longValuePages_;
};

}  // namespace

// Totals over the tables in the report; longValues counts values, one chain counting once, while
// longValueRows counts the rows they use.
size_t StructureReport::dataPages() const
{
    size_t total = 0;
    for (const auto& table : tables)
        total += table.dataPages;
    return total;
}

uint64_t StructureReport::rows() const
{
    uint64_t total = 0;
    for (const auto& table : tables)
        total += table.rows;
    return total;
}

uint64_t StructureReport::longValues() const
{
    uint64_t total = 0;
    for (const auto& table : tables)
        total += table.longValues;
    return total;
}

StructureReport checkStructure(Database& db, const std::function<void(const TableCheck&)>& onTable)
{
    return StructureChecker(db, onTable).run();
}

}  // namespace morvik::jet
