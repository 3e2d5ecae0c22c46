// A data page (also the long-value pages, which share its layout): a header,
// a table of row offsets and the rows themselves, packed from the end of the
// page towards the front. Each offset carries two flag bits: deleted, and
// overflow (the row holds only a pointer to where the row now lives).
#pragma once

#include <cstdint>
#include <span>

#include "jet/storage/page_channel.h"

namespace morvik::jet {

struct RowSlot {
    bool deleted = false;
    bool overflow = false;
    uint16_t start = 0;  // byte offset of the row in the page
    uint16_t end = 0;    // one past its last byte
};

class DataPage {
public:
    // Jet 4's positions (file_format.h), the only layout pages are read in yet.
    static constexpr size_t kFreeSpaceOffset = kJet4Format.dataPage.freeSpaceOffset;
    static constexpr size_t kOwnerOffset = kJet4Format.dataPage.ownerOffset;
    static constexpr size_t kRowCountOffset = kJet4Format.dataPage.rowCountOffset;
    static constexpr size_t kRowTableOffset = kJet4Format.dataPage.rowTableOffset;
    static constexpr uint16_t kDeletedFlag = 0x8000;
    static constexpr uint16_t kOverflowFlag = 0x4000;
    static constexpr uint16_t kOffsetMask = 0x1fff;

    // page must stay alive as long as this view; number names it in errors.
    DataPage(const PagePtr& page, PageNumber number);

    uint8_t type() const { return (*page_)[0]; }
    uint32_t owner() const;  // the table definition page, or "LVAL" for long values
    uint16_t rowCount() const { return rowCount_; }
    // Throws Corrupt when the slot is missing or a live row's bounds are outside
    // the page.
    // With followingPointer the deleted flag is ignored: rows that an
    // overflow pointer leads to carry it, and their bounds are checked.
    RowSlot slot(uint16_t index, bool followingPointer = false) const;
    std::span<const uint8_t> rowBytes(const RowSlot& slot) const;
    const PagePtr& page() const { return page_; }

private:
    PagePtr page_;
    PageNumber number_;
    uint16_t rowCount_ = 0;
};

}  // namespace morvik::jet
