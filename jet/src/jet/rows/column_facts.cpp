/*
 * Translates a column's definition and design properties into what a record access layer reports:
 * ADO field type, OLE DB data type, column flags, precision, scale, character length, nullability,
 * default and description. columnFacts is the entry point. It first gives a calculated column its
 * result type, then runs each helper on that adjusted copy, so every helper sees the result type
 * rather than the stored one. The properties must come from readColumnProperties first, since they
 * decide nullability, the default and the description.
 */
#include "jet/rows/column_facts.h"

#include "jet/rows/calculated_value.h"

namespace morvik::jet {

namespace {

// A null property becomes an absent optional rather than empty text, so a missing property and one
// set to "" stay distinct.
std::optional<std::string> optionalText(const Value& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toText();
}

// A boolean value is used as it is. Any other non-null value counts as set unless its text is "0"
// or empty, so a stored "-1" counts as set.
bool flagValue(const Value& value)
{
    if (value.is<bool>())
        return value.as<bool>();
    return !value.isNull() && value.toText() != "0" && !value.toText().empty();
}

}  // namespace

// Types outside the switch fall back to 204, the binary field type.
int adoFieldType(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean: return 11;
    case ColumnType::Byte: return 17;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: return 3;
    case ColumnType::Currency: return 6;
    case ColumnType::Single: return 4;
    case ColumnType::Double: return 5;
    case ColumnType::DateTime: return 7;
    case ColumnType::Binary: return 204;
    case ColumnType::Text: return 202;
    case ColumnType::Ole: return 205;
    case ColumnType::Memo: return 203;
    case ColumnType::Guid: return 72;
    case ColumnType::Numeric: return 131;
    case ColumnType::BigInt: return 20;  // adBigInt
    // Clients before Access 2019 receive Date/Time Extended as its text.
    case ColumnType::DateTimeExt: return 202;
    }
    return 204;
}

// Text-like types report 130 and binary types 128. Every other type reuses its ADO field number
// unchanged.
int oleDbDataType(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::DateTimeExt: return 130;
    case ColumnType::Binary:
    case ColumnType::Ole: return 128;
    default: return adoFieldType(type);
    }
}

// Each numeric type reports how many decimal digits its range needs, e.g. 3 for a Byte, which
// holds up to 255. Text, binary and date types get nothing.
std::optional<uint32_t> numericPrecision(const ColumnDefinition& column)
{
    switch (column.type) {
    case ColumnType::Byte: return 3;
    case ColumnType::Integer: return 5;
    case ColumnType::Long: return 10;
    case ColumnType::Single: return 7;
    case ColumnType::Double: return 15;
    case ColumnType::Currency: return 19;
    case ColumnType::BigInt: return 19;
    // A calculated Decimal keeps no precision: each result has its own scale.
    case ColumnType::Numeric: return column.isCalculated() ? 28 : column.precision;
    default: return std::nullopt;
    }
}

// Only Decimal has a scale. A calculated Decimal reports its column's scale field as stored.
std::optional<uint32_t> numericScale(const ColumnDefinition& column)
{
    if (column.type == ColumnType::Numeric)
        return column.scale;
    return std::nullopt;
}

std::optional<uint32_t> characterMaximumLength(const ColumnDefinition& column)
{
    switch (column.type) {
    case ColumnType::Text:
        if (column.isCalculated())  // the stored length counts the wrapper too
            return column.length == 0 ? 0 : (column.length - kCalculatedWrapperSize) / 2u;
        return column.maxLength();
    case ColumnType::Binary: return column.maxLength();
    case ColumnType::DateTimeExt: return 27;  // YYYY-MM-DD HH:MM:SS.fffffff
    case ColumnType::Memo:
    case ColumnType::Ole: return 0;  // no declared limit
    default: return std::nullopt;
    }
}

ColumnProperties readColumnProperties(const PropertyMap& map)
{
    ColumnProperties properties;
    properties.defaultValue = optionalText(map.value("DefaultValue"));
    properties.description = optionalText(map.value("Description"));
    properties.caption = optionalText(map.value("Caption"));
    properties.format = optionalText(map.value("Format"));
    properties.required = flagValue(map.value("Required"));
    properties.allowZeroLength = flagValue(map.value("AllowZeroLength"));
    properties.expression = optionalText(map.value("Expression"));
    // DecimalPlaces may be stored as a byte or a 16-bit integer. Any other form, or its absence,
    // leaves it unset.
    Value places = map.value("DecimalPlaces");
    if (places.is<uint8_t>())
        properties.decimalPlaces = places.as<uint8_t>();
    else if (places.is<int16_t>())
        properties.decimalPlaces = places.as<int16_t>();
    return properties;
}

bool isNullable(const ColumnDefinition& column, const ColumnProperties& properties)
{
    // A Yes/No value is its bit in the null mask, so that bit cannot also mean null.
    return !properties.required && !column.isAutoNumber() && column.type != ColumnType::Boolean;
}

uint32_t oleDbColumnFlags(const ColumnDefinition& column, bool nullable)
{
    // MayDefer and MayBeNull go on every column. WriteUnknown goes only on columns a client can
    // write.
    uint32_t flags = kDbColumnFlagMayDefer | kDbColumnFlagMayBeNull;
    if (!column.isCalculated())  // the engine gives a calculated column its value
        flags |= kDbColumnFlagWriteUnknown;
    // Boolean has no fixed size of its own yet is reported fixed-length. A calculated column never
    // is, because its stored value is a wrapper around a result of varying length.
    if ((fixedSizeOf(column.type) != 0 || column.type == ColumnType::Boolean) && !column.isCalculated())
        flags |= kDbColumnFlagIsFixedLength;
    if (nullable)
        flags |= kDbColumnFlagIsNullable;
    if (isLongValueType(column.type))
        flags |= kDbColumnFlagIsLong;
    return flags;
}

ColumnFacts columnFacts(const ColumnDefinition& definition, const ColumnProperties& properties)
{
    // A calculated column shows the type of its result.
    ColumnDefinition column = definition;
    // The copy keeps everything else, including the calculated mark, so the flag and length rules
    // for calculated columns still apply. For example, a calculated column with a Double result
    // reports ADO type 5 and precision 15.
    column.type = definition.isCalculated() ? resultType(definition) : definition.type;
    ColumnFacts facts;
    facts.adoType = adoFieldType(column.type);
    facts.dataType = oleDbDataType(column.type);
    facts.isNullable = isNullable(column, properties);
    facts.columnFlags = oleDbColumnFlags(column, facts.isNullable);
    facts.numericPrecision = numericPrecision(column);
    facts.numericScale = numericScale(column);
    facts.characterMaximumLength = characterMaximumLength(column);
    facts.columnDefault = properties.defaultValue;
    facts.description = properties.description;
    return facts;
}

}  // namespace morvik::jet
