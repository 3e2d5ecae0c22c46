// A data page taken apart for changing: its header and its rows (with their
// flags), put back together by bytes(). Rows are packed again from the end of
// the page, so the room a shrunk or deleted row leaves is free at once; a row
// keeps its slot, so row ids stay valid. Rows deleted by another program keep
// their bytes: one of them may be where a moved row now lives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jet/storage/page_channel.h"

namespace morvik::jet {

class PageEditor {
public:
    static constexpr size_t kHeaderSize = 14;
    static constexpr size_t kMaxRows = 255;  // a row pointer keeps the slot in one byte

    // A new, empty data page of the given owner (a table definition page, or
    // the long-value marker).
    PageEditor(uint32_t pageSize, uint32_t owner);
    // Throws Corrupt for a page whose row table does not fit.
    PageEditor(std::span<const uint8_t> page, PageNumber number);

    size_t rowCount() const { return rows_.size(); }
    uint16_t flags(size_t slot) const { return rows_.at(slot).flags; }
    const std::vector<uint8_t>& row(size_t slot) const { return rows_.at(slot).bytes; }
    // Free bytes as the page header counts them: a new row also takes two
    // bytes of the row table.
    size_t freeSpace() const;
    bool fits(size_t rowSize) const { return rows_.size() < kMaxRows && rowSize + 2 <= freeSpace(); }
    // Whether replacing a row's bytes with newSize bytes fits.
    bool fitsReplacing(size_t slot, size_t newSize) const;
    uint32_t owner() const;
    bool hasLiveRows() const;

    size_t addRow(std::vector<uint8_t> bytes, uint16_t flags);
    void setRow(size_t slot, std::vector<uint8_t> bytes, uint16_t flags);
    // Marks a row deleted and gives its bytes back to the page.
    void deleteRow(size_t slot);

    Page bytes() const;

private:
    struct Slot {
        uint16_t flags = 0;  // the deleted and overflow bits
        std::vector<uint8_t> bytes;
    };
    uint32_t pageSize_;
    std::vector<uint8_t> header_;
    std::vector<Slot> rows_;
};

}  // namespace morvik::jet
