/*
 * Turns an ascending page list into one page-map row. When every page falls inside the inline
 * window, the row holds the bits itself. Otherwise it becomes a reference map whose pointers name
 * bitmap pages taken from the output and written there.
 */
#include "jet/compaction/page_map_writer.h"

#include <map>

#include "jet/error.h"
#include "jet/storage/page_types.h"
#include "jet/storage/usage_map.h"

namespace morvik::jet {

namespace {

constexpr size_t kBitmapPageHeader = 4;

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> encodePageMap(const std::vector<PageNumber>& pages, OutputPages& out)
{
    std::vector<uint8_t> row(kPageMapRowSize, 0);
    const size_t inlineBits = (kPageMapRowSize - kInlineBitmapOffset) * 8;
    // Rounding down to a multiple of 8 keeps whole bytes: a first page of 13 gives start 8, and
    // page 13 sets bit 5 of byte 0.
    const PageNumber start = pages.empty() ? 0 : pages.front() & ~PageNumber(7);
    // An empty list gives an inline map with start 0 and no bits set.
    if (pages.empty() || pages.back() - start < inlineBits) {
        row[0] = kInlineMap;
        putU32(row, 1, start);
        for (PageNumber page : pages)
            row[kInlineBitmapOffset + (page - start) / 8] |= uint8_t(1u << ((page - start) % 8));
        return row;
    }
    const size_t perBitmapPage = size_t(out.pageSize() - kBitmapPageHeader) * 8;
    const size_t pointers = (kPageMapRowSize - 1) / 4;
    std::map<size_t, Page> bitmaps;
    for (PageNumber page : pages) {
        // Each pointer slot covers perBitmapPage pages from range * perBitmapPage.
        size_t range = page / perBitmapPage;
        if (range >= pointers)
            throw Error(ErrorKind::Unsupported, "page " + std::to_string(page) + " lies past what a page map reaches");
        Page& bitmap = bitmaps[range];
        // Bitmap pages are made only for ranges that hold a page; the other pointer slots stay
        // zero.
        if (bitmap.empty()) {
            bitmap.assign(out.pageSize(), 0);
            bitmap[0] = kPageTypeUsageMap;
            bitmap[1] = 0x01;
        }
        size_t bit = page % perBitmapPage;
        bitmap[kBitmapPageHeader + bit / 8] |= uint8_t(1u << (bit % 8));
    }
    row[0] = kReferenceMap;
    // Pages are allocated only after all bits are set, and the map visits ranges in ascending
    // order.
    for (auto& [range, bitmap] : bitmaps) {
        PageNumber number = out.allocate();
        out.write(number, bitmap);
        putU32(row, 1 + range * 4, number);
    }
    return row;
}

}  // namespace morvik::jet
