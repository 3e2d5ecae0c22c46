/*
 * Stores a Memo or OLE Object value and returns the field for its row, choosing inline, a single
 * long-value row or a chain of rows by size. Every row goes on a fresh page taken with
 * `allocatePage`. Freeing walks the same layout that `readLongValue` reads and deletes each row; a
 * page left with no live rows goes back through `releasePage`. All page changes go through the
 * given `PageTransaction`.
 */
#include "jet/long_values/long_value_writer.h"

#include <cstring>
#include <set>
#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/rows/data_page.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/storage/page_allocator.h"
#include "jet/writing/page_editor.h"
#include "jet/storage/page_types.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

namespace {


void putU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    // Little-endian, as `ByteReader::u32` reads it back.
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (8 * i));
}

// Puts one row on a fresh long-value page and returns its pointer.
uint32_t writeRowOnNewPage(PageTransaction& pages, std::vector<uint8_t> row)
{
    PageNumber number = allocatePage(pages);
    PageEditor page(pages.pageSize(), kLongValuePageOwner);
    // The page is new, so the row gets the first slot; the returned slot number becomes part of
    // the row pointer.
    size_t slot = page.addRow(std::move(row), 0);
    pages.write(number, page.bytes());
    return pointerFromRowId(RowId{number, uint16_t(slot)});
}

// Deletes a long-value row; returns its bytes as they were.
std::vector<uint8_t> deleteRow(PageTransaction& pages, uint32_t pointer)
{
    RowId id = rowIdFromPointer(pointer);
    // Page 0 is refused along with pages past the transaction's end.
    if (id.page == 0 || id.page >= pages.pageCount())
        throw Error(ErrorKind::Corrupt, "a long value points outside the file (row " + id.toString() + ")");
    PageEditor page(*pages.view(id.page), id.page);
    if (page.owner() != kLongValuePageOwner || id.slot >= page.rowCount() ||
        (page.flags(id.slot) & DataPage::kDeletedFlag))
        throw Error(ErrorKind::Corrupt, "a long value points to row " + id.toString() + ", which is not a long-value row");
    std::vector<uint8_t> bytes = page.row(id.slot);
    page.deleteRow(id.slot);
    // An emptied page is zeroed and marked free instead of rewritten.
    if (page.hasLiveRows())
        pages.write(id.page, page.bytes());
    else
        releasePage(pages, id.page);
    return bytes;
}

}  // namespace

std::vector<uint8_t> writeLongValue(PageTransaction& pages, std::span<const uint8_t> data, bool allowInline)
{
    std::vector<uint8_t> field(kLongValueHeaderSize, 0);
    uint32_t length = uint32_t(data.size());
    // With `allowInline` false, even a value of a few bytes goes to a long-value row. An empty
    // value with `allowInline` is a bare 12-byte header.
    if (allowInline && data.size() <= kMaxInlineLongValue) {
        putU32(field, 0, length | (uint32_t(kLongValueInlineFlag) << 24));
        field.resize(kLongValueHeaderSize + data.size());
        std::copy(data.begin(), data.end(), field.begin() + long(kLongValueHeaderSize));
        return field;
    }
    if (data.size() <= kMaxLongValueRow) {
        putU32(field, 0, length | (uint32_t(kLongValueSingleRowFlag) << 24));
        putU32(field, 4, writeRowOnNewPage(pages, std::vector<uint8_t>(data.begin(), data.end())));
        return field;
    }
    // A chain, written from its end so each row knows the pointer to the next.
    constexpr size_t kChunk = kMaxLongValueRow - 4;
    // Ceiling division: a value of 2·kChunk+1 bytes needs 3 rows, and the last holds 1 byte.
    size_t chunks = (data.size() + kChunk - 1) / kChunk;
    uint32_t next = 0;
    for (size_t i = chunks; i-- > 0;) {
        size_t start = i * kChunk;
        size_t size = std::min(kChunk, data.size() - start);
        std::vector<uint8_t> row(4, 0);
        // `next` is 0 for the last chunk, which ends the chain. For each earlier chunk it is the
        // pointer of the row just written.
        putU32(row, 0, next);
        row.insert(row.end(), data.begin() + start, data.begin() + start + size);
        next = writeRowOnNewPage(pages, std::move(row));
    }
    // No flag bits in the top byte marks a chain.
    putU32(field, 0, length);
    putU32(field, 4, next);
    return field;
}

void freeLongValue(PageTransaction& pages, std::span<const uint8_t> field)
{
    LongValueHeader header = readLongValueHeader(field);
    if (header.storage == LongValueStorage::Inline)
        return;
    if (header.storage == LongValueStorage::SingleRow) {
        deleteRow(pages, header.firstRowPointer);
        return;
    }
    std::set<uint32_t> visited;
    size_t remaining = header.length;
    // The walk stops once the stated length is covered or a zero pointer ends the chain.
    for (uint32_t pointer = header.firstRowPointer; remaining > 0 && pointer != 0;) {
        if (!visited.insert(pointer).second)
            throw Error(ErrorKind::Corrupt, "a long value chain loops");
        std::vector<uint8_t> row = deleteRow(pages, pointer);
        if (row.size() < 4)
            throw Error(ErrorKind::Corrupt, "a long value row is too short for its chain pointer");
        // `min` keeps `remaining` from wrapping below zero when the last row holds more than is
        // left.
        remaining -= std::min(remaining, row.size() - 4);
        // The next pointer is read from the deleted row's returned bytes.
        pointer = ByteReader(row, "long value row").u32(0);
    }
}

}  // namespace morvik::jet
