/*
 * Reads a data page's header and row-offset table, and turns a row index into checked byte bounds.
 * The constructor checks once that the whole offset table fits in the page. slot decodes one entry
 * and takes the row's end from the entry before it. rowBytes then cuts the page by those bounds,
 * so its slot should come from slot() on the same page.
 */
#include "jet/rows/data_page.h"

#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"

namespace morvik::jet {

DataPage::DataPage(const PagePtr& page, PageNumber number) : page_(page), number_(number)
{
    ByteReader bytes(*page_, "data page");
    rowCount_ = bytes.u16(kRowCountOffset);
    // Each entry takes two bytes. For example, 100 rows need 200 bytes after kRowTableOffset, and
    // those must not pass the end of the page.
    if (kRowTableOffset + size_t(rowCount_) * 2 > page_->size())
        throw Error(ErrorKind::Corrupt, "page " + std::to_string(number_) + " claims " + std::to_string(rowCount_) +
                                            " rows, more than fit in a page");
}

uint32_t DataPage::owner() const
{
    return ByteReader(*page_, "data page").u32(kOwnerOffset);
}

RowSlot DataPage::slot(uint16_t index, bool followingPointer) const
{
    if (index >= rowCount_)
        throw Error(ErrorKind::Corrupt, "row " + std::to_string(number_) + ":" + std::to_string(index) +
                                            " does not exist (the page has " + std::to_string(rowCount_) + " rows)");
    ByteReader bytes(*page_, "data page");
    uint16_t raw = bytes.u16(kRowTableOffset + size_t(index) * 2);
    RowSlot slot;
    slot.deleted = raw & kDeletedFlag;
    slot.overflow = raw & kOverflowFlag;
    slot.start = raw & kOffsetMask;
    // Rows fill the page from its end, so row 0 ends at the page end and each later row ends where
    // the row before it starts. The neighbour's flag bits are masked off before its offset is
    // used.
    slot.end = index == 0 ? uint16_t(page_->size())
                          : uint16_t(bytes.u16(kRowTableOffset + size_t(index - 1) * 2) & kOffsetMask);
    if (followingPointer)
        slot.deleted = false;
    if (slot.deleted)
        return slot;  // a deleted row's bounds are never read
    size_t tableEnd = kRowTableOffset + size_t(rowCount_) * 2;
    // A live row must start after the offset table and end within the page. Start equal to end is
    // accepted and gives an empty row.
    if (slot.start < tableEnd || slot.end > page_->size() || slot.start > slot.end)
        throw Error(ErrorKind::Corrupt, "row " + std::to_string(number_) + ":" + std::to_string(index) +
                                            " has its bytes outside the page (offset " + std::to_string(slot.start) +
                                            " to " + std::to_string(slot.end) + ")");
    return slot;
}

std::span<const uint8_t> DataPage::rowBytes(const RowSlot& slot) const
{
    // No checks are made here. The bounds are trusted as slot() left them.
    return std::span(*page_).subspan(slot.start, size_t(slot.end) - slot.start);
}

}  // namespace morvik::jet
