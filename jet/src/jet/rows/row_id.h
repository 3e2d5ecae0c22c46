// Where a row lives: its data page and its slot in that page's row table.
// The id of a moved row stays the id of its original slot, so it stays valid
// for updates and deletes however often the row is moved.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "jet/storage/page_channel.h"

namespace morvik::jet {

struct RowId {
    PageNumber page = 0;
    uint16_t slot = 0;

    auto operator<=>(const RowId&) const = default;
    std::string toString() const { return std::to_string(page) + ":" + std::to_string(slot); }
};

// The 4-byte row pointer used by overflow rows and long values: the slot in
// the low byte, the page in the upper three bytes.
inline RowId rowIdFromPointer(uint32_t pointer)
{
    return RowId{pointer >> 8, uint16_t(pointer & 0xff)};
}

inline uint32_t pointerFromRowId(RowId id)
{
    return (id.page << 8) | (id.slot & 0xffu);
}

}  // namespace morvik::jet
