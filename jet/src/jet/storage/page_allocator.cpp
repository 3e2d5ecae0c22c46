/*
 * Reads and changes the usage maps that list pages by bits, and takes and gives back pages through
 * the database's free-page map. A map row starts with a kind byte: an inline map holds a first
 * page number and one bitmap window from it, while a reference map holds 4-byte pointers to bitmap
 * pages that each cover perPage pages in turn. findBit turns a page number into a byte and bit.
 * When it finds none, setUsageMapBit calls growMap to widen the window or turn the map into a
 * reference map, then tries again.
 */
#include "jet/storage/page_allocator.h"

#include <algorithm>
#include <optional>
#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/rows/data_page.h"
#include "jet/error.h"
#include "jet/storage/page_types.h"
#include "jet/storage/usage_map.h"

namespace morvik::jet {

namespace {


struct RowPlace {
    size_t start = 0;
    size_t end = 0;
};

RowPlace locateRow(const Page& page, RowId id)
{
    // The page is copied into a new shared buffer for DataPage; the slot's start and end bound the
    // row's bytes within the page.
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
    // Holding the shared pointer keeps the viewed buffer alive for as long as the span into it is
    // read.
    const PagePtr holderPage = pages.view(mapRow.page);
    const Page& holder = *holderPage;
    RowPlace row = locateRow(holder, mapRow);
    ByteReader map(std::span<const uint8_t>(holder).subspan(row.start, row.end - row.start), "usage map");
    if (row.end - row.start < kInlineBitmapOffset)
        throw Error(ErrorKind::Corrupt, "usage map row " + mapRow.toString() + " is too short");
    uint8_t kind = map.u8(0);
    if (kind == kInlineMap) {
        uint32_t start = map.u32(1);
        size_t bits = (row.end - row.start - kInlineBitmapOffset) * 8;
        // Testing target < start first keeps the unsigned subtraction from wrapping. With start
        // 100 and 8 bitmap bytes the window is pages 100 to 163, and page 110 is bit 2 of the
        // second bitmap byte.
        if (target < start || target - start >= bits)
            return std::nullopt;
        size_t index = target - start;
        return BitPlace{mapRow.page, row.start + kInlineBitmapOffset + index / 8, int(index % 8)};
    }
    if (kind == kReferenceMap) {
        size_t perPage = size_t(pages.pageSize() - kMapPageBitmapOffset) * 8;
        size_t pointer = target / perPage;
        // Pointer i sits at byte 1 + 4i and all four of its bytes must lie in the row; a page
        // whose pointer slot the row lacks is out of reach.
        if (1 + pointer * 4 + 4 > row.end - row.start)
            return std::nullopt;
        PageNumber mapPage = map.u32(1 + pointer * 4);
        // A slot that mapSlotKind does not class as a bitmap page, or one naming a page past the
        // file, gives no place.
        if (mapSlotKind(mapPage) != MapSlot::BitmapPage || mapPage >= pages.pageCount())
            return std::nullopt;
        if ((*pages.view(mapPage))[0] != kPageTypeUsageMap)
            throw Error(ErrorKind::Corrupt, "usage map points to page " + std::to_string(mapPage) +
                                                ", which is not a usage-map page");
        size_t index = target % perPage;
        return BitPlace{mapPage, kMapPageBitmapOffset + index / 8, int(index % 8)};
    }
    throw Error(ErrorKind::Corrupt, "unknown usage map type " + std::to_string(kind));
}

void putU32(Page& page, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        page[at + i] = uint8_t(value >> (8 * i));
}

Page newMapPage(uint32_t pageSize)
{
    Page page(pageSize, 0);
    page[0] = kPageTypeUsageMap;
    page[1] = 0x01;
    return page;
}

// Makes a map reach `target`: an inline map moves its window when every
// listed page and the target fit in it, else it becomes a map of pointers to
// bitmap pages (as the engine that made the file does when a table grows).
// The database's free-page map grows the same way; its row of 69 bytes then
// holds 17 pointers, enough for a file of 2 GB.
bool growMap(PageTransaction& pages, RowId mapRow, PageNumber target)
{
    // The pages listed now are collected before the row changes, since both kinds of growth must
    // carry every one of them over.
    const std::vector<PageNumber> listed = usageMapPages(pages, mapRow);
    Page holder = pages.read(mapRow.page);
    RowPlace row = locateRow(holder, mapRow);
    const size_t length = row.end - row.start;
    const size_t perPage = size_t(pages.pageSize() - kMapPageBitmapOffset) * 8;
    // A row of n bytes holds (n - 1) / 4 pointers after its kind byte; trailing bytes too few for
    // a whole pointer are ignored.
    const size_t pointers = (length - 1) / 4;
    const uint8_t kind = holder[row.start];
    if (kind == kInlineMap) {
        const size_t bits = (length - kInlineBitmapOffset) * 8;
        PageNumber low = target, high = target;
        for (PageNumber page : listed)
            low = std::min(low, page), high = std::max(high, page);
        // The window must span the lowest and highest listed pages and the target. With 64 bits,
        // listed pages 100 and 130 and target 150 span 50, so the window moves to start at 100;
        // target 170 spans 70, so the map becomes a reference map.
        if (size_t(high - low) < bits) {
            // Clears the start and the bitmap but keeps the kind byte, then sets the listed pages'
            // bits again relative to the new start.
            std::fill(holder.begin() + long(row.start) + 1, holder.begin() + long(row.end), 0);
            putU32(holder, row.start + 1, low);
            for (PageNumber page : listed)
                holder[row.start + kInlineBitmapOffset + (page - low) / 8] |= uint8_t(1u << ((page - low) % 8));
            pages.write(mapRow.page, std::move(holder));
            return true;
        }
    } else if (kind != kReferenceMap) {
        return false;
    }
    // A target beyond every range the pointers could cover cannot be reached however the map
    // grows.
    if (target / perPage >= pointers)
        return false;
    // The bitmap pages: the ones a reference map has, new ones where it has none.
    std::vector<PageNumber> bitmapPages(pointers, 0);
    if (kind == kReferenceMap)
        for (size_t i = 0; i < pointers; ++i)
            bitmapPages[i] = ByteReader(holder, "usage map").u32(row.start + 1 + i * 4);
    std::vector<Page> fresh(pointers);
    // A range gets a new bitmap page when its slot is Empty or it was already marked; a range
    // whose slot holds anything else is left as it is.
    auto need = [&](PageNumber page) {
        size_t range = page / perPage;
        if (mapSlotKind(bitmapPages[range]) == MapSlot::Empty || !fresh[range].empty()) {
            if (fresh[range].empty())
                fresh[range] = newMapPage(pages.pageSize());
            return true;
        }
        return false;
    };
    if (!need(target))
        return false;  // its slot holds no page and is never given one
    if (kind == kInlineMap)
        for (PageNumber page : listed)
            need(page);
    // Bits are set only in the new pages; existing bitmap pages are not rewritten.
    for (PageNumber page : listed) {
        size_t range = page / perPage;
        if (!fresh[range].empty()) {
            size_t index = page % perPage;
            fresh[range][kMapPageBitmapOffset + index / 8] |= uint8_t(1u << (index % 8));
        }
    }
    std::vector<PageNumber> taken;
    for (size_t range = 0; range < pointers; ++range)
        if (!fresh[range].empty())
            taken.push_back(bitmapPages[range] = allocatePage(pages));
    // A page just taken for a bitmap was free a moment ago; the free-page map
    // must not list it (nor a table's map, which never listed it).
    for (PageNumber page : taken)
        if (!fresh[page / perPage].empty())
            fresh[page / perPage][kMapPageBitmapOffset + (page % perPage) / 8] &= uint8_t(~(1u << (page % 8)));
    for (size_t range = 0; range < pointers; ++range)
        if (!fresh[range].empty())
            pages.write(bitmapPages[range], fresh[range]);
    holder = pages.read(mapRow.page);  // allocating may have changed the page that holds the map
    row = locateRow(holder, mapRow);
    // Only the slots given a page are written: the others keep their bytes,
    // whatever they hold.
    if (kind == kInlineMap) {
        // An inline row is zeroed before its kind byte is set, so its old start and bitmap bytes
        // cannot be read as pointers.
        std::fill(holder.begin() + long(row.start), holder.begin() + long(row.end), 0);
        holder[row.start] = kReferenceMap;
    }
    for (size_t i = 0; i < pointers; ++i)
        if (!fresh[i].empty())
            putU32(holder, row.start + 1 + i * 4, bitmapPages[i]);
    pages.write(mapRow.page, std::move(holder));
    return true;
}

}  // namespace

bool setUsageMapBit(PageTransaction& pages, RowId mapRow, PageNumber target, bool on)
{
    auto place = findBit(pages, mapRow, target);
    if (!place && !on)
        return true;  // a page out of the map's reach is not listed
    // Setting a bit out of reach grows the map once and looks again; false tells the caller the
    // map could not be made to reach the page.
    if (!place && growMap(pages, mapRow, target))
        place = findBit(pages, mapRow, target);
    if (!place)
        return false;
    Page page = pages.read(place->page);
    uint8_t mask = uint8_t(1u << place->bit);
    uint8_t before = page[place->byte];
    page[place->byte] = on ? uint8_t(before | mask) : uint8_t(before & ~mask);
    // The page is written back only when its byte changed, so a bit already in the wanted state
    // causes no page write.
    if (page[place->byte] != before)
        pages.write(place->page, std::move(page));
    return true;
}

bool usageMapHas(const PageTransaction& pages, RowId mapRow, PageNumber target)
{
    auto place = findBit(pages, mapRow, target);
    // A page out of the map's reach counts as not listed.
    return place && ((*pages.view(place->page))[place->byte] >> place->bit & 1);
}

PageNumber allocatePage(PageTransaction& pages)
{
    // The lowest free page inside the file, found by scanning the map's bytes
    // (each bitmap page read once).
    const PageNumber count = pages.pageCount();
    auto firstSet = [&](std::span<const uint8_t> bitmap, uint64_t first) -> std::optional<PageNumber> {
        // Scanning stops at the first byte whose pages start at or past count; zero bytes are
        // skipped without testing their bits.
        for (size_t byte = 0; byte < bitmap.size() && first + byte * 8 < count; ++byte)
            for (int bit = 0; bitmap[byte] && bit < 8; ++bit)
                if (bitmap[byte] >> bit & 1) {
                    uint64_t page = first + byte * 8 + uint64_t(bit);
                    if (page >= count)
                        return std::nullopt;
                    // Page 0 is never handed out, even when its bit is set.
                    if (page != 0)
                        return PageNumber(page);
                }
        return std::nullopt;
    };
    const PagePtr holderPage = pages.view(kFreePageMapRow.page);
    const Page& holder = *holderPage;
    RowPlace row = locateRow(holder, kFreePageMapRow);
    std::span<const uint8_t> map = std::span<const uint8_t>(holder).subspan(row.start, row.end - row.start);
    if (map.size() < kInlineBitmapOffset)
        throw Error(ErrorKind::Corrupt, "the free-page map is too short");
    ByteReader reader(map, "free-page map");
    std::optional<PageNumber> found;
    if (map[0] == kInlineMap) {
        // For an inline map the bitmap's first bit stands for the page number stored at byte 1.
        found = firstSet(map.subspan(kInlineBitmapOffset), reader.u32(1));
    } else if (map[0] == kReferenceMap) {
        const size_t perPage = size_t(pages.pageSize() - kMapPageBitmapOffset) * 8;
        // Slots are scanned in order until a free page is found, the row runs out of whole
        // pointers, or a slot's range starts past the file; slots without a bitmap page are
        // skipped.
        for (size_t i = 0; !found && 1 + i * 4 + 4 <= map.size() && i * perPage < count; ++i) {
            PageNumber mapPage = reader.u32(1 + i * 4);
            if (mapSlotKind(mapPage) != MapSlot::BitmapPage || mapPage >= count)
                continue;
            const PagePtr bitmap = pages.view(mapPage);
            found = firstSet(std::span<const uint8_t>(*bitmap).subspan(kMapPageBitmapOffset), i * perPage);
        }
    }
    if (found) {
        // Clearing the bit claims the page, so the next call finds the next free one.
        setUsageMapBit(pages, kFreePageMapRow, *found, false);
        return *found;
    }
    PageNumber number = pages.append(Page(pages.pageSize(), 0));
    // Pages past the end of the file are listed as free; this one is not now.
    setUsageMapBit(pages, kFreePageMapRow, number, false);
    return number;
}

void releasePage(PageTransaction& pages, PageNumber page)
{
    pages.write(page, Page(pages.pageSize(), 0));
    setUsageMapBit(pages, kFreePageMapRow, page, true);
}

}  // namespace morvik::jet

namespace morvik::jet {

std::vector<PageNumber> usageMapPages(const PageTransaction& pages, RowId mapRow)
{
    const PagePtr holderPage = pages.view(mapRow.page);
    const Page& holder = *holderPage;
    RowPlace row = locateRow(holder, mapRow);
    std::span<const uint8_t> map = std::span(holder).subspan(row.start, row.end - row.start);
    std::vector<PageNumber> result;
    // Bits for pages at or past the file's page count are left out.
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
        // Every whole pointer in the row is visited; slot i covers pages from i times perPage on,
        // so the result stays in page order.
        for (size_t i = 0; 1 + i * 4 + 4 <= map.size(); ++i) {
            PageNumber mapPage = reader.u32(1 + i * 4);
            if (mapSlotKind(mapPage) != MapSlot::BitmapPage || mapPage >= pages.pageCount())
                continue;
            const PagePtr bitmapPage = pages.view(mapPage);
            addBits(std::span<const uint8_t>(*bitmapPage).subspan(kMapPageBitmapOffset), i * perPage);
        }
    } else {
        throw Error(ErrorKind::Corrupt, "unknown usage map type " + std::to_string(map[0]));
    }
    return result;
}

}  // namespace morvik::jet
