/*
 * Decodes a usage-map row into an ascending list of page numbers. The first byte picks the inline
 * or the reference layout, and addBits expands every bitmap. contains() then binary-searches the
 * sorted list.
 */
#include "jet/storage/usage_map.h"

#include <algorithm>
#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/storage/page_types.h"

namespace morvik::jet {

namespace {


void addBits(std::span<const uint8_t> bitmap, uint64_t firstPage, PageNumber pageCount, PagesPastEnd pastEnd,
             std::vector<PageNumber>& out)
{
    for (size_t byte = 0; byte < bitmap.size(); ++byte) {
        if (bitmap[byte] == 0)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(bitmap[byte] & (1u << bit)))
                continue;
            // Bit b of byte k stands for firstPage + 8k + b; for example, start page 100 with byte
            // 2, bit 3 gives page 119.
            uint64_t page = firstPage + byte * 8 + uint64_t(bit);
            if (page >= pageCount && pastEnd == PagesPastEnd::Ignore)
                return;  // bits go up with the page number: the rest lies past the end too
            if (page >= pageCount)
                throw Error(ErrorKind::Truncated, "page " + std::to_string(page) +
                                                      ", which a usage map lists, lies outside the file (" +
                                                      std::to_string(pageCount) + " pages)");
            out.push_back(PageNumber(page));
        }
    }
}

}  // namespace

UsageMap UsageMap::read(PageChannel& channel, std::span<const uint8_t> mapBytes, PagesPastEnd pastEnd)
{
    ByteReader map(mapBytes, "usage map");
    UsageMap result;
    PageNumber pageCount = channel.pageCount();
    uint8_t kind = map.u8(0);
    if (kind == kInlineMap) {
        uint32_t start = map.u32(1);
        addBits(mapBytes.subspan(kInlineBitmapOffset), start, pageCount, pastEnd, result.pages_);
    } else if (kind == kReferenceMap) {
        // Each pointer names a bitmap page covering a fixed run of pages.
        uint64_t pagesPerMapPage = uint64_t(channel.pageSize() - kMapPageBitmapOffset) * 8;
        // Pointers fill the row after the kind byte, and integer division drops a trailing 1 to 3
        // bytes; for example, a 9-byte row holds 2 pointers.
        size_t pointers = (mapBytes.size() - 1) / 4;
        for (size_t i = 0; i < pointers; ++i) {
            PageNumber mapPage = map.u32(1 + i * 4);
            // Skipped slots still advance i, so each later slot keeps its own run: slot i covers
            // pages from i * pagesPerMapPage. With 4096-byte pages that is 32736 pages per map
            // page, so slot 2 starts at page 65472.
            if (mapSlotKind(mapPage) != MapSlot::BitmapPage)
                continue;
            PagePtr page = channel.readPage(mapPage);
            if ((*page)[0] != kPageTypeUsageMap)
                throw Error(ErrorKind::Corrupt, "usage map points to page " + std::to_string(mapPage) +
                                                    ", which is not a usage-map page");
            addBits(std::span(*page).subspan(kMapPageBitmapOffset), i * pagesPerMapPage, pageCount, pastEnd,
                    result.pages_);
        }
        // Keeps pages_ ascending, which contains() needs for its binary search.
        std::sort(result.pages_.begin(), result.pages_.end());
    } else {
        throw Error(ErrorKind::Corrupt, "unknown usage map type " + std::to_string(kind));
    }
    return result;
}

bool UsageMap::contains(PageNumber page) const
{
    return std::binary_search(pages_.begin(), pages_.end(), page);
}

}  // namespace morvik::jet
