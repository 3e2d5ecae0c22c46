// Memo and OLE Object values ("long values"). A row stores a 12-byte header:
// the length with two flag bits, a row pointer and, for short values, the
// bytes themselves. Longer values live in rows of LVAL pages: one row, or a
// chain of rows each starting with the pointer to the next.
#pragma once

#include <cstdint>
#include <span>

#include "jet/storage/page_channel.h"
#include "jet/rows/value.h"

namespace morvik::jet {

inline constexpr size_t kLongValueHeaderSize = 12;
// The top byte of the header's length word says where the bytes are.
inline constexpr uint8_t kLongValueInlineFlag = 0x80;
inline constexpr uint8_t kLongValueSingleRowFlag = 0x40;
// The owner field of the data pages that hold long values: "LVAL".
inline constexpr uint32_t kLongValuePageOwner = 'L' | ('V' << 8) | ('A' << 16) | (uint32_t('L') << 24);

enum class LongValueStorage { Inline, SingleRow, RowChain };

struct LongValueHeader {
    uint32_t length = 0;
    LongValueStorage storage = LongValueStorage::Inline;
    uint32_t firstRowPointer = 0;
};

LongValueHeader readLongValueHeader(std::span<const uint8_t> field);

// Reads the whole value. Refuses lengths the file cannot hold, rows that are
// not long-value rows, and chains that loop or end early.
Bytes readLongValue(PageChannel& channel, std::span<const uint8_t> field);

}  // namespace morvik::jet
