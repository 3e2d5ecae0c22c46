// How engine values cross into SQLite and back. SQLite sees integers for
// Yes/No (1/0) and whole numbers, reals for Single, Double and dates (the Jet
// day count), text for Text, Memo and GUIDs, blobs for binary values.
// Currency and Decimal values are reals when a double holds every digit
// (up to 15 significant digits) and their exact text otherwise, so a value
// that comes back as a bare column of a table keeps all its digits.
#pragma once

#include <optional>
#include <sqlite3.h>

#include "jet/rows/column_type.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet::sql {

void setSqliteResult(sqlite3_context* context, const Value& value);

// A value SQLite computed, in the alternative a column of `type` stores;
// empty when it does not convert without loss (the caller then types it by
// its SQLite storage class).
std::optional<Value> valueForColumnType(sqlite3_value* value, const ColumnDefinition& column);

// A value SQLite computed, typed by its storage class: integers as int32_t
// (or double past its range), reals as double, text, blobs.
Value valueFromSqlite(sqlite3_value* value);

// A value given to a column by INSERT or UPDATE: converted towards what the
// column stores where the SQLite form says what it means (a real into a date
// column is a Jet day count, exact text into Currency or Decimal); the
// engine's own checks decide the rest.
Value valueForWrite(sqlite3_value* value, const ColumnDefinition& column);

}  // namespace morvik::jet::sql
