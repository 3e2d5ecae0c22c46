// One table carried into the new file: its live rows in stored order, packed
// into new data pages (deleted rows, moved-row pointers and the room they
// left stay behind), their long values packed into new long-value pages,
// catalog ids renumbered, and every physical index built anew over the new
// row places.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "jet/compaction/index_builder.h"
#include "jet/compaction/output_pages.h"
#include "jet/table.h"

namespace morvik::jet {

struct TableCopyTarget {
    OutputPages* out = nullptr;
    PageNumber definitionPage = 0;                 // the table's first definition page in the new file
    std::function<int32_t(int32_t)> newObjectId;   // catalog ids of the new file
    std::function<void(uint64_t units)> progress;  // hears each finished batch of rows and each index
};

struct CopiedTable {
    uint32_t rows = 0;
    std::vector<PageNumber> dataPages;      // ascending
    std::vector<PageNumber> pagesWithRoom;  // for the free-space map
    std::vector<BuiltIndex> indexes;        // one per physical index
    // For each column with long-value page maps of its own (by column
    // number): the pages of its long values, and those with room.
    std::map<uint16_t, std::pair<std::vector<PageNumber>, std::vector<PageNumber>>> longValuePages;
};

// Throws Error: Corrupt for damage met in the source, Unsupported for an
// index neither this engine's keys nor the source's own entries can rebuild.
CopiedTable copyTable(PageChannel& source, const Table& table, const TableCopyTarget& target);

}  // namespace morvik::jet
