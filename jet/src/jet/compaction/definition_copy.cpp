/*
 * Rebuilds a table definition for the compacted file. The source pages are joined into one buffer
 * with the continuation headers kept aside, the row count and page-map pointers are overwritten
 * from the placement, and foreign-key table pages are translated. The buffer is then split at the
 * source's boundaries, with the next-page links pointing to the new pages. All other bytes are
 * copied as they are.
 */
#include "jet/compaction/definition_copy.h"

#include <algorithm>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/catalog/table_definition_layout.h"

namespace morvik::jet {

namespace {

using namespace definition_layout;

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // A truncated definition raises Corrupt instead of writing past the buffer; the value is
    // stored little-endian.
    if (at + 4 > bytes.size())
        throw Error(ErrorKind::Corrupt, "a table definition ends inside its own fields");
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

}  // namespace

std::vector<Page> copyDefinition(PageChannel& source, const std::vector<PageNumber>& sourcePages,
                                 const DefinitionPlacement& placement)
{
    // The placement must give one new page per source page, and an empty definition is rejected.
    if (sourcePages.size() != placement.pages.size() || sourcePages.empty())
        throw Error(ErrorKind::Corrupt, "a table definition changed its pages while it was copied");
    const size_t pageSize = source.pageSize();
    std::vector<uint8_t> joined;
    std::vector<std::vector<uint8_t>> headers;  // each continuation's own 8 bytes
    for (size_t i = 0; i < sourcePages.size(); ++i) {
        PagePtr page = source.readPage(sourcePages[i]);
        if (i == 0) {
            joined.insert(joined.end(), page->begin(), page->end());
        } else {
            headers.emplace_back(page->begin(), page->begin() + kContinuationHeader);
            joined.insert(joined.end(), page->begin() + kContinuationHeader, page->end());
        }
    }

    ByteReader bytes(joined, "table definition");
    const uint16_t columnCount = bytes.u16(kColumnCountOffset);
    const uint32_t logicalCount = bytes.u32(kLogicalIndexCountOffset);
    const uint32_t realCount = bytes.u32(kRealIndexCountOffset);
    // The placement carries one index entry per real index; a different count means the definition
    // no longer matches the plan.
    if (realCount != placement.indexes.size())
        throw Error(ErrorKind::Corrupt, "a table definition changed its indexes while it was copied");

    putU32(joined, kRowCountOffset, placement.rowCount);
    putU32(joined, kOwnedPagesOffset, pointerFromRowId(placement.ownedPagesMap));
    putU32(joined, kFreeSpacePagesOffset, pointerFromRowId(placement.freeSpaceMap));

    // Past the fixed blocks: the column names, each a length and UTF-16 text.
    size_t position = kRealIndexBlockOffset + realCount * kRealIndexEntrySize + columnCount * kColumnEntrySize;
    for (uint16_t i = 0; i < columnCount; ++i)
        position += 2 + bytes.u16(position);
    for (uint32_t i = 0; i < realCount; ++i, position += kRealIndexColumnsEntrySize) {
        // Each real index's 52-byte block gets its new page-map pointer and its new root page.
        putU32(joined, position + kRealIndexPageMapOffset, pointerFromRowId(placement.indexes[i].pageMap));
        putU32(joined, position + kRealIndexRootOffset, placement.indexes[i].root);
    }
    for (uint32_t i = 0; i < logicalCount; ++i, position += kLogicalIndexEntrySize) {
        // An OtherIndex of -1 marks an index outside relationships, whose table field is left
        // alone.
        if (bytes.i32(position + kOtherIndexOffset) == -1)
            continue;
        putU32(joined, position + kOtherTableOffset, placement.tablePage(bytes.u32(position + kOtherTableOffset)));
    }
    // The logical index names are skipped the same way as the column names, to reach the
    // long-value maps.
    for (uint32_t i = 0; i < logicalCount; ++i)
        position += 2 + bytes.u16(position);
    // The scan stops at the declared length or the buffer's end, whichever comes first.
    const size_t end = std::min<size_t>(joined.size(), bytes.u32(kDefinitionLengthOffset));
    size_t entry = 0;
    for (; position + kLongValueMapsEntrySize <= end && bytes.u16(position) != kEndOfLongValueMaps;
         position += kLongValueMapsEntrySize, ++entry) {
        // Entries are matched with the placement by order, and the count must agree in both
        // directions.
        if (entry >= placement.longValueMaps.size())
            throw Error(ErrorKind::Corrupt, "a table definition changed its long-value maps while it was copied");
        const auto& [owned, free] = placement.longValueMaps[entry];
        // Only pointers for which the plan reserved a row are rewritten; the others keep their
        // source bytes.
        if (owned)
            putU32(joined, position + 2, pointerFromRowId(*owned));
        if (free)
            putU32(joined, position + 6, pointerFromRowId(*free));
    }
    if (entry != placement.longValueMaps.size())
        throw Error(ErrorKind::Corrupt, "a table definition changed its long-value maps while it was copied");

    // Split again where the source split, and link the new pages.
    std::vector<Page> pages;
    size_t at = 0;
    // The first page takes pageSize bytes and each later page its saved header plus pageSize minus
    // 8; for example, with 4096-byte pages the second page holds joined bytes 4096 to 8183.
    for (size_t i = 0; i < placement.pages.size(); ++i) {
        Page page;
        if (i == 0) {
            page.assign(joined.begin(), joined.begin() + long(pageSize));
            at = pageSize;
        } else {
            page = headers[i - 1];
            page.insert(page.end(), joined.begin() + long(at), joined.begin() + long(at + pageSize - kContinuationHeader));
            at += pageSize - kContinuationHeader;
        }
        // The last page links to 0, which ends the chain.
        PageNumber next = i + 1 < placement.pages.size() ? placement.pages[i + 1] : 0;
        putU32(page, kNextPageOffset, next);
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace morvik::jet
