// Usage maps say which pages belong to something (a table, the free-space
// list of a table, the whole database). They come in two layouts: an inline
// bitmap with a start page, and a list of pointers to bitmap pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "jet/storage/page_channel.h"

namespace morvik::jet {

// What a page at or past the end of the file means in a map: the file was
// cut short (a table's maps), or nothing (the database's free-page map also
// marks the pages the file may grow into).
enum class PagesPastEnd { Refuse, Ignore };

// A map row begins with the byte that names its form. An inline map goes on
// with its start page (4 bytes) and its bitmap; a map in reference form holds
// 4-byte pointers to bitmap pages, whose bitmaps follow a 4-byte page header.
// The same in every version of the format.
inline constexpr uint8_t kInlineMap = 0x00;
inline constexpr uint8_t kReferenceMap = 0x01;
inline constexpr size_t kInlineBitmapOffset = 5;
inline constexpr size_t kMapPageBitmapOffset = 4;

// What a pointer slot of a map in reference form holds. Access and Jackcess
// read the slots as signed numbers, so one with the high bit set names no
// page: Access leaves 0xFFFFFF80 in the last slot of some maps. Such a slot
// is left exactly as it is; the run of pages it stands for stays out of the
// map's reach. Only an empty slot is given a bitmap page when the map grows.
enum class MapSlot { Empty, BitmapPage, NoPage };

constexpr MapSlot mapSlotKind(uint32_t slot)
{
    if (slot == 0)
        return MapSlot::Empty;
    return (slot & 0x80000000u) != 0 ? MapSlot::NoPage : MapSlot::BitmapPage;
}

class UsageMap {
public:
    // Decodes the map stored in mapBytes (the content of a usage-map row).
    static UsageMap read(PageChannel& channel, std::span<const uint8_t> mapBytes,
                         PagesPastEnd pastEnd = PagesPastEnd::Refuse);

    const std::vector<PageNumber>& pages() const& { return pages_; }
    // A temporary map hands its pages over, so `for (p : map().pages())` is safe.
    std::vector<PageNumber> pages() && { return std::move(pages_); }
    bool contains(PageNumber page) const;

private:
    std::vector<PageNumber> pages_;  // ascending
};

}  // namespace morvik::jet
