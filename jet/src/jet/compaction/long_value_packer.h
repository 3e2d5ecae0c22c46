// Long values (Memo, OLE Object) of the new file, packed: each value's rows
// go on the current long-value page while they fit, so many short values
// share a page instead of taking one each.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "jet/compaction/output_pages.h"
#include "jet/writing/page_editor.h"

namespace morvik::jet {

class LongValuePacker {
public:
    explicit LongValuePacker(OutputPages& out) : out_(&out) {}

    // Writes the value stored outside a row and returns the 12-byte field
    // that points to it. The source field gives the value's flags; a value
    // that fits one row stays in one row, a longer one becomes a chain.
    std::vector<uint8_t> write(std::span<const uint8_t> sourceField, std::span<const uint8_t> data);
    // Writes the page being filled.
    void finish();

    // The pages written, ascending, and those with room left (for the page
    // maps of a column that has its own).
    const std::vector<PageNumber>& pages() const { return pages_; }
    const std::vector<PageNumber>& pagesWithRoom() const { return pagesWithRoom_; }

private:
    uint32_t place(std::vector<uint8_t> row);

    OutputPages* out_;
    std::optional<PageEditor> page_;
    PageNumber pageNumber_ = 0;
    std::vector<PageNumber> pages_;
    std::vector<PageNumber> pagesWithRoom_;
};

}  // namespace morvik::jet
