/*
 * Finds, for one catalog table, the Long columns that hold catalog ids by matching the table name
 * and then each column name, both ignoring case, against a fixed list of table and column rules.
 */
#include "jet/compaction/catalog_id_columns.h"

namespace morvik::jet {

namespace {

struct IdColumn {
    std::string_view table;
    std::string_view column;
};

constexpr IdColumn kIdColumns[] = {
    {"MSysObjects", "Id"},
    {"MSysObjects", "ParentId"},
    {"MSysACEs", "ObjectId"},
    {"MSysQueries", "ObjectId"},
    {"MSysNavPaneObjectIDs", "Id"},
    {"MSysNavPaneGroupToObjects", "ObjectID"},
    {"MSysComplexColumns", "ConceptualTableID"},
    {"MSysComplexColumns", "FlatTableID"},
    {"MSysComplexColumns", "ComplexTypeObjectID"},
};

}  // namespace

// A table that no rule names gets an empty result; a column whose name matches but whose type is
// not Long is skipped, and positions come out in rule order.
std::vector<size_t> catalogIdColumns(std::string_view tableName, const TableDefinition& table)
{
    std::vector<size_t> positions;
    for (const IdColumn& rule : kIdColumns) {
        if (!equalsIgnoreCase(rule.table, tableName))
            continue;
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (equalsIgnoreCase(table.columns[i].name, rule.column) && table.columns[i].type == ColumnType::Long)
                positions.push_back(i);
    }
    return positions;
}

}  // namespace morvik::jet
