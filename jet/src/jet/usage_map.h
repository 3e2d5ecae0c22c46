// Usage maps say which pages belong to something (a table, the free-space
// list of a table, the whole database). They come in two layouts: an inline
// bitmap with a start page, and a list of pointers to bitmap pages.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/page_channel.h"

namespace morvik::jet {

// What a page at or past the end of the file means in a map: the file was
// cut short (a table's maps), or nothing (the database's free-page map also
// marks the pages the file may grow into).
enum class PagesPastEnd { Refuse, Ignore };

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
