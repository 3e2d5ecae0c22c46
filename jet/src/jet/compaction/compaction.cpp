/*
 * Writes a compacted copy of a database under a lock on the source: a plan fixes in advance where
 * each table's definition pages and page-map rows go, then the header page and an empty free-page
 * map are written, each table's rows and indexes are copied, and its definition is rewritten with
 * the new counters and pointers. Page-map rows are gathered in memory while tables are copied and
 * only go onto their planned map pages at the end, after which the staged file is committed.
 * Progress counts rows plus index entries, and the total is raised whenever the done count
 * overtakes it.
 */
#include "jet/compaction/compaction.h"

#include <algorithm>

#include "jet/compaction/compaction_plan.h"
#include "jet/compaction/definition_copy.h"
#include "jet/compaction/output_pages.h"
#include "jet/compaction/page_map_writer.h"
#include "jet/compaction/staged_file.h"
#include "jet/compaction/table_copy.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/storage/file_lock.h"
#include "jet/writing/page_editor.h"

namespace morvik::jet {

namespace {

// Page 1 of a new file: a data page whose first row is the database's map
// of free pages (none: the file has no free pages) and whose second row
// Access keeps empty.
Page freePageMapPage(uint32_t pageSize)
{
    constexpr uint32_t kFreePageMapOwner = 1;
    PageEditor page(pageSize, kFreePageMapOwner);
    page.addRow(std::vector<uint8_t>(kPageMapRowSize, 0), 0);
    page.addRow(std::vector<uint8_t>(kPageMapRowSize, 0), 0);
    return page.bytes();
}

// Each row counts once for its data and once per real index it is entered into; for example, 1000
// rows and 2 real indexes give 3000 units, with the row count read from the definition.
uint64_t workOf(const Table& table)
{
    return uint64_t(table.rowCount()) * (1 + table.definition().realIndexes.size());
}

}  // namespace

CompactionReport compactDatabase(const std::filesystem::path& sourcePath, const std::filesystem::path& targetPath,
                                 const CompactionProgressCallback& progress, const CompactionOptions& options)
{
    // The lock lives until the function returns or throws, so the source cannot change between
    // planning and copying.
    FileLock writersKeptOut(sourcePath);
    auto source = Database::open(sourcePath, OpenOptions{options.password});
    PageChannel& channel = source->channel();
    CompactionPlan plan = planCompaction(*source);

    CompactionProgress state;
    for (const PlannedTable& table : plan.tables)
        state.total += workOf(table.table);
    // Stale row counts in the source's definitions can make the work larger
    // than planned; the total grows with it so the progress never passes it.
    auto report = [&] {
        state.total = std::max(state.total, state.done);
        if (progress)
            progress(state);
    };

    StagedFile file(targetPath);
    // With decrypt, pages are written with no codec, in the clear; otherwise the source's own
    // codec is used, which is null for an unencrypted source.
    const PageCodec* codec = options.decrypt ? nullptr : channel.codec().get();
    OutputPages out(file, channel.pageSize(), plan.firstFreePage, codec);
    // The header page keeps the encryption information (salts, the
    // encrypted key) the copy's pages are encrypted under.
    if (channel.codec() && options.decrypt)
        out.write(0, headerPageInTheClear(*channel.readPage(0), source->format()));
    else
        out.write(0, *channel.readPage(0));
    out.write(1, freePageMapPage(channel.pageSize()));

    // One slot per planned row on each map page, so storeMap can fill rows by slot in any order
    // and at() throws for a row the plan never reserved.
    std::vector<std::vector<std::vector<uint8_t>>> mapRows(plan.mapPages.size());
    for (size_t i = 0; i < plan.mapPages.size(); ++i)
        mapRows[i].resize(plan.mapRowsOnPage[i]);
    auto storeMap = [&](RowId row, const std::vector<PageNumber>& pages) {
        // A page missing from the plan gives an index equal to mapPages.size(), which at() then
        // rejects.
        size_t page = size_t(std::find(plan.mapPages.begin(), plan.mapPages.end(), row.page) - plan.mapPages.begin());
        mapRows.at(page).at(row.slot) = encodePageMap(pages, out);
    };

    CompactionReport result;
    for (const PlannedTable& planned : plan.tables) {
        state.table = planned.name;
        report();
        TableCopyTarget target;
        target.out = &out;
        // The first new definition page is the table's new id, and newObjectId maps the id columns
        // of catalog tables to their new values.
        target.definitionPage = planned.definitionPages.front();
        target.newObjectId = [&](int32_t id) { return plan.newObjectId(id); };
        target.progress = [&](uint64_t units) {
            state.done += units;
            report();
        };
        CopiedTable copied = copyTable(channel, planned.table, target);

        DefinitionPlacement placement;
        placement.pages = planned.definitionPages;
        placement.rowCount = copied.rows;
        placement.ownedPagesMap = planned.ownedPagesMap;
        placement.freeSpaceMap = planned.freeSpaceMap;
        storeMap(planned.ownedPagesMap, copied.dataPages);
        storeMap(planned.freeSpaceMap, copied.pagesWithRoom);
        // copied.indexes and planned.indexPageMaps are matched by position, one per real index of
        // the definition.
        for (size_t i = 0; i < copied.indexes.size(); ++i) {
            placement.indexes.push_back({planned.indexPageMaps[i], copied.indexes[i].root});
            storeMap(planned.indexPageMaps[i], copied.indexes[i].pages);
        }
        const auto& longValueMaps = planned.table.definition().longValueMaps;
        for (size_t i = 0; i < longValueMaps.size(); ++i) {
            const auto& [owned, free] = planned.longValuePageMaps[i];
            // at() throws when copyTable reported no long-value pages for a column that has maps
            // of its own.
            const auto& pages = copied.longValuePages.at(longValueMaps[i].columnNumber);
            if (owned)
                storeMap(*owned, pages.first);
            if (free)
                storeMap(*free, pages.second);
            placement.longValueMaps.push_back(planned.longValuePageMaps[i]);
        }
        // Foreign keys name other tables by their old first definition page; a page that no
        // planned table had is treated as corruption.
        placement.tablePage = [&](PageNumber old) {
            auto found = plan.newDefinitionPage.find(old);
            if (found == plan.newDefinitionPage.end())
                throw Error(ErrorKind::Corrupt, "a foreign key of " + planned.name + " refers to the table at page " +
                                                    std::to_string(old) + ", which the catalog does not list");
            return found->second;
        };
        // The definition is read again from the source pages, patched, and written to the planned
        // pages in the same order.
        std::vector<Page> definition = copyDefinition(channel, planned.table.definition().pages, placement);
        for (size_t i = 0; i < definition.size(); ++i)
            out.write(planned.definitionPages[i], definition[i]);
        ++result.tables;
        result.rows += copied.rows;
    }

    // Map pages go last because a single map page holds rows from several tables, and all of them
    // are known only once every table is copied.
    for (size_t i = 0; i < plan.mapPages.size(); ++i) {
        constexpr uint32_t kMapPageOwner = 0;
        PageEditor page(channel.pageSize(), kMapPageOwner);
        for (auto& row : mapRows[i])
            page.addRow(std::move(row), 0);
        out.write(plan.mapPages[i], page.bytes());
    }

    // Setting total to done makes the last callback show completion even when stale row counts
    // made the plan overestimate the work.
    state.total = state.done;
    report();
    file.commit();
    result.sourcePages = channel.pageCount();
    result.targetPages = out.pageCount();
    return result;
}

}  // namespace morvik::jet
