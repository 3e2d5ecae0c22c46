// jettool schema FILE TABLE: one JSON object per column in ordinal order,
// with the definition's facts and those the record access layer reports.
#include "commands.h"
#include "open_options.h"
#include "jet/rows/column_facts.h"
#include "jet/database.h"
#include "jet/error.h"
#include "json_writer.h"

namespace morvik::jettool {

int runSchema(const Arguments& arguments, std::ostream& out)
{
    auto db = jet::Database::open(arguments[0], openOptions());
    // Looking the table up in the catalog gives a NotFound that names the missing table, and the
    // found object also keys the property lookup below.
    const jet::CatalogObject* object = db->catalog().findTable(arguments[1]);
    if (!object)
        throw jet::Error(jet::ErrorKind::NotFound, "no table named " + arguments[1]);
    jet::Table table = db->table(*object);
    jet::ObjectProperties properties = db->properties(*object);
    // Ordinals count from 1 in the order table.columns() returns the columns.
    uint32_t ordinal = 1;
    for (const auto& column : table.columns()) {
        // readColumnProperties turns the column's property map into the typed fields printed
        // below, and columnFacts combines those with the column definition.
        jet::ColumnProperties columnProperties = jet::readColumnProperties(properties.column(column.name));
        jet::ColumnFacts facts = jet::columnFacts(column, columnProperties);
        JsonObject json;
        // Fields come in two groups: the definition's own facts first, then those the record
        // access layer reports through facts; "nullable" and "is_nullable" both print
        // facts.isNullable.
        json.text("name", column.name)
            .number("ordinal", ordinal++)
            .text("type", jet::columnTypeName(column.typeCode))
            .number("type_code", column.typeCode)
            .number("length", column.length)
            .number("precision", column.type == jet::ColumnType::Numeric ? std::optional<uint32_t>(column.precision)
                                                                         : std::nullopt)
            .number("scale", jet::numericScale(column))
            .boolean("fixed", column.isFixedLength())
            .boolean("nullable", facts.isNullable)
            .boolean("autonumber", column.isAutoNumber())
            .boolean("compressed_unicode", column.isCompressedUnicode())
            .boolean("calculated", column.isCalculated())
            .optionalText("expression", columnProperties.expression)
            .number("ado_type", facts.adoType)
            .number("data_type", facts.dataType)
            .number("column_flags", facts.columnFlags)
            .number("numeric_precision", facts.numericPrecision)
            .number("character_maximum_length", facts.characterMaximumLength)
            .boolean("is_nullable", facts.isNullable)
            .optionalText("column_default", facts.columnDefault)
            .optionalText("description", facts.description)
            .optionalText("caption", columnProperties.caption)
            .optionalText("format", columnProperties.format)
            .boolean("required", columnProperties.required)
            .boolean("allow_zero_length", columnProperties.allowZeroLength)
            .number("decimal_places", columnProperties.decimalPlaces
                                          ? std::optional<uint32_t>(uint32_t(*columnProperties.decimalPlaces))
                                          : std::nullopt);
        // One line per column; the object is finished by str().
        out << json.str() << '\n';
    }
    return 0;
}

}  // namespace morvik::jettool
