/*
 * Builds, on each call, the field lists of the TABLES and COLUMNS schema rowsets as name and ADO
 * type pairs. A provider hands a list to a MemoryRowSource and then adds each row's values in the
 * same order.
 */
#include "schema_rowsets.h"

#include "ado_types.h"

namespace morvik {

std::vector<FieldInfo> tablesRowsetFields()
{
    return {{"TABLE_CATALOG", adVarWChar},
            {"TABLE_SCHEMA", adVarWChar},
            {"TABLE_NAME", adVarWChar},
            {"TABLE_TYPE", adVarWChar},
            {"DESCRIPTION", adVarWChar}};
}

std::vector<FieldInfo> columnsRowsetFields()
{
    // There are fifteen fields. Rows must give ORDINAL_POSITION and COLUMN_FLAGS as 32-bit
    // integers, and DATA_TYPE, NUMERIC_PRECISION and NUMERIC_SCALE as 16-bit ones.
    return {
        {"TABLE_CATALOG", adVarWChar},
        {"TABLE_SCHEMA", adVarWChar},
        {"TABLE_NAME", adVarWChar},
        {"COLUMN_NAME", adVarWChar},
        {"ORDINAL_POSITION", adInteger},
        {"COLUMN_HASDEFAULT", adBoolean},
        {"COLUMN_DEFAULT", adVarWChar},
        {"COLUMN_FLAGS", adInteger},
        {"IS_NULLABLE", adBoolean},
        {"DATA_TYPE", adSmallInt},
        {"CHARACTER_MAXIMUM_LENGTH", adInteger},
        {"CHARACTER_OCTET_LENGTH", adInteger},
        {"NUMERIC_PRECISION", adSmallInt},
        {"NUMERIC_SCALE", adSmallInt},
        {"DESCRIPTION", adVarWChar},
    };
}

}  // namespace morvik
