/*
 * Packs long values into shared long-value pages. write() builds the 12-byte field for one value
 * and hands its row or rows to place(). place() appends each row to the page being filled and
 * opens a new page from the output when the row does not fit. finish() writes the open page, so it
 * must follow the last write() or that page is never written.
 */
#include "jet/compaction/long_value_packer.h"

#include "jet/long_values/long_value.h"
#include "jet/long_values/long_value_writer.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

namespace {

constexpr size_t kChainPointerBytes = 4;

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

}  // namespace

uint32_t LongValuePacker::place(std::vector<uint8_t> row)
{
    if (page_ && !page_->fits(row.size()))
        finish();
    if (!page_) {
        // The number is taken when the page opens, and the output hands numbers out in ascending
        // order, so pages_ stays ascending.
        page_.emplace(out_->pageSize(), kLongValuePageOwner);
        pageNumber_ = out_->allocate();
        pages_.push_back(pageNumber_);
    }
    size_t slot = page_->addRow(std::move(row), 0);
    return pointerFromRowId(RowId{pageNumber_, uint16_t(slot)});
}

void LongValuePacker::finish()
{
    // A page with at least this much room is offered to later values.
    constexpr size_t kRoomWorthListing = 512;
    if (!page_)
        return;
    if (page_->freeSpace() >= kRoomWorthListing)
        pagesWithRoom_.push_back(pageNumber_);
    out_->write(pageNumber_, page_->bytes());
    page_.reset();
}

std::vector<uint8_t> LongValuePacker::write(std::span<const uint8_t> sourceField, std::span<const uint8_t> data)
{
    // Bytes of the source field past the two values written below are kept as they were.
    std::vector<uint8_t> field(sourceField.begin(), sourceField.begin() + kLongValueHeaderSize);
    const uint32_t length = uint32_t(data.size());
    if (data.size() <= kMaxLongValueRow) {
        // The single-row flag sits in the top byte, above the length.
        putU32(field, 0, length | (uint32_t(kLongValueSingleRowFlag) << 24));
        putU32(field, 4, place(std::vector<uint8_t>(data.begin(), data.end())));
        return field;
    }
    // A chain, written from its end so that each row knows the next.
    constexpr size_t kChunk = kMaxLongValueRow - kChainPointerBytes;
    // This is a ceiling division: data of 2 * kChunk + 1 bytes gives 3 rows, and the last row
    // holds 1 byte.
    size_t chunks = (data.size() + kChunk - 1) / kChunk;
    uint32_t next = 0;
    // The last chunk is placed first with next = 0, which ends the chain; each earlier row then
    // stores the pointer of the row after it.
    for (size_t i = chunks; i-- > 0;) {
        size_t start = i * kChunk;
        size_t size = std::min(kChunk, data.size() - start);
        std::vector<uint8_t> row(kChainPointerBytes, 0);
        putU32(row, 0, next);
        row.insert(row.end(), data.begin() + long(start), data.begin() + long(start + size));
        next = place(std::move(row));
    }
    // A chain's field carries the plain length, with no flag, and the pointer to its first row.
    putU32(field, 0, length);
    putU32(field, 4, next);
    return field;
}

}  // namespace morvik::jet
