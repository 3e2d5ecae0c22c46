// The key of a row in a physical index, byte for byte as Jet 4 stores it in an
// index entry before the row pointer. Entries are ordered by comparing these
// bytes as unsigned strings, so each column's encoding is built to sort the
// way Access sorts values of its type.
//
// For each index column, in index order: a flag byte, then the encoded value.
//   flag: 0x7f a value follows (ascending), 0x80 (descending);
//         0x00 null (ascending), 0xff (descending); nothing follows a null.
//   Yes/No    never null: 0x00 for Yes, 0xff for No (ascending; inverted
//             when descending), so Yes (-1) sorts first.
//   Byte      the byte.
//   Integer, Long, Currency
//             big-endian two's complement with the sign bit flipped.
//   Single, Double, Date/Time
//             big-endian IEEE bits: positive numbers with the sign bit
//             flipped, negative numbers with every bit flipped.
//   Decimal   0xff then the 16-byte big-endian magnitude when not negative;
//             0x00 then the magnitude inverted when negative. Jet 4 inverts a
//             descending column's bytes before it sets that first byte, so a
//             descending Decimal index does not sort by value; Access 2007
//             and later invert the whole (FileFormat::decimalKeys).
//   Text, Memo
//             the codes of the column's form of the General sort order
//             (text_index_key.h), the first 255 characters only.
//   GUID      its 16 bytes in text order (the first three groups
//             big-endian), as binary below.
//   Binary    8-byte groups, each followed by a byte: 9 when more data
//             follows, else the number of bytes used in the last group (the
//             rest of that group is zeros).
//   Complex   (attachments, multi-value fields, version history) the
//             column's 32-bit id in the row, as a Long.
// A descending column has every byte of its value inverted (Binary and GUID
// keep the 9 of inner groups as they are).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/storage/file_format.h"
#include "jet/storage/header.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

// The locale id of the "General" sort order (file_format.h).
inline constexpr uint16_t kGeneralSortOrder = kGeneralLegacySortOrder.locale;

// Whether text keys in this sort order (a column's sortOrder and
// sortOrderVersion) can be built: General, in its legacy form or in that of
// Access 2010 and later. Keys of
// other sort orders (Chinese pinyin or stroke count, other languages) follow
// collation tables this engine does not have; an index over such a column
// must not be maintained by this engine.
bool canEncodeTextSortOrder(uint16_t sortOrder, uint8_t sortOrderVersion);
// The same for the database's own sort order (the one new text columns
// take).
bool canEncodeTextSortOrder(const DatabaseHeader& header);

// Empty when encodeIndexKey can build the keys of this index; otherwise why
// not, naming the column ("the index on column \"Name\" uses sort order 0x804,
// whose keys this program cannot build"). A writer that gets a reason must
// refuse changes to the table and may still read it.
std::string indexKeyUnsupportedReason(const TableDefinition& table, const RealIndex& index);
// The same over all of the table's indexes: the first reason found, or empty.
std::string indexKeysUnsupportedReason(const TableDefinition& table);

// The key of one row for one physical index. `row` holds the row's values
// by position in table.columns (as readRowValues gives them; for user tables
// that is ColumnDefinition::index, which system tables leave 0); values are brought to
// their column's type first (coerceValue), so a value that the column could
// not store is refused here as well. Throws Error (Unsupported) when
// indexKeyUnsupportedReason is not empty or for text outside the Basic
// Multilingual Plane (its key is not known), Error (Corrupt) when the index
// names a column the table does not have or `row` is too short.
std::vector<uint8_t> encodeIndexKey(const TableDefinition& table, const RealIndex& index,
                                    const std::vector<Value>& row);

// One column's part of a key (flag byte and value) in a file of `format`:
// the building block of encodeIndexKey, for callers that search an index by a
// single value.
void appendIndexKeyColumn(std::vector<uint8_t>& key, const ColumnDefinition& column, bool ascending,
                          const Value& value, const FileFormat& format);

}  // namespace morvik::jet
