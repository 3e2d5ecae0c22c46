// What a compaction copies and where it goes, decided before any page is
// written: every local table the catalog lists (the catalog table first, as
// its definition must be at page 2), the pages its definition will take in
// the new file, and the rows that will hold its page maps. A table's catalog
// id is the page of its definition, so the new places give the new ids; the
// ids of all other objects (queries, relationships, containers) are not
// page numbers and stay as they are.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jet/database.h"

namespace morvik::jet {

struct PlannedTable {
    std::string name;
    Table table;
    std::vector<PageNumber> definitionPages;  // in the new file; the first is the table's new id
    RowId ownedPagesMap;                       // the rows that will hold its page maps
    RowId freeSpaceMap;
    std::vector<RowId> indexPageMaps;  // one per physical index
    // One per entry of the definition's longValueMaps: the rows for the
    // pages of that column's long values (none where the source has none).
    std::vector<std::pair<std::optional<RowId>, std::optional<RowId>>> longValuePageMaps;
};

struct CompactionPlan {
    std::vector<PlannedTable> tables;
    std::map<PageNumber, PageNumber> newDefinitionPage;  // old first page -> new
    std::vector<PageNumber> mapPages;                    // data pages holding the page-map rows
    std::vector<size_t> mapRowsOnPage;                   // how many rows each of them holds
    PageNumber firstFreePage = 0;                        // the first page after those planned

    // A catalog id in the new file: table ids follow their definitions.
    int32_t newObjectId(int32_t id) const;
};

// Throws Corrupt when the catalog lists no table at page 2 or two objects
// share one definition.
CompactionPlan planCompaction(Database& source);

}  // namespace morvik::jet
