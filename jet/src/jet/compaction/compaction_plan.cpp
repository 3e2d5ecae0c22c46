/*
 * Decides the layout of a compacted file before anything is written. Definitions are laid out
 * consecutively from page 2, with the catalog table first, and the page-map rows follow on data
 * pages of their own. The old-to-new map of first definition pages drives both newObjectId and the
 * rewriting of foreign keys.
 */
#include "jet/compaction/compaction_plan.h"

#include <set>

#include "jet/compaction/page_map_writer.h"
#include "jet/error.h"

namespace morvik::jet {

namespace {

// The first page holds the header and the second the database's free-page map.
constexpr PageNumber kFirstDefinitionPage = 2;

}  // namespace

int32_t CompactionPlan::newObjectId(int32_t id) const
{
    // Ids of tables are the page of their definition in the low three bytes.
    if ((uint32_t(id) & 0xff000000u) != 0)
        return id;
    auto found = newDefinitionPage.find(PageNumber(id));
    return found == newDefinitionPage.end() ? id : int32_t(found->second);
}

CompactionPlan planCompaction(Database& source)
{
    CompactionPlan plan;
    std::vector<const CatalogObject*> tables;
    for (const CatalogObject& object : source.catalog().objects()) {
        if (!object.isLocalTable())
            continue;
        // The catalog table is moved to the front so that it is given page 2.
        if (object.definitionPage() == Catalog::kCatalogDefinitionPage)
            tables.insert(tables.begin(), &object);
        else
            tables.push_back(&object);
    }
    // When no object sits at the catalog's page, the front is some other table and the file is
    // rejected.
    if (tables.empty() || tables.front()->definitionPage() != Catalog::kCatalogDefinitionPage)
        throw Error(ErrorKind::Corrupt, "the catalog does not list its own table");

    PageNumber next = kFirstDefinitionPage;
    std::set<PageNumber> seen;
    for (const CatalogObject* object : tables) {
        if (!seen.insert(object->definitionPage()).second)
            throw Error(ErrorKind::Corrupt, "two catalog objects name the table definition at page " +
                                                std::to_string(object->definitionPage()));
        PlannedTable planned{object->name, source.table(*object), {}, {}, {}, {}, {}};
        // A table keeps its page count; for example, a catalog with 2 definition pages takes pages
        // 2 and 3, and the next table starts at 4.
        for (size_t i = 0; i < planned.table.definition().pages.size(); ++i)
            planned.definitionPages.push_back(next++);
        plan.newDefinitionPage[object->definitionPage()] = planned.definitionPages.front();
        plan.tables.push_back(std::move(planned));
    }

    // The page-map rows follow the definitions, filled page by page.
    // Rows of a data page: its header, then a two-byte offset per row.
    const FileFormat& format = source.format();
    // A map row costs its own bytes plus a 2-byte offset in the row table, so the room after the
    // header is divided by that sum.
    const size_t mapRowsPerPage = (format.pageSize - format.dataPage.rowTableOffset) / (kPageMapRowSize + 2);
    // Starting at the full count makes the first call open a new map page.
    size_t rowOnPage = mapRowsPerPage;
    auto nextMapRow = [&] {
        if (rowOnPage == mapRowsPerPage) {
            plan.mapPages.push_back(next++);
            plan.mapRowsOnPage.push_back(0);
            rowOnPage = 0;
        }
        ++plan.mapRowsOnPage.back();
        return RowId{plan.mapPages.back(), uint16_t(rowOnPage++)};
    };
    // Rows are handed out per table in a fixed order: owned pages, free space, one per real index,
    // then the long-value maps.
    for (PlannedTable& table : plan.tables) {
        table.ownedPagesMap = nextMapRow();
        table.freeSpaceMap = nextMapRow();
        for (size_t i = 0; i < table.table.definition().realIndexes.size(); ++i)
            table.indexPageMaps.push_back(nextMapRow());
        for (const LongValueMaps& maps : table.table.definition().longValueMaps) {
            std::optional<RowId> owned, free;
            // An empty RowId means the source has no such map, so no row is reserved for it and
            // the optional stays empty.
            if (maps.ownedPages != RowId{})
                owned = nextMapRow();
            if (maps.freeSpacePages != RowId{})
                free = nextMapRow();
            table.longValuePageMaps.emplace_back(owned, free);
        }
    }
    plan.firstFreePage = next;
    return plan;
}

}  // namespace morvik::jet
