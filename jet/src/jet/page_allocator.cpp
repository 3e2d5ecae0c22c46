/*
 * Reads and changes usage maps, the bitmaps naming pages, inside a `PageTransaction`. `findBit`
 * turns a page number into the page, byte and bit that hold its flag. It handles two map forms: an
 * inline map whose bits sit in the map row after a start page, and a reference map whose row lists
 * bitmap pages. Setting, testing, allocating and releasing pages all go through `findBit`.
 * Allocation and release use the free-page map, where a set bit means the page is free.
 */
#include "jet/page_allocator.h"

#include <optional>
#include <string>

#include "jet/byte_reader.h"
#include "jet/data_page.h"
#include "jet/error.h"
#include "jet/page_types.h"
#include "jet/usage_map.h"

namespace morvik::jet {

namespace {

// The map row's first byte is its kind. An inline map then has a u32 start page and its bits from
// offset 5; a reference map has u32 page numbers from offset 1. Each bitmap page keeps its bits
// from offset 4.
constexpr uint8_t kInlineMap = 0x00;
constexpr uint8_t kReferenceMap = 0x01;
constexpr size_t kInlineBitmapOffset = 5;
constexpr size_t kMapPageBitmapOffset = 4;

struct RowPlace {
    size_t start = 0;
    size_t end = 0;
};

RowPlace locateRow(const Page& page, RowId id)
{
    DataPage data(std::make_shared<Page>(page), id.page);
    RowSlot slot = data.slot(id.slot, true);
    return {slot.start, slot.end};
}

// Where the bit of `page` lives: a page and a byte offset in it, or nothing.
struct BitPlace {
    PageNumber page = 0;
    size_t byte = 0;
    int bit = 0;
};

std::optional<BitPlace> findBit(const PageTransaction& pages, RowId mapRow, PageNumber target)
{
    Page holder = pages.read(mapRow.page);
    RowPlace row = locateRow(holder, mapRow);
    ByteReader map(std::span<const uint8_t>(holder).subspan(row.start, row.end - row.start), "usage map");
    if (row.end - row.start < kInlineBitmapOffset)
        throw Error(ErrorKind::Corrupt, "usage map row " + mapRow.toString() + " is too short");
    uint8_t kind = map.u8(0);
    if (kind == kInlineMap) {
        uint32_t start = map.u32(1);
        // For example, a row of 5+64 bytes has 512 bits. With start 100, target 300 is index 200,
        // which lands at map byte 5+25, bit 0.
        size_t bits = (row.end - row.start - kInlineBitmapOffset) * 8;
        if (target < start || target - start >= bits)
            return std::nullopt;
        size_t index = target - start;
        return BitPlace{mapRow.page, row.start + kInlineBitmapOffset + index / 8, int(index % 8)};
    }
    if (kind == kReferenceMap) {
        // With 4096-byte pages each bitmap page covers 4092·8 = 32736 pages. Target 40000 then
        // uses pointer entry 1 at index 7264.
        size_t perPage = size_t(pages.pageSize() - kMapPageBitmapOffset) * 8;
        size_t pointer = target / perPage;
        // The pointer entry must lie wholly inside the row; otherwise the map does not cover the
        // target.
        if (1 + pointer * 4 + 4 > row.end - row.start)
            return std::nullopt;
        PageNumber mapPage = map.u32(1 + pointer * 4);
        if (mapPage == 0 || mapPage >= pages.pageCount())
            return std::nullopt;
        if (pages.read(mapPage)[0] != kPageTypeUsageMap)
            throw Error(ErrorKind::Corrupt, "usage map points to page " + std::to_string(mapPage) +
                                                ", which is not a usage-map page");
        size_t index = target % perPage;
        return BitPlace{mapPage, kMapPageBitmapOffset + index / 8, int(index % 8)};
    }
    throw Error(ErrorKind::Corrupt, "unknown usage map type " + std::to_string(kind));
}

}  // namespace

bool setUsageMapBit(PageTransaction& pages, RowId mapRow, PageNumber target, bool on)
{
    auto place = findBit(pages, mapRow, target);
    if (!place)
        return false;
    Page page = pages.read(place->page);
    uint8_t mask = uint8_t(1u << place->bit);
    uint8_t before = page[place->byte];
    page[place->byte] = on ? uint8_t(before | mask) : uint8_t(before & ~mask);
    // The page is written only when the bit actually changes, so an unchanged bit adds no entry to
    // the transaction.
    if (page[place->byte] != before)
        pages.write(place->page, std::move(page));
    // False means the map does not cover `target`; nothing changes.
    return true;
}

bool usageMapHas(const PageTransaction& pages, RowId mapRow, PageNumber target)
{
    auto place = findBit(pages, mapRow, target);
    return place && (pages.read(place->page)[place->byte] >> place->bit & 1);
}

PageNumber allocatePage(PageTransaction& pages)
{
    // The lowest free page inside the file; the map is small (a few hundred
    // bits inline), so a scan is cheap.
    Page holder = pages.read(kFreePageMapRow.page);
    RowPlace row = locateRow(holder, kFreePageMapRow);
    // Page 0 is never a candidate.
    for (PageNumber candidate = 1; candidate < pages.pageCount(); ++candidate) {
        auto place = findBit(pages, kFreePageMapRow, candidate);
        // An uncovered candidate below an inline map's start is skipped. Any other uncovered
        // candidate means the map ends here, so the scan stops and a page is appended.
        if (!place) {
            if (holder[row.start] == kInlineMap && candidate < ByteReader(holder, "usage map").u32(row.start + 1))
                continue;
            break;
        }
        if (pages.read(place->page)[place->byte] >> place->bit & 1) {
            setUsageMapBit(pages, kFreePageMapRow, candidate, false);
            return candidate;
        }
    }
    // The appended page is all zeros. Its bit is cleared only if the map covers it; otherwise
    // `setUsageMapBit` returns false and nothing changes.
    PageNumber number = pages.append(Page(pages.pageSize(), 0));
    // Pages past the end of the file are listed as free; this one is not now.
    setUsageMapBit(pages, kFreePageMapRow, number, false);
    return number;
}

void releasePage(PageTransaction& pages, PageNumber page)
{
    // The released page's bytes are zeroed before it is marked free.
    pages.write(page, Page(pages.pageSize(), 0));
    setUsageMapBit(pages, kFreePageMapRow, page, true);
}

}  // namespace morvik::jet

namespace morvik::jet {

// Lists every page whose bit is set, in the order of the map, leaving out numbers at or past the
// transaction's page count.
std::vector<PageNumber> usageMapPages(const PageTransaction& pages, RowId mapRow)
{
    Page holder = pages.read(mapRow.page);
    RowPlace row = locateRow(holder, mapRow);
    std::span<const uint8_t> map = std::span(holder).subspan(row.start, row.end - row.start);
    std::vector<PageNumber> result;
    auto addBits = [&](std::span<const uint8_t> bitmap, uint64_t first) {
        for (size_t byte = 0; byte < bitmap.size(); ++byte)
            for (int bit = 0; bitmap[byte] && bit < 8; ++bit)
                if (bitmap[byte] >> bit & 1 && first + byte * 8 + bit < pages.pageCount())
                    result.push_back(PageNumber(first + byte * 8 + bit));
    };
    if (map.size() < kInlineBitmapOffset)
        throw Error(ErrorKind::Corrupt, "usage map row " + mapRow.toString() + " is too short");
    ByteReader reader(map, "usage map");
    if (map[0] == kInlineMap) {
        addBits(map.subspan(kInlineBitmapOffset), reader.u32(1));
    } else if (map[0] == kReferenceMap) {
        size_t perPage = size_t(pages.pageSize() - kMapPageBitmapOffset) * 8;
        for (size_t i = 0; 1 + i * 4 + 4 <= map.size(); ++i) {
            PageNumber mapPage = reader.u32(1 + i * 4);
            // Reference entries that are zero or lie past the end cover no pages and are skipped.
            if (mapPage == 0 || mapPage >= pages.pageCount())
                continue;
            Page bitmapPage = pages.read(mapPage);
            addBits(std::span(bitmapPage).subspan(kMapPageBitmapOffset), i * perPage);
        }
    } else {
        throw Error(ErrorKind::Corrupt, "unknown usage map type " + std::to_string(map[0]));
    }
    return result;
}

}  // namespace morvik::jet
