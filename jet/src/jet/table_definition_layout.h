// Where the fields of a Jet 4 table definition lie, for the code that reads
// a definition and the code that changes one in place (row counters, index
// counters, page pointers when a table is copied). Offsets count in the
// definition as its pages join up: the first page whole, each continuation
// page without its 8-byte header.
//
// The fixed part: page type, 0x01, "VC", the next definition page (u32), the
// definition's length (u32), 4 unknown bytes, the row count (u32), the last
// autonumber handed out (u32), … the table type (u8), the highest column
// number (u16), the number of variable columns (u16), of columns (u16), of
// logical indexes (u32), of real indexes (u32), the rows of the owned-pages
// and the free-space maps (u32 pointers). Then one 12-byte block per real
// index (4 unknown bytes, the distinct keys ever added (u32), 4 more), the
// 25-byte column entries, the column names, 52 bytes per real index (ten
// column slots, its page map, its root page, flags), 28 bytes per logical
// index, the index names and, last, the long-value page maps of columns
// that have their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvik::jet::definition_layout {

constexpr size_t kNextPageOffset = 4;
constexpr size_t kDefinitionLengthOffset = 8;
constexpr size_t kContinuationHeader = 8;
constexpr size_t kRowCountOffset = 16;
constexpr size_t kAutoNumberOffset = 20;
constexpr size_t kTableTypeOffset = 40;
constexpr size_t kMaxColumnsOffset = 41;
constexpr size_t kVariableColumnsOffset = 43;
constexpr size_t kColumnCountOffset = 45;
constexpr size_t kLogicalIndexCountOffset = 47;
constexpr size_t kRealIndexCountOffset = 51;
constexpr size_t kOwnedPagesOffset = 55;
constexpr size_t kFreeSpacePagesOffset = 59;

// Access writes these before every column and logical index, and before
// every real index's 52 bytes.
constexpr uint32_t kTableNumberMagic = 0x0659;
constexpr uint32_t kRealIndexMagic = 0x0783;

constexpr size_t kRealIndexBlockOffset = 63;  // the end of the fixed part
constexpr size_t kRealIndexEntrySize = 12;
constexpr size_t kUniqueKeyCountOffset = 4;  // in a real index's 12 bytes

constexpr size_t kColumnEntrySize = 25;

constexpr size_t kRealIndexColumnsEntrySize = 52;
constexpr size_t kIndexColumnSlots = 10;
constexpr uint16_t kNoColumn = 0xffff;
constexpr size_t kRealIndexPageMapOffset = 34;  // in a real index's 52 bytes
constexpr size_t kRealIndexRootOffset = 38;

constexpr size_t kLogicalIndexEntrySize = 28;
constexpr size_t kLogicalNumberOffset = 4;  // in a logical index's 28 bytes
constexpr size_t kLogicalRealIndexOffset = 8;
constexpr size_t kOtherIndexOffset = 13;
constexpr size_t kOtherTableOffset = 17;
constexpr uint8_t kNoRelationshipCascade = 0x04;  // both cascade bytes of an index outside relationships
// A relationship's index: which side this table is, then whether updates
// and deletes cascade (a delete may also set the referring columns to null).
constexpr uint8_t kReferencedSide = 1;
constexpr uint8_t kReferencingSide = 2;
constexpr uint8_t kCascade = 1;
constexpr uint8_t kCascadeToNull = 2;

// Per column with long-value page maps of its own: its number, then the rows
// of its owned and its free-space map; 0xffff ends the list.
constexpr size_t kLongValueMapsEntrySize = 10;
constexpr uint16_t kEndOfLongValueMaps = 0xffff;

}  // namespace morvik::jet::definition_layout
