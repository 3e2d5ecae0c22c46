/*
 * Converts one index page between its stored bytes and an IndexPage, and defines the key and entry
 * order the tree code sorts by. decodeIndexPage walks the entry-end bitmap, puts the first entry's
 * prefix back in front of each later entry, and splits off the row pointer and, on intermediate
 * pages, the child page. encodeIndexPage does the reverse, choosing the shared prefix itself from
 * the first and last keys. storedEntryBytes and fitsIndexPage predict the same size, so callers
 * can test a page before encoding it. createEmptyIndexRoot writes a leaf with no entries.
 */
#include "jet/indexes/index_page.h"

#include <algorithm>
#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/storage/page_allocator.h"
#include "jet/storage/page_types.h"

namespace morvik::jet {

namespace {

// The row pointer is a 3-byte data page plus a 1-byte row number; the child pointer is a 4-byte
// page number and appears on intermediate pages only.
constexpr size_t kRowPointerSize = 4;
constexpr size_t kChildPointerSize = 4;

size_t pointerBytes(bool leaf)
{
    return leaf ? kRowPointerSize : kRowPointerSize + kChildPointerSize;
}

// Most significant byte first, so the 3-byte span {0x00, 0x01, 0x02} reads as 258.
uint32_t readBigEndian(std::span<const uint8_t> bytes)
{
    uint32_t value = 0;
    for (uint8_t byte : bytes)
        value = (value << 8) | byte;
    return value;
}

// Header fields are little-endian, unlike the big-endian pointers inside entries.
void putU16(Page& page, size_t at, uint16_t value)
{
    page[at] = uint8_t(value);
    page[at + 1] = uint8_t(value >> 8);
}

void putU32(Page& page, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        page[at + i] = uint8_t(value >> (8 * i));
}

// The prefix every key on the page shares. Entries are in key order, so the
// first and last keys bound every key between them.
size_t sharedPrefix(const std::vector<IndexEntry>& entries)
{
    // With fewer than two entries nothing is left out, so a lone entry is stored whole.
    if (entries.size() < 2)
        return 0;
    const auto& first = entries.front().key;
    const auto& last = entries.back().key;
    size_t length = 0;
    // Keys 7f 01 05 and 7f 01 09 share 2 bytes; when one key is a prefix of the other, the length
    // stops at the shorter key's size.
    while (length < first.size() && length < last.size() && first[length] == last[length])
        ++length;
    return length;
}

void appendEntry(std::vector<uint8_t>& out, const IndexEntry& entry, size_t skip, bool leaf)
{
    // skip is 0 for the first entry and the shared prefix for later ones; because entries are in
    // key order, every key between the first and last is at least that long.
    out.insert(out.end(), entry.key.begin() + long(skip), entry.key.end());
    // The row's page is kept as its low 3 bytes, big-endian, followed by the row number.
    out.push_back(uint8_t(entry.row.page >> 16));
    out.push_back(uint8_t(entry.row.page >> 8));
    out.push_back(uint8_t(entry.row.page));
    out.push_back(uint8_t(entry.row.slot));
    if (!leaf)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(entry.child >> shift));
}

}  // namespace

// Unsigned, byte by byte; when one key is a prefix of the other the shorter sorts first, e.g.
// {0x7f} before {0x7f, 0x00}.
std::strong_ordering compareIndexKeys(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return a[i] <=> b[i];
    return a.size() <=> b.size();
}

std::strong_ordering compareIndexEntries(const IndexEntry& a, const IndexEntry& b)
{
    // Equal keys are told apart by their row pointer, so each (key, row) pair has a single place
    // in the index.
    if (auto order = compareIndexKeys(a.key, b.key); order != 0)
        return order;
    return a.row <=> b.row;
}

size_t indexEntryCapacity(uint32_t pageSize)
{
    // Entries start after the bitmap, and the bitmap can only mark ends up to kEntryMaskSize*8
    // bytes, so the smaller bound wins: 4096 gives 3616.
    size_t pageRoom = pageSize > IndexPage::kEntriesOffset ? pageSize - IndexPage::kEntriesOffset : 0;
    return std::min(pageRoom, IndexPage::kEntryMaskSize * 8);
}

IndexPage decodeIndexPage(std::span<const uint8_t> bytes, PageNumber number)
{
    ByteReader reader(bytes, "index page");
    std::string where = "index page " + std::to_string(number);
    IndexPage page;
    page.number = number;
    uint8_t type = reader.u8(0);
    if (type != kPageTypeIndexLeaf && type != kPageTypeIndexNode)
        throw Error(ErrorKind::Corrupt, "page " + std::to_string(number) + " should be an index page (type " +
                                            std::to_string(type) + ")");
    page.leaf = type == kPageTypeIndexLeaf;
    page.table = reader.u32(IndexPage::kTableOffset);
    page.previous = reader.u32(IndexPage::kPreviousOffset);
    page.next = reader.u32(IndexPage::kNextOffset);
    page.tail = reader.u32(IndexPage::kTailOffset);
    page.prefixLength = reader.u16(IndexPage::kPrefixLengthOffset);
    page.unknownByte = reader.u8(IndexPage::kPrefixLengthOffset + 2);

    const size_t capacity = std::min(indexEntryCapacity(uint32_t(bytes.size())), bytes.size());
    std::span<const uint8_t> mask = reader.sub(IndexPage::kEntryMaskOffset, IndexPage::kEntryMaskSize);
    std::span<const uint8_t> prefix;
    const size_t minimum = pointerBytes(page.leaf);
    size_t start = 0;
    std::vector<uint8_t> full;
    // A set bit n means an entry ends n bytes after the first entry's start. Bits 12 and 20 give
    // entries at bytes 0–11 and 12–19; end starts at 1, so no entry is empty.
    for (size_t end = 1; end <= capacity; ++end) {
        if (!(mask[end / 8] >> (end % 8) & 1))
            continue;
        std::span<const uint8_t> stored = reader.sub(IndexPage::kEntriesOffset + start, end - start);
        // For the first entry prefix is still empty; only after it is decoded is prefix taken from
        // its stored bytes, for the entries that follow.
        full.assign(prefix.begin(), prefix.end());
        full.insert(full.end(), stored.begin(), stored.end());
        if (full.size() < minimum)
            throw Error(ErrorKind::Corrupt, where + ": an entry of " + std::to_string(full.size()) +
                                                " bytes is shorter than its pointers");
        IndexEntry entry;
        // Everything before the trailing pointers is key: on a leaf, a 10-byte entry is a 6-byte
        // key and a 4-byte row pointer.
        size_t keyLength = full.size() - minimum;
        entry.key.assign(full.begin(), full.begin() + long(keyLength));
        std::span<const uint8_t> pointers = std::span<const uint8_t>(full).subspan(keyLength);
        entry.row = RowId{readBigEndian(pointers.subspan(0, 3)), pointers[3]};
        if (!page.leaf)
            entry.child = readBigEndian(pointers.subspan(4, 4));
        if (page.entries.empty()) {
            // The prefix is cut from the first entry's stored bytes, so it cannot be longer than
            // they are.
            if (page.prefixLength > stored.size())
                throw Error(ErrorKind::Corrupt, where + ": its shared prefix of " +
                                                    std::to_string(page.prefixLength) +
                                                    " bytes is longer than the first entry");
            prefix = stored.subspan(0, page.prefixLength);
        }
        page.entries.push_back(std::move(entry));
        start = end;
    }
    return page;
}

size_t storedEntryBytes(const IndexPage& page)
{
    size_t prefix = sharedPrefix(page.entries);
    size_t total = 0;
    for (const auto& entry : page.entries)
        total += entry.key.size() + pointerBytes(page.leaf) - prefix;
    return page.entries.empty() ? 0 : total + prefix;
}

bool fitsIndexPage(const IndexPage& page, uint32_t pageSize)
{
    return storedEntryBytes(page) <= indexEntryCapacity(pageSize);
}

Page encodeIndexPage(const IndexPage& page, uint32_t pageSize)
{
    const size_t prefix = sharedPrefix(page.entries);
    std::vector<uint8_t> stored;
    stored.reserve(pageSize);
    Page bytes(pageSize, 0);
    for (size_t i = 0; i < page.entries.size(); ++i) {
        appendEntry(stored, page.entries[i], i == 0 ? 0 : prefix, page.leaf);
        // The check runs after each entry, so the bitmap bit set next never marks past the room
        // the page has.
        if (stored.size() > indexEntryCapacity(pageSize))
            throw Error(ErrorKind::Unsupported, "the entries of index page " + std::to_string(page.number) +
                                                    " do not fit in one page");
        size_t end = stored.size();
        bytes[IndexPage::kEntryMaskOffset + end / 8] |= uint8_t(1u << (end % 8));
    }
    bytes[0] = page.leaf ? kPageTypeIndexLeaf : kPageTypeIndexNode;
    bytes[1] = 0x01;
    // Free space counts from the end of the bitmap: an empty 4096-byte page records 3616.
    putU16(bytes, IndexPage::kFreeSpaceOffset, uint16_t(pageSize - IndexPage::kEntriesOffset - stored.size()));
    putU32(bytes, IndexPage::kTableOffset, page.table);
    putU32(bytes, IndexPage::kPreviousOffset, page.previous);
    putU32(bytes, IndexPage::kNextOffset, page.next);
    putU32(bytes, IndexPage::kTailOffset, page.tail);
    // The prefix written is the one computed here, not page.prefixLength as read.
    putU16(bytes, IndexPage::kPrefixLengthOffset, uint16_t(prefix));
    bytes[IndexPage::kPrefixLengthOffset + 2] = page.unknownByte;
    std::copy(stored.begin(), stored.end(), bytes.begin() + long(IndexPage::kEntriesOffset));
    return bytes;
}

PageNumber createEmptyIndexRoot(PageTransaction& pages, PageNumber tableDefinitionPage)
{
    // The new root is a leaf with no entries, no neighbours and no tail, so searches find nothing
    // until the first insert.
    PageNumber number = allocatePage(pages);
    IndexPage root;
    root.number = number;
    root.table = tableDefinitionPage;
    pages.write(number, encodeIndexPage(root, pages.pageSize()));
    return number;
}

}  // namespace morvik::jet
