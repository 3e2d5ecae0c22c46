// What the record access layer reports about a column: the ADO field type,
// and the OLE DB COLUMNS schema facts (data type, column flags, precision,
// length, nullability, default and description), derived from the column's
// definition and its properties.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jet/rows/column_type.h"
#include "jet/catalog/properties.h"
#include "jet/catalog/table_definition.h"

namespace morvik::jet {

// DBCOLUMNFLAGS bits.
inline constexpr uint32_t kDbColumnFlagMayDefer = 0x2;
inline constexpr uint32_t kDbColumnFlagWriteUnknown = 0x8;
inline constexpr uint32_t kDbColumnFlagIsFixedLength = 0x10;
inline constexpr uint32_t kDbColumnFlagIsNullable = 0x20;
inline constexpr uint32_t kDbColumnFlagMayBeNull = 0x40;
inline constexpr uint32_t kDbColumnFlagIsLong = 0x80;

// Recordset Field.Type (adVarWChar 202, adLongVarWChar 203, ...).
int adoFieldType(ColumnType type);
// COLUMNS.DATA_TYPE (DBTYPE_WSTR 130, DBTYPE_BYTES 128, ...).
int oleDbDataType(ColumnType type);
std::optional<uint32_t> numericPrecision(const ColumnDefinition& column);
std::optional<uint32_t> numericScale(const ColumnDefinition& column);
std::optional<uint32_t> characterMaximumLength(const ColumnDefinition& column);

// The design properties of a column, read from its property map.
struct ColumnProperties {
    std::optional<std::string> defaultValue;
    std::optional<std::string> description;
    std::optional<std::string> caption;
    std::optional<std::string> format;
    bool required = false;
    bool allowZeroLength = false;
    std::optional<int> decimalPlaces;  // 255 means "Auto"
    // A calculated column's expression, in Access's expression syntax.
    std::optional<std::string> expression;
};

ColumnProperties readColumnProperties(const PropertyMap& map);

// A column accepts nulls unless it is required, an autonumber or Yes/No.
bool isNullable(const ColumnDefinition& column, const ColumnProperties& properties);
uint32_t oleDbColumnFlags(const ColumnDefinition& column, bool nullable);

struct ColumnFacts {
    int adoType = 0;
    int dataType = 0;
    uint32_t columnFlags = 0;
    std::optional<uint32_t> numericPrecision;
    std::optional<uint32_t> numericScale;
    std::optional<uint32_t> characterMaximumLength;
    bool isNullable = true;
    std::optional<std::string> columnDefault;
    std::optional<std::string> description;
};

ColumnFacts columnFacts(const ColumnDefinition& column, const ColumnProperties& properties);

}  // namespace morvik::jet
