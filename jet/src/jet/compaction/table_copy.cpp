/*
 * Copies one table row by row in the source's order. Each row's bytes are copied, catalog-id
 * fields are renumbered through newObjectId, and out-of-row long values are repacked. RowPacker
 * then places the row on new data pages. Index keys are gathered while the rows pass: they are
 * encoded from the row's values, or, for indexes this engine cannot encode, collected afterwards
 * from the source's leaves and pointed at the new rows through the moved list. Once all packers
 * are finished, each index is sorted and built.
 */
#include "jet/compaction/table_copy.h"

#include <algorithm>
#include <optional>
#include <set>

#include "jet/storage/byte_reader.h"
#include "jet/compaction/catalog_id_columns.h"
#include "jet/compaction/long_value_packer.h"
#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/long_values/long_value.h"
#include "jet/writing/page_editor.h"
#include "jet/rows/row_layout.h"

namespace morvik::jet {

namespace {

// A data page with at least this much room is offered to later inserts.
constexpr size_t kRoomWorthListing = 512;
// Progress is reported once per 1024 rows rather than once per row; a remainder is reported after
// the loop.
constexpr uint64_t kRowsPerProgressStep = 1024;

void putI32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
}

// Fills data pages one after the other.
class RowPacker {
public:
    RowPacker(OutputPages& out, PageNumber owner, CopiedTable& copied) : out_(&out), owner_(owner), copied_(&copied)
    {
    }

    // A row that does not fit closes the current page first. Page numbers are taken when a page
    // opens, so dataPages stays ascending.
    RowId place(std::vector<uint8_t> row)
    {
        if (page_ && !page_->fits(row.size()))
            finish();
        if (!page_) {
            page_.emplace(out_->pageSize(), owner_);
            number_ = out_->allocate();
            copied_->dataPages.push_back(number_);
        }
        size_t slot = page_->addRow(std::move(row), 0);
        return RowId{number_, uint16_t(slot)};
    }

    void finish()
    {
        if (!page_)
            return;
        if (page_->freeSpace() >= kRoomWorthListing)
            copied_->pagesWithRoom.push_back(number_);
        // The page is written only when it is closed, so the row ids handed out for it remain
        // valid.
        out_->write(number_, page_->bytes());
        page_.reset();
    }

private:
    OutputPages* out_;
    PageNumber owner_;
    CopiedTable* copied_;
    std::optional<PageEditor> page_;
    PageNumber number_ = 0;
};

// One physical index: its keys built by this engine from each row's values,
// or, where this engine cannot build them (another text sort order), taken
// from the source's own entries and pointed at the rows' new places.
struct IndexWork {
    const RealIndex* real = nullptr;
    bool fromSource = false;
    std::vector<size_t> keyPositions;  // of its columns in the definition
    // When ignoreNulls is set and keyPositions is empty, all_of yields true, so such a row is left
    // out as well.
    bool ignoreNulls = false;          // rows whose key columns are all null get no entry
    std::vector<IndexEntry> entries;

    bool leavesOut(const std::vector<Value>& values) const
    {
        return ignoreNulls && std::all_of(keyPositions.begin(), keyPositions.end(),
                                          [&](size_t p) { return values[p].isNull(); });
    }
};

// The leaf entries of a source index, first to last, by its leaf links.
std::vector<IndexEntry> sourceIndexEntries(PageChannel& source, const RealIndex& real)
{
    // One set covers both the descent and the leaf walk, so any page met twice on either path
    // throws Corrupt.
    std::set<PageNumber> seen;
    PageNumber number = real.rootPage;
    IndexPage page = decodeIndexPage(*source.readPage(number), number);
    while (!page.leaf) {
        if (!seen.insert(number).second)
            throw Error(ErrorKind::Corrupt, "the index at page " + std::to_string(real.rootPage) + " loops");
        // The descent follows the leftmost child: the first entry's child, or the tail when the
        // page has no entries.
        number = page.entries.empty() ? page.tail : page.entries.front().child;
        page = decodeIndexPage(*source.readPage(number), number);
    }
    std::vector<IndexEntry> entries;
    for (;;) {
        if (!seen.insert(number).second)
            throw Error(ErrorKind::Corrupt, "the index at page " + std::to_string(real.rootPage) + " loops");
        for (IndexEntry& entry : page.entries)
            entries.push_back(std::move(entry));
        if (page.next == 0)
            break;
        number = page.next;
        page = decodeIndexPage(*source.readPage(number), number);
    }
    return entries;
}

}  // namespace

CopiedTable copyTable(PageChannel& source, const Table& table, const TableCopyTarget& target)
{
    const TableDefinition& definition = table.definition();
    const std::vector<size_t> idColumns = catalogIdColumns(table.name(), definition);
    auto isIdColumn = [&](size_t position) {
        return std::find(idColumns.begin(), idColumns.end(), position) != idColumns.end();
    };

    std::vector<IndexWork> indexes;
    std::vector<bool> keyColumns(definition.columns.size(), false);
    for (const RealIndex& real : definition.realIndexes) {
        IndexWork work;
        work.real = &real;
        // An index is taken from the source when indexKeyUnsupportedReason gives a non-empty
        // reason.
        work.fromSource = !indexKeyUnsupportedReason(definition, real).empty();
        work.ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;
        for (const IndexColumn& column : real.columns)
            for (size_t i = 0; i < definition.columns.size(); ++i)
                if (definition.columns[i].number == column.columnNumber) {
                    work.keyPositions.push_back(i);
                    // Only columns of indexes built here need values per row; once a column is
                    // marked it stays marked.
                    keyColumns[i] = !work.fromSource || keyColumns[i];
                    // Source entries hold keys of the old ids, while the rows get new ids, so an
                    // index of this kind cannot be rebuilt.
                    if (work.fromSource && isIdColumn(i))
                        throw Error(ErrorKind::Unsupported, "the index on " + table.name() +
                                                                "'s catalog ids cannot be rebuilt: " +
                                                                indexKeyUnsupportedReason(definition, real));
                }
        indexes.push_back(std::move(work));
    }
    // The moved list is filled only when some index needs it.
    const bool anyFromSource = std::any_of(indexes.begin(), indexes.end(), [](auto& w) { return w.fromSource; });

    CopiedTable copied;
    RowPacker rows(*target.out, target.definitionPage, copied);
    // Columns whose long values have page maps of their own keep their
    // pages apart; the others share pages.
    LongValuePacker sharedLongValues(*target.out);
    // Each column with page maps of its own gets one packer, keyed by column number; try_emplace
    // keeps the first packer for a repeated number.
    std::map<uint16_t, LongValuePacker> columnLongValues;
    for (const LongValueMaps& maps : definition.longValueMaps)
        columnLongValues.try_emplace(maps.columnNumber, *target.out);
    auto longValuesOf = [&](const ColumnDefinition& column) -> LongValuePacker& {
        auto found = columnLongValues.find(column.number);
        return found == columnLongValues.end() ? sharedLongValues : found->second;
    };
    std::vector<std::pair<RowId, RowId>> moved;  // source id -> new id, for indexes taken from the source
    std::vector<Value> values(definition.columns.size());
    uint64_t sinceProgress = 0;

    for (RowId id : table.rowIds()) {
        Row row = table.row(id);
        const std::span<const uint8_t> stored = row.bytes();
        std::vector<uint8_t> bytes(stored.begin(), stored.end());
        RowLayout layout(stored, definition);
        auto offsetOf = [&](std::span<const uint8_t> field) { return size_t(field.data() - stored.data()); };

        // bytes is a copy of stored with the same layout, so offsets taken from stored locate the
        // same field in bytes. Only present 4-byte fields are rewritten.
        for (size_t position : idColumns) {
            auto field = layout.fieldBytes(definition.columns[position]);
            if (field && field->size() == 4)
                putI32(bytes, offsetOf(*field), target.newObjectId(ByteReader(*field, "row").i32(0)));
        }
        for (const ColumnDefinition& column : definition.columns) {
            if (!column.holdsLongValue())
                continue;
            auto field = layout.fieldBytes(column);
            // Null fields, fields too short for a header and inline values are kept as they are;
            // only values stored outside the row are repacked, and their new header overwrites the
            // old one in place.
            if (!field || field->size() < kLongValueHeaderSize)
                continue;
            if (readLongValueHeader(*field).storage == LongValueStorage::Inline)
                continue;
            std::vector<uint8_t> header = longValuesOf(column).write(*field, readLongValue(source, *field));
            std::copy(header.begin(), header.end(), bytes.begin() + long(offsetOf(*field)));
        }

        // The row is placed only after its fields are rewritten, because place() takes the bytes.
        RowId placed = rows.place(std::move(bytes));
        ++copied.rows;
        if (anyFromSource)
            moved.emplace_back(id, placed);

        if (!indexes.empty()) {
            for (size_t i = 0; i < values.size(); ++i) {
                if (!keyColumns[i])
                    continue;
                // Only key columns are filled; the other positions are not read by any key built
                // here.
                values[i] = row.value(i);
                // Id values are renumbered here too, so the keys match the rewritten row bytes.
                if (isIdColumn(i) && values[i].is<int32_t>())
                    values[i] = target.newObjectId(values[i].as<int32_t>());
            }
            for (IndexWork& work : indexes)
                if (!work.fromSource && !work.leavesOut(values))
                    work.entries.push_back({encodeIndexKey(definition, *work.real, values), placed, 0});
        }
        // sinceProgress counts up to 1024 and then starts again from zero.
        if (++sinceProgress == kRowsPerProgressStep) {
            target.progress(sinceProgress);
            sinceProgress = 0;
        }
    }
    // Every packer is finished before its page lists are read, so the last open page is written
    // and counted.
    rows.finish();
    sharedLongValues.finish();
    for (auto& [number, packer] : columnLongValues) {
        packer.finish();
        copied.longValuePages[number] = {packer.pages(), packer.pagesWithRoom()};
    }
    if (sinceProgress > 0)
        target.progress(sinceProgress);

    // Sorting by source id, in pair order, lets lower_bound find each row; source ids are unique,
    // so ties on the second member do not occur.
    std::sort(moved.begin(), moved.end());
    for (IndexWork& work : indexes) {
        if (work.fromSource) {
            // Rows are listed in ascending source order, so the new place of
            // each entry's row is found by halving.
            for (IndexEntry& entry : sourceIndexEntries(source, *work.real)) {
                auto found = std::lower_bound(moved.begin(), moved.end(), entry.row,
                                              [](const auto& pair, RowId id) { return pair.first < id; });
                // An entry whose row is not among the rows copied points at a deleted or missing
                // row.
                if (found == moved.end() || found->first != entry.row)
                    throw Error(ErrorKind::Corrupt, "an index of " + table.name() + " lists row " +
                                                        entry.row.toString() + ", which is not a live row");
                entry.row = found->second;
                // Leaf entries carry no child; it is cleared because these entries may end up in
                // built pages above the leaves.
                entry.child = 0;
                work.entries.push_back(std::move(entry));
            }
        }
        // Entries built here arrive in row order, and source entries keep their leaf order, but
        // buildIndex needs index order.
        std::sort(work.entries.begin(), work.entries.end(),
                  [](const IndexEntry& a, const IndexEntry& b) { return compareIndexEntries(a, b) < 0; });
        copied.indexes.push_back(buildIndex(work.entries, target.definitionPage, *target.out));
        target.progress(work.entries.size());
        // Swapping with an empty vector frees the entries' memory before the next index is built.
        std::vector<IndexEntry>().swap(work.entries);
    }
    return copied;
}

}  // namespace morvik::jet
