// Calculated columns (Access 2010 on) keep the result of their expression in
// the row, so that a reader without the expression evaluator can show it.
// The result sits inside a wrapper: 16 bytes the engine does not use, the
// length of the result (32-bit), the result's bytes and 3 more bytes. The
// column's type is the result's type; a Decimal result carries its own scale,
// and a long text result (a Text column of length 0) is stored as a long
// value whose bytes are the wrapper.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

inline constexpr size_t kCalculatedLengthOffset = 16;
inline constexpr size_t kCalculatedDataOffset = 20;
inline constexpr size_t kCalculatedWrapperSize = 23;  // what the wrapper adds to the result's bytes

// The result's bytes inside a stored wrapper (clipped to what is there).
std::span<const uint8_t> unwrapCalculated(std::span<const uint8_t> wrapped);
std::vector<uint8_t> wrapCalculated(std::span<const uint8_t> result);

// The type of the result a calculated column stores.
ColumnType resultType(const ColumnDefinition& column);

// The value of a calculated column from its stored wrapper (for a long text
// result, the long value's bytes).
Value decodeCalculatedValue(const ColumnDefinition& column, std::span<const uint8_t> wrapped);

// The wrapper Access stores for a result of the column's type (coerced
// first). Long text results are the long value's bytes.
std::vector<uint8_t> encodeCalculatedValue(const ColumnDefinition& column, const Value& value);

}  // namespace morvik::jet
