// A table definition's stored bytes, changed in place when an index is added
// or removed, and written back over its pages. Working on the bytes rather
// than encoding the definition anew keeps everything else Access wrote
// there (bytes this engine does not interpret) exactly as it was: an index
// added inserts its parts where Access keeps them, an index removed takes
// out only its own parts.
//
// Layout (joined pages, see table_definition.cpp): the fixed header (63
// bytes), 12 bytes per real index (its distinct-key count), 25 per column,
// the column names, 52 per real index (columns, page map, root, flags), 28
// per logical index, the index names, then the long-value page maps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/storage/page_transaction.h"
#include "jet/catalog/table_definition.h"

namespace morvik::jet {

class StoredDefinition {
public:
    // The bytes of the definition's pages as the transaction holds them.
    StoredDefinition(const PageTransaction& pages, const TableDefinition& definition);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint32_t logicalCount() const;
    uint32_t realCount() const;

    // Appends a real index (the last number); its logical indexes refer to it
    // by that number.
    void appendRealIndex(const RealIndex& index, uint32_t distinctKeys);
    // Takes real index `number` out; logical indexes after it move down one.
    void removeRealIndex(uint32_t number);

    // Inserts a logical index entry and its name at `position` (Access keeps
    // them in the order of their names).
    void insertLogicalIndex(size_t position, const IndexDefinition& index);
    void removeLogicalIndex(size_t position);

    uint32_t logicalNumber(size_t position) const;
    void setLogicalNumber(size_t position, uint32_t number);
    uint32_t logicalRealIndex(size_t position) const;
    // The other side of a relationship: the other table's logical index number.
    int32_t logicalOtherIndex(size_t position) const;
    PageNumber logicalOtherTable(size_t position) const;
    void setLogicalOtherIndex(size_t position, int32_t number);

    // Writes the bytes over the definition's pages: the pages it had, a
    // continuation page more from the allocator when it grew past them, the
    // last ones given back when it shrank.
    void write(PageTransaction& pages) const;

private:
    struct Layout {
        size_t realCounts = 0;   // 12 bytes per real index
        size_t realBlocks = 0;   // 52 bytes per real index
        size_t logicalEntries = 0;
        std::vector<size_t> names;  // start of each logical index name, and the end of the last
    };
    Layout layout() const;
    uint32_t u32(size_t at) const;
    void putU32(size_t at, uint32_t value);
    void insert(size_t at, const std::vector<uint8_t>& piece);
    void erase(size_t at, size_t count);
    void setLength();

    std::vector<PageNumber> pageNumbers_;
    std::vector<uint8_t> bytes_;
};

// Where a new logical index named `name` goes among the table's: Access keeps
// them in the order of their names, ASCII letters compared without case.
size_t logicalIndexPositionByName(const TableDefinition& table, std::string_view name);

}  // namespace morvik::jet
