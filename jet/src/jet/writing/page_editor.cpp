/*
 * Splits a data page into its header bytes and each slot's row bytes and flags, lets rows be
 * added, replaced or deleted, and writes a whole new page in bytes(). When reading, each row's
 * bytes run from its offset up to where the previous slot's row began. When writing, slot 0 is
 * packed at the page end and each later slot just below it. The free space written out is always
 * computed again from the row sizes, not copied from the old header.
 */
#include "jet/writing/page_editor.h"

#include <algorithm>
#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/rows/data_page.h"
#include "jet/error.h"
#include "jet/storage/page_types.h"

namespace morvik::jet {

PageEditor::PageEditor(uint32_t pageSize, uint32_t owner) : pageSize_(pageSize), header_(kHeaderSize, 0)
{
    // A new page has the data page type and 0x01 in its first two bytes, and its owner stored
    // little-endian; the rest of the header is zero.
    header_[0] = kPageTypeData;
    header_[1] = 0x01;
    for (int i = 0; i < 4; ++i)
        header_[DataPage::kOwnerOffset + i] = uint8_t(owner >> (8 * i));
}

PageEditor::PageEditor(std::span<const uint8_t> page, PageNumber number)
    : pageSize_(uint32_t(page.size())), header_(page.begin(), page.begin() + kHeaderSize)
{
    ByteReader bytes(page, "data page");
    size_t count = bytes.u16(DataPage::kRowCountOffset);
    // A row table running past the page, or more than 255 rows, is refused before any slot is
    // read.
    if (kHeaderSize + count * 2 > page.size() || count > kMaxRows)
        throw Error(ErrorKind::Corrupt, "page " + std::to_string(number) + " claims " + std::to_string(count) + " rows");
    size_t tableEnd = kHeaderSize + count * 2;
    size_t end = page.size();
    // For example, on a 4096-byte page, slot 0 at offset 4000 takes 96 bytes, and slot 1 at 3950
    // takes the 50 bytes up to 4000.
    for (size_t slot = 0; slot < count; ++slot) {
        uint16_t raw = bytes.u16(kHeaderSize + slot * 2);
        size_t start = raw & DataPage::kOffsetMask;
        Slot row;
        row.flags = raw & (DataPage::kDeletedFlag | DataPage::kOverflowFlag);
        // An offset inside the row table or above the previous row's start is accepted only for a
        // deleted row. That row then gets no bytes, and `end` stays where it was.
        if (start >= tableEnd && start <= end) {
            row.bytes.assign(page.begin() + start, page.begin() + end);
            end = start;
        } else if (!(row.flags & DataPage::kDeletedFlag)) {
            throw Error(ErrorKind::Corrupt, "row " + std::to_string(number) + ":" + std::to_string(slot) +
                                                " has its bytes outside the page");
        }
        rows_.push_back(std::move(row));
    }
}

size_t PageEditor::freeSpace() const
{
    size_t used = kHeaderSize + rows_.size() * 2;
    for (const auto& row : rows_)
        used += row.bytes.size();
    // Clamped to 0 so that an overfull page cannot wrap the unsigned result.
    return used >= pageSize_ ? 0 : pageSize_ - used;
}

bool PageEditor::fitsReplacing(size_t slot, size_t newSize) const
{
    // The row's own bytes count as room, since they are replaced. No extra two bytes are needed
    // because the slot already exists.
    return newSize <= freeSpace() + rows_.at(slot).bytes.size();
}

uint32_t PageEditor::owner() const
{
    return ByteReader(header_, "data page").u32(DataPage::kOwnerOffset);
}

bool PageEditor::hasLiveRows() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const Slot& s) { return !(s.flags & DataPage::kDeletedFlag); });
}

size_t PageEditor::addRow(std::vector<uint8_t> bytes, uint16_t flags)
{
    // Callers are expected to check fits first, so failing here is treated as corruption.
    if (!fits(bytes.size()))
        throw Error(ErrorKind::Corrupt, "a row was placed on a page without room for it");
    rows_.push_back(Slot{flags, std::move(bytes)});
    return rows_.size() - 1;
}

void PageEditor::setRow(size_t slot, std::vector<uint8_t> bytes, uint16_t flags)
{
    if (!fitsReplacing(slot, bytes.size()))
        throw Error(ErrorKind::Corrupt, "a row grew past the room of its page");
    rows_.at(slot) = Slot{flags, std::move(bytes)};
}

void PageEditor::deleteRow(size_t slot)
{
    // Only the deleted flag is kept; an overflow bit is dropped with the bytes.
    rows_.at(slot) = Slot{DataPage::kDeletedFlag, {}};
}

Page PageEditor::bytes() const
{
    Page page(pageSize_, 0);
    std::copy(header_.begin(), header_.end(), page.begin());
    size_t free = freeSpace();
    // Free space and the row count are written little-endian.
    page[DataPage::kFreeSpaceOffset] = uint8_t(free & 0xff);
    page[DataPage::kFreeSpaceOffset + 1] = uint8_t(free >> 8);
    page[DataPage::kRowCountOffset] = uint8_t(rows_.size() & 0xff);
    page[DataPage::kRowCountOffset + 1] = uint8_t(rows_.size() >> 8);
    size_t end = pageSize_;
    for (size_t slot = 0; slot < rows_.size(); ++slot) {
        const Slot& row = rows_[slot];
        size_t start = end - row.bytes.size();
        std::copy(row.bytes.begin(), row.bytes.end(), page.begin() + start);
        // The flags sit in bits outside the offset mask and are ORed onto the start offset. An
        // empty deleted row points at the current `end`.
        uint16_t raw = uint16_t(start) | row.flags;
        page[kHeaderSize + slot * 2] = uint8_t(raw & 0xff);
        page[kHeaderSize + slot * 2 + 1] = uint8_t(raw >> 8);
        end = start;
    }
    return page;
}

}  // namespace morvik::jet
