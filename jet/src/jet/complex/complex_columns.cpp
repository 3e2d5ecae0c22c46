/*
 * Finds a table's complex columns by matching each complex field with its row in
 * MSysComplexColumns. It opens the flat and template tables that row names and classifies the
 * column by the template's column types. It then splits the flat table's columns into template
 * columns, matched by name with case ignored, and the owner column. Last, it picks the flat
 * positions that readers use for attachment names and data, or for version texts and times. The
 * listing is read once per call, and a missing listing row, catalog entry or owner column throws
 * Corrupt.
 */
#include "jet/complex/complex_columns.h"

#include <algorithm>

#include "jet/error.h"

namespace morvik::jet {

namespace {

constexpr const char* kComplexColumnsTable = "MSysComplexColumns";

// One MSysComplexColumns row, reduced to the name and ids used here; an id that is not a Long
// reads as 0.
struct ComplexColumnRow {
    std::string columnName;
    int32_t complexId = 0;
    int32_t flatTableId = 0;
    int32_t templateId = 0;
};

int32_t longOr(const Value& value, int32_t fallback)
{
    // Any value that is not a Long, null included, gives the fallback.
    return value.is<int32_t>() ? value.as<int32_t>() : fallback;
}

std::vector<ComplexColumnRow> complexColumnRows(Database& database, PageNumber tablePage)
{
    std::vector<ComplexColumnRow> rows;
    // Without the listing table there are no rows, so findComplexColumns throws Corrupt at the
    // first complex column it meets.
    if (!database.catalog().findTable(kComplexColumnsTable))
        return rows;
    Table listing = database.table(kComplexColumnsTable);
    for (RowId id : listing.rowIds()) {
        Row row = listing.row(id);
        // Keeps only the rows of this table; -1 is the fallback for a missing ConceptualTableID.
        if (PageNumber(longOr(row.value("ConceptualTableID"), -1)) != tablePage)
            continue;
        Value name = row.value("ColumnName");
        if (!name.is<std::string>())
            continue;
        rows.push_back({name.as<std::string>(), longOr(row.value("ComplexID"), 0),
                        longOr(row.value("FlatTableID"), 0), longOr(row.value("ComplexTypeObjectID"), 0)});
    }
    return rows;
}

const CatalogObject* tableAt(const Catalog& catalog, int32_t id)
{
    // Linear scan for a local table with this catalog id; an id that names any other kind of
    // object is treated as absent.
    for (const CatalogObject& object : catalog.objects())
        if (object.isLocalTable() && object.id == id)
            return &object;
    return nullptr;
}

bool isSimpleValueType(const ColumnDefinition& column)
{
    // A column whose stored type code disagrees with its type counts as no type here; countOf and
    // firstOfType keep the same rule.
    if (column.typeCode != uint8_t(column.type))
        return false;
    switch (column.type) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Guid:
    case ColumnType::Numeric:
    case ColumnType::Text:
        return true;
    default:
        return false;
    }
}

size_t countOf(const std::vector<ColumnDefinition>& columns, ColumnType type)
{
    return size_t(std::count_if(columns.begin(), columns.end(), [&](const ColumnDefinition& column) {
        return column.type == type && column.typeCode == uint8_t(type);
    }));
}

// The kind follows the template's shape, as Access's own templates have it.
ComplexKind kindOf(const std::vector<ColumnDefinition>& templateColumns)
{
    // Example: a template with a single Text column is MultiValue, and one with a single Memo
    // column is Unknown. The Attachment test runs before VersionHistory because an attachment
    // template also has a Memo and a DateTime.
    if (templateColumns.size() == 1 && isSimpleValueType(templateColumns.front()))
        return ComplexKind::MultiValue;
    const size_t memos = countOf(templateColumns, ColumnType::Memo);
    const size_t dates = countOf(templateColumns, ColumnType::DateTime);
    if (memos >= 1 && countOf(templateColumns, ColumnType::Text) >= 2 && countOf(templateColumns, ColumnType::Ole) >= 1 &&
        dates >= 1 && countOf(templateColumns, ColumnType::Long) >= 1)
        return ComplexKind::Attachment;
    if (memos >= 1 && dates >= 1)
        return ComplexKind::VersionHistory;
    return ComplexKind::Unknown;
}

std::optional<size_t> firstOfType(const TableDefinition& flat, const std::vector<size_t>& among, ColumnType type)
{
    // The first of `among` with exactly this type, in the flat table's column order.
    for (size_t position : among)
        if (flat.columns[position].type == type && flat.columns[position].typeCode == uint8_t(type))
            return position;
    return std::nullopt;
}

void describeValues(ComplexColumn& column, const TableDefinition& flat)
{
    switch (column.kind) {
    case ComplexKind::Attachment:
        // A column named FileName is used, the last one if there are several; otherwise the first
        // Text column is used.
        for (size_t position : column.templateColumns)
            if (equalsIgnoreCase(flat.columns[position].name, "FileName"))
                column.fileName = position;
        if (!column.fileName)
            column.fileName = firstOfType(flat, column.templateColumns, ColumnType::Text);
        // The file data is the first OLE column among the template's.
        column.fileData = firstOfType(flat, column.templateColumns, ColumnType::Ole);
        break;
    case ComplexKind::VersionHistory:
        column.text = firstOfType(flat, column.templateColumns, ColumnType::Memo);
        column.modified = firstOfType(flat, column.templateColumns, ColumnType::DateTime);
        break;
    case ComplexKind::MultiValue:
    case ComplexKind::Unknown:
        break;
    }
}

}  // namespace

bool hasComplexColumns(const TableDefinition& table)
{
    return std::any_of(table.columns.begin(), table.columns.end(),
                       [](const ColumnDefinition& column) { return column.isComplex(); });
}

std::vector<ComplexColumn> findComplexColumns(Database& database, const Table& table)
{
    return findComplexColumns(database, table.definition(), table.name());
}

std::vector<ComplexColumn> findComplexColumns(Database& database, const TableDefinition& definition,
                                              const std::string& tableName)
{
    std::vector<ComplexColumn> found;
    // Tables with no complex column skip reading the listing.
    if (!hasComplexColumns(definition))
        return found;
    const std::vector<ComplexColumnRow> rows = complexColumnRows(database, definition.page);
    for (size_t position = 0; position < definition.columns.size(); ++position) {
        const ColumnDefinition& column = definition.columns[position];
        if (!column.isComplex())
            continue;
        const std::string where = "complex column " + column.name + " of table " + tableName;
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const ComplexColumnRow& r) { return equalsIgnoreCase(r.columnName, column.name); });
        if (row == rows.end())
            throw Error(ErrorKind::Corrupt, where + " is not listed in " + kComplexColumnsTable);
        const CatalogObject* flatObject = tableAt(database.catalog(), row->flatTableId);
        const CatalogObject* templateObject = tableAt(database.catalog(), row->templateId);
        // Both ids must name local tables, or the column cannot be read.
        if (!flatObject || !templateObject)
            throw Error(ErrorKind::Corrupt, where + " names a table the catalog does not list");
        Table flat = database.table(*flatObject);
        Table pattern = database.table(*templateObject);
        const auto& templateColumns = pattern.definition().columns;

        ComplexColumn complex;
        complex.name = column.name;
        complex.position = position;
        complex.complexId = row->complexId;
        // The flat table is kept by its definition page, the key that writers are looked up by.
        complex.flatTable = flatObject->definitionPage();
        complex.flatTableName = flatObject->name;
        complex.kind = kindOf(templateColumns);
        std::optional<size_t> owner;
        const auto& flatColumns = flat.definition().columns;
        // Every flat column not in the template is either the flat table's own autonumber, which
        // is skipped, or a Long owner; when several Longs qualify, the last one wins.
        for (size_t i = 0; i < flatColumns.size(); ++i) {
            const bool inTemplate =
                std::any_of(templateColumns.begin(), templateColumns.end(),
                            [&](const ColumnDefinition& t) { return equalsIgnoreCase(t.name, flatColumns[i].name); });
            if (inTemplate)
                complex.templateColumns.push_back(i);
            else if (!flatColumns[i].isAutoNumber() && flatColumns[i].type == ColumnType::Long &&
                     flatColumns[i].typeCode == uint8_t(ColumnType::Long))
                owner = i;
        }
        if (!owner)
            throw Error(ErrorKind::Corrupt, where + ": its table " + flat.name() +
                                                " has no column naming the rows its values belong to");
        complex.ownerColumn = *owner;
        // Needs kind and templateColumns set first, since it looks up positions among the template
        // columns.
        describeValues(complex, flat.definition());
        found.push_back(std::move(complex));
    }
    return found;
}

}  // namespace morvik::jet
