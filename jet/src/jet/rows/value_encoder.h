// The checks a value passes before it is written, and its stored bytes:
// the inverse of value_decoder. A value the column cannot take (text into a
// number, a number out of the column's range, text longer than the column,
// a Decimal with more digits than its precision) is refused with an Error
// that names the column; nothing is written then.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

// Brings a value to the exact Value alternative that the column stores
// (int16_t for Integer, Currency for Currency, std::string for Text and
// Memo, ...), converting between numeric alternatives where no digit is
// lost (integers are rounded half to even from floating point, as Access
// does). Null stays null; Yes/No accepts bool and numbers (non-zero is
// true). Throws Error (Unsupported) naming the column otherwise.
Value coerceValue(const ColumnDefinition& column, const Value& value);

// The stored bytes of a non-null value of a fixed-size, Text or Binary
// column (coerced first). Not for Yes/No, Memo or OLE Object.
std::vector<uint8_t> encodeFieldValue(const ColumnDefinition& column, const Value& value);

// The bytes of a Memo or OLE Object value before it is stored as a long value.
std::vector<uint8_t> longValueBytes(const ColumnDefinition& column, const Value& value);

}  // namespace morvik::jet
