/*
 * Finds, adds and frees the pages that hold a table's structure apart from its rows.
 * collectIndexPages walks an index tree from its root using its own stack. addMapRow and
 * removeMapRow create and delete the rows that hold page maps on shared data pages. addMapRow puts
 * a new row on a page that already holds one of the table's maps when one has room, and allocates
 * a fresh page only when none does. removeMapRow frees the bitmap pages a reference map names,
 * then frees the holder page once no live row is left on it. Every change goes through the
 * caller's PageTransaction.
 */
#include "jet/schema/table_storage.h"

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/indexes/index_page.h"
#include "jet/storage/page_allocator.h"
#include "jet/writing/page_editor.h"
#include "jet/storage/page_types.h"
#include "jet/storage/usage_map.h"

namespace morvik::jet {

namespace {

// A usage map stored as a list of bitmap pages starts with this byte.
constexpr PageNumber kMaxIndexPages = 1u << 24;
// An inline map: its kind, the first page of its window, then the bits.
constexpr size_t kInlineMapSize = kInlineBitmapOffset + kJet4Format.limits.inlineMapBitmapBytes;

// Called after a row is deleted: a page with no live rows left goes back to the allocator, while a
// page still holding other maps stays.
void releaseIfEmpty(PageTransaction& pages, PageNumber page)
{
    if (!PageEditor(pages.read(page), page).hasLiveRows())
        releasePage(pages, page);
}

}  // namespace

void collectIndexPages(const PageTransaction& pages, PageNumber root, PageNumber table, std::set<PageNumber>& found)
{
    // The walk uses a stack of pending pages instead of recursion, so a deep tree cannot overflow
    // the call stack; `found` also serves as the set of pages already visited.
    std::vector<PageNumber> pending{root};
    while (!pending.empty()) {
        const PageNumber number = pending.back();
        pending.pop_back();
        // Page 0 and numbers past the end of the file are not real children, and a page reached
        // twice is visited only once.
        if (number == 0 || number >= pages.pageCount() || found.count(number))
            continue;
        // A tree with more than kMaxIndexPages pages is treated as a loop and reported as
        // corruption instead of being walked further.
        if (found.size() > kMaxIndexPages)
            throw Error(ErrorKind::Corrupt, "an index of the table loops");
        const PagePtr page = pages.view(number);
        // Pages of any other type are skipped without error, as are index pages of another table,
        // so a stale child pointer does not pull foreign pages into the set.
        if ((*page)[0] != kPageTypeIndexNode && (*page)[0] != kPageTypeIndexLeaf)
            continue;
        const IndexPage decoded = decodeIndexPage(*page, number);
        if (decoded.table != table)
            continue;
        found.insert(number);
        // Leaves have no children; an intermediate page pushes each entry's child and also its
        // tail page.
        if (decoded.leaf)
            continue;
        for (const IndexEntry& entry : decoded.entries)
            pending.push_back(entry.child);
        pending.push_back(decoded.tail);
    }
}

RowId addMapRow(PageTransaction& pages, const TableDefinition& table, PageNumber start)
{
    // The row is kInlineMapSize zero bytes with the window's start written low byte first into
    // bytes 1 to 4: start 300 gives 44, 1, 0, 0; the bitmap stays all clear.
    std::vector<uint8_t> row(kInlineMapSize, 0);
    for (int i = 0; i < 4; ++i)
        row[1 + size_t(i)] = uint8_t(start >> (8 * i));

    // Candidates are the pages holding the table's owned-pages map, its free-space map and each
    // real index's owned-pages map; the set removes duplicates and orders them by number, so the
    // lowest page with room is used.
    std::set<PageNumber> mapPages{table.ownedPages.page, table.freeSpacePages.page};
    for (const RealIndex& index : table.realIndexes)
        if (index.ownedPagesPointer != 0)
            mapPages.insert(rowIdFromPointer(index.ownedPagesPointer).page);
    for (PageNumber number : mapPages) {
        // Null or out-of-range pointers, and pages that are no longer data pages, are passed over.
        if (number == 0 || number >= pages.pageCount())
            continue;
        const Page page = pages.read(number);
        if (page[0] != kPageTypeData)
            continue;
        PageEditor editor(page, number);
        if (!editor.fits(row.size()))
            continue;
        const size_t slot = editor.addRow(row, 0);
        pages.write(number, editor.bytes());
        return RowId{number, uint16_t(slot)};
    }
    // No candidate had room, so a new page is allocated and built from nothing at the page size
    // before the row goes in.
    const PageNumber number = allocatePage(pages);
    PageEditor editor(pages.pageSize(), 0);
    const size_t slot = editor.addRow(row, 0);
    pages.write(number, editor.bytes());
    return RowId{number, uint16_t(slot)};
}

void removeMapRow(PageTransaction& pages, RowId mapRow, std::set<PageNumber>& released)
{
    // A RowId on page 0 stands for no map, so there is nothing to remove.
    if (mapRow.page == 0)
        return;
    PageEditor holder(pages.read(mapRow.page), mapRow.page);
    // A slot past the holder's row count means the table definition points at a row that is not
    // there, which is reported as corruption.
    if (mapRow.slot >= holder.rowCount())
        throw Error(ErrorKind::Corrupt, "a page map row " + mapRow.toString() + " does not exist");
    const std::vector<uint8_t> map = holder.row(mapRow.slot);
    // Only a reference map owns pages of its own: each whole 4-byte field after the kind byte is
    // read as a page number, and a trailing piece shorter than 4 bytes is ignored, so a 9-byte row
    // gives fields at 1 and 5.
    if (!map.empty() && map[0] == kReferenceMap)
        for (size_t at = 1; at + 4 <= map.size(); at += 4) {
            const PageNumber bitmapPage = ByteReader(map, "page map").u32(at);
            // Only slots that mapSlotKind calls bitmap pages and that lie inside the file are
            // freed, and `released` keeps one page from being freed twice, across calls as well.
            if (mapSlotKind(bitmapPage) == MapSlot::BitmapPage && bitmapPage < pages.pageCount() &&
                released.insert(bitmapPage).second)
                releasePage(pages, bitmapPage);
        }
    // The row is deleted and the page written back before releaseIfEmpty reads it again, so the
    // emptiness check sees the deletion.
    holder.deleteRow(mapRow.slot);
    pages.write(mapRow.page, holder.bytes());
    releaseIfEmpty(pages, mapRow.page);
}

}  // namespace morvik::jet
