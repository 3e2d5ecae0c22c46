// One page of an index tree (type 0x03 intermediate, 0x04 leaf), decoded
// into its entries and encoded back.
//
// Layout (Jet 4): type, 0x01, free space (u16), the table's definition page
// (u32), 4 unknown bytes, the previous and next page at the same level, the
// "tail" page (intermediate pages: the last child, which has no entry of its
// own), the length of the prefix shared by the page's entries (u16), one
// unknown byte, then a bitmap of 453 bytes whose set bits mark where each
// entry ends (offsets from the first entry), and the entries from byte 480.
// The first entry is stored whole; every later one leaves out the shared
// prefix. An entry is the key bytes, the row pointer (data page as 3 bytes
// big-endian, then the row number) and, on intermediate pages, the child
// page (4 bytes big-endian). An intermediate entry carries the key and row
// of the last entry beneath its child.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "jet/storage/page_channel.h"
#include "jet/storage/page_transaction.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

struct IndexEntry {
    std::vector<uint8_t> key;  // the encoded key columns
    RowId row;                 // as stored: the row's original (page, row number)
    PageNumber child = 0;      // intermediate pages only: the page below

    bool operator==(const IndexEntry&) const = default;
};

// Index order: the key bytes (unsigned, a shorter prefix first), then the row.
std::strong_ordering compareIndexEntries(const IndexEntry& a, const IndexEntry& b);
std::strong_ordering compareIndexKeys(std::span<const uint8_t> a, std::span<const uint8_t> b);

struct IndexPage {
    // Jet 4's positions (file_format.h), the only layout pages are read in yet.
    static constexpr const IndexPageLayout& kLayout = kJet4Format.indexPage;
    static constexpr size_t kFreeSpaceOffset = kLayout.freeSpaceOffset;
    static constexpr size_t kTableOffset = kLayout.tableOffset;
    static constexpr size_t kPreviousOffset = kLayout.previousOffset;
    static constexpr size_t kNextOffset = kLayout.nextOffset;
    static constexpr size_t kTailOffset = kLayout.tailOffset;
    static constexpr size_t kPrefixLengthOffset = kLayout.prefixLengthOffset;
    static constexpr size_t kEntryMaskOffset = kLayout.entryMaskOffset;
    static constexpr size_t kEntryMaskSize = kLayout.entryMaskSize;
    static constexpr size_t kEntriesOffset = kEntryMaskOffset + kEntryMaskSize;  // 480

    PageNumber number = 0;
    bool leaf = true;
    PageNumber table = 0;  // the table definition's first page
    PageNumber previous = 0;
    PageNumber next = 0;
    PageNumber tail = 0;
    uint8_t unknownByte = 0;  // byte 26, kept as found
    size_t prefixLength = 0;  // as read; encoding chooses its own
    std::vector<IndexEntry> entries;
};

// Bytes the entries may take on one page of pageSize bytes (4096: 3616).
size_t indexEntryCapacity(uint32_t pageSize);

// Throws Corrupt for a page that is not an index page or whose entries do
// not decode (an entry too short, a prefix longer than the first entry).
IndexPage decodeIndexPage(std::span<const uint8_t> page, PageNumber number);

// The bytes the entries take when stored with the prefix encoding chooses.
size_t storedEntryBytes(const IndexPage& page);
bool fitsIndexPage(const IndexPage& page, uint32_t pageSize);

// Throws Unsupported when the entries do not fit.
Page encodeIndexPage(const IndexPage& page, uint32_t pageSize);

// A new, empty root leaf for an index of the table whose definition starts
// at tableDefinitionPage: the page comes from the allocator (free-page map
// first) and is written to the transaction. The caller records it as the
// real index's root page and lists it in the index's page map.
PageNumber createEmptyIndexRoot(PageTransaction& pages, PageNumber tableDefinitionPage);

}  // namespace morvik::jet
