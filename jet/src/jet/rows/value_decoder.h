// Turns the stored bytes of one column into a Value.
#pragma once

#include <optional>
#include <span>

#include "jet/storage/page_channel.h"
#include "jet/rows/row_layout.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

// Decodes a column of a row; long values are fetched through channel.
Value decodeColumn(const RowLayout& row, const ColumnDefinition& column, PageChannel& channel);

// Decodes bytes of a fixed-size or short type (also used for property values).
Value decodeFixedValue(ColumnType type, std::span<const uint8_t> bytes, uint8_t scale);

// The id a complex column's field holds (a Long); other sizes stay raw bytes.
Value decodeComplexId(std::span<const uint8_t> bytes);
// A Date/Time Extended value in its stored form; nothing when the bytes are
// not in that form.
std::optional<DateTimeExt> decodeDateTimeExt(std::span<const uint8_t> bytes);

Decimal decodeDecimal(std::span<const uint8_t> bytes, uint8_t scale);

}  // namespace morvik::jet
