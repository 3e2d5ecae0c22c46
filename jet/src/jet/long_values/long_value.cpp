/*
 * Reads Memo and OLE Object values from the field stored in a row. It decodes the header's length
 * and storage flags, then copies the bytes from one of three places: the field itself, one
 * long-value row, or a chain of long-value rows followed pointer by pointer. `longValueRow` checks
 * that each pointed-to row lies on a data page owned by "LVAL" and is not deleted.
 */
#include "jet/long_values/long_value.h"

#include <set>
#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/rows/data_page.h"
#include "jet/error.h"
#include "jet/storage/page_types.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

namespace {

// Keeps the low 30 bits of the length word; bits 30 and 31 are the storage flags (0x40 and 0x80 of
// the top byte).
constexpr uint32_t kLengthMask = 0x3fffffff;

std::span<const uint8_t> longValueRow(PageChannel& channel, RowId id, PagePtr& holder)
{
    // The returned span points into `holder`'s page, so the caller must copy it before the next
    // call replaces `holder`.
    holder = channel.readPage(id.page);
    DataPage page(holder, id.page);
    if (page.type() != kPageTypeData || page.owner() != kLongValuePageOwner)
        throw Error(ErrorKind::Corrupt, "a long value points to page " + std::to_string(id.page) +
                                            ", which is not a long-value page");
    RowSlot slot = page.slot(id.slot);
    if (slot.deleted)
        throw Error(ErrorKind::Corrupt, "a long value points to the deleted row " + id.toString());
    return page.rowBytes(slot);
}

}  // namespace

LongValueHeader readLongValueHeader(std::span<const uint8_t> field)
{
    ByteReader bytes(field, "long value header");
    LongValueHeader header;
    uint32_t word = bytes.u32(0);
    header.length = word & kLengthMask;
    // Only the two storage bits of the top byte count. Both clear means a row chain, and both set
    // is refused.
    uint8_t flags = uint8_t(word >> 24) & (kLongValueInlineFlag | kLongValueSingleRowFlag);
    header.storage = flags == kLongValueInlineFlag      ? LongValueStorage::Inline
                     : flags == kLongValueSingleRowFlag ? LongValueStorage::SingleRow
                     : flags == 0              ? LongValueStorage::RowChain
                                               : throw Error(ErrorKind::Corrupt, "a long value has both storage flags");
    // The row pointer sits at offset 4; an inline value does not use it.
    header.firstRowPointer = bytes.u32(4);
    return header;
}

Bytes readLongValue(PageChannel& channel, std::span<const uint8_t> field)
{
    LongValueHeader header = readLongValueHeader(field);
    // Checked before `reserve` below, so a corrupt length cannot ask for more memory than the
    // file's size.
    if (header.length > channel.fileSize())
        throw Error(ErrorKind::Corrupt, "a long value claims " + std::to_string(header.length) +
                                            " bytes, more than the whole file");
    if (header.storage == LongValueStorage::Inline) {
        auto data = ByteReader(field, "long value").sub(kLongValueHeaderSize, header.length);
        return Bytes(data.begin(), data.end());
    }
    PagePtr holder;
    if (header.storage == LongValueStorage::SingleRow) {
        auto row = longValueRow(channel, rowIdFromPointer(header.firstRowPointer), holder);
        if (row.size() < header.length)
            throw Error(ErrorKind::Corrupt, "a long value is shorter than its stated length");
        // A row longer than the stated length is cut to it.
        return Bytes(row.begin(), row.begin() + header.length);
    }

    Bytes value;
    value.reserve(header.length);
    std::set<uint32_t> visited;
    uint32_t pointer = header.firstRowPointer;
    // Each chain row is a 4-byte pointer to the next row, then data. The last row may hold more
    // than is still needed: with length 10 and rows of 8 data bytes, the first row gives 8 and the
    // second only 2.
    while (value.size() < header.length) {
        if (pointer == 0)
            throw Error(ErrorKind::Corrupt, "a long value chain ends after " + std::to_string(value.size()) + " of " +
                                                std::to_string(header.length) + " bytes");
        // A pointer seen before means the chain loops; without this check the loop would never
        // end.
        if (!visited.insert(pointer).second)
            throw Error(ErrorKind::Corrupt, "a long value chain loops back to row " +
                                                rowIdFromPointer(pointer).toString());
        auto row = longValueRow(channel, rowIdFromPointer(pointer), holder);
        ByteReader bytes(row, "long value row");
        uint32_t next = bytes.u32(0);
        size_t take = std::min<size_t>(row.size() - 4, header.length - value.size());
        auto chunk = bytes.sub(4, take);
        value.insert(value.end(), chunk.begin(), chunk.end());
        // A zero pointer is only allowed once the length is reached; earlier it ends the chain
        // with an error.
        pointer = next;
    }
    return value;
}

}  // namespace morvik::jet
