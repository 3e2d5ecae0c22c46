// Where the fields of a Jet 4 table definition lie, by name, for the code that reads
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

#include "jet/storage/file_format.h"

namespace morvik::jet::definition_layout {

// Jet 4's positions (file_format.h), the only layout definitions are read
// and written in yet.
inline constexpr const DefinitionLayout& kLayout = kJet4Format.definition;
constexpr size_t kNextPageOffset = kLayout.nextPageOffset;
constexpr size_t kDefinitionLengthOffset = kLayout.definitionLengthOffset;
constexpr size_t kContinuationHeader = kLayout.continuationHeader;
constexpr size_t kRowCountOffset = kLayout.rowCountOffset;
constexpr size_t kAutoNumberOffset = *kLayout.autoNumberOffset;
constexpr size_t kTableTypeOffset = kLayout.tableTypeOffset;
constexpr size_t kMaxColumnsOffset = kLayout.maxColumnsOffset;
constexpr size_t kVariableColumnsOffset = kLayout.variableColumnsOffset;
constexpr size_t kColumnCountOffset = kLayout.columnCountOffset;
constexpr size_t kLogicalIndexCountOffset = kLayout.logicalIndexCountOffset;
constexpr size_t kRealIndexCountOffset = kLayout.realIndexCountOffset;
constexpr size_t kOwnedPagesOffset = kLayout.ownedPagesOffset;
constexpr size_t kFreeSpacePagesOffset = kLayout.freeSpacePagesOffset;

// Access writes these before every column and logical index, and before
// every real index's 52 bytes.
constexpr uint32_t kTableNumberMagic = 0x0659;
constexpr uint32_t kRealIndexMagic = 0x0783;

constexpr size_t kRealIndexBlockOffset = kLayout.realIndexBlockOffset;  // the end of the fixed part
constexpr size_t kRealIndexEntrySize = kLayout.realIndexEntrySize;
constexpr size_t kUniqueKeyCountOffset = 4;  // in a real index's 12 bytes

constexpr size_t kColumnEntrySize = kLayout.columnEntrySize;

constexpr size_t kRealIndexColumnsEntrySize = kLayout.realIndexColumnsEntrySize;
constexpr size_t kIndexColumnSlots = kJet4Format.limits.maxIndexColumns;
constexpr uint16_t kNoColumn = 0xffff;
constexpr size_t kRealIndexPageMapOffset = 34;  // in a real index's 52 bytes
constexpr size_t kRealIndexRootOffset = 38;

constexpr size_t kLogicalIndexEntrySize = kLayout.logicalIndexEntrySize;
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
