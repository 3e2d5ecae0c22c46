/*
 * Answers catalog questions for the SQL Server provider by running fixed queries over the sys
 * views through a borrowed TdsSession and reshaping the rows. tables() and columnsRowset() build
 * in-memory rows in the TABLES and COLUMNS layouts of schema_rowsets. columns(), hasTable(),
 * primaryKey() and defaultConstraint() serve the table source and the provider's default change.
 * Flags, lengths and precision are all derived from each column's ADO type by the same helpers, so
 * fieldInfo() and the COLUMNS rowset agree. Names reach the server only as parameters.
 */
#include "sqlserver_catalog.h"

#include "ado_types.h"
#include "schema_rowsets.h"
#include "sqlserver_types.h"
#include "tds_session.h"
#include "value_text.h"

namespace morvik {

namespace {

// Written so that it reads the same on every SQL Server since 2005: plain joins
// of the sys views, names compared as parameters, no vendor functions.
const QString kTablesQuery = QStringLiteral(
    "SELECT o.name, s.name, o.type, o.is_ms_shipped, CAST(ep.value AS nvarchar(4000)) "
    "FROM sys.objects o JOIN sys.schemas s ON s.schema_id = o.schema_id "
    "LEFT JOIN sys.extended_properties ep ON ep.class = 1 AND ep.major_id = o.object_id AND ep.minor_id = 0 "
    "AND ep.name = 'MS_Description' "
    "WHERE o.type IN ('U', 'V', 'S') ORDER BY s.name, o.name");

// %1 is either empty or the name filter that columns() adds, so one text serves a single table and
// all of them; only user tables ('U') and views ('V') are listed.
const QString kColumnsQuery = QStringLiteral(
    "SELECT o.name, s.name, c.name, c.column_id, t.name, c.max_length, c.precision, c.scale, c.is_nullable, "
    "c.is_identity, d.definition, CAST(ep.value AS nvarchar(4000)) "
    "FROM sys.columns c JOIN sys.objects o ON o.object_id = c.object_id "
    "JOIN sys.schemas s ON s.schema_id = o.schema_id "
    "JOIN sys.types t ON t.user_type_id = c.system_type_id "
    "LEFT JOIN sys.default_constraints d ON d.object_id = c.default_object_id "
    "LEFT JOIN sys.extended_properties ep ON ep.class = 1 AND ep.major_id = c.object_id "
    "AND ep.minor_id = c.column_id AND ep.name = 'MS_Description' "
    "WHERE o.type IN ('U', 'V') %1 ORDER BY s.name, o.name, c.column_id");

// Filters by object name only and returns the key's columns in key_ordinal order, which the table
// source takes as its key order.
const QString kPrimaryKeyQuery = QStringLiteral(
    "SELECT c.name FROM sys.indexes i JOIN sys.objects o ON o.object_id = i.object_id "
    "JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id "
    "JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id "
    "WHERE i.is_primary_key = 1 AND o.name = ? ORDER BY ic.key_ordinal");

// Finds the constraint through the column it sits on (parent_object_id, parent_column_id) and
// returns its name, which a DROP CONSTRAINT needs.
const QString kDefaultConstraintQuery = QStringLiteral(
    "SELECT d.name FROM sys.default_constraints d JOIN sys.objects o ON o.object_id = d.parent_object_id "
    "JOIN sys.columns c ON c.object_id = d.parent_object_id AND c.column_id = d.parent_column_id "
    "WHERE o.name = ? AND c.name = ?");

QString textOf(const DbValue& v)
{
    return valueText(v);
}

// Reads any value through its text, so text that is not a whole number gives 0.
long numberOf(const DbValue& v)
{
    return valueText(v).toLong();
}

// A bit column may arrive as bool or as a number; a nonzero number counts as true.
bool truthOf(const DbValue& v)
{
    if (v.is<bool>())
        return v.as<bool>();
    return numberOf(v) != 0;
}

// The code is trimmed so that a padded code still matches. "S" is always a system table and "V" a
// view; anything else, which the queries limit to "U", is a table. is_ms_shipped marks the system
// views and tables.
QString tableType(const QString& objectType, bool msShipped)
{
    const QString t = objectType.trimmed();
    if (t == "S")
        return QStringLiteral("SYSTEM TABLE");
    if (t == "V")
        return msShipped ? QStringLiteral("SYSTEM VIEW") : QStringLiteral("VIEW");
    return msShipped ? QStringLiteral("SYSTEM TABLE") : QStringLiteral("TABLE");
}

// OLE DB's DBTYPE of a column in the COLUMNS rowset: one code per kind of data,
// the variable and long forms told apart by the flags instead.
int oleDbDataType(int adoType)
{
    // Both nvarchar and ntext report adWChar here; the ISLONG and ISFIXEDLENGTH flags of
    // columnFlags then tell them apart.
    switch (adoType) {
    case adVarChar: case adLongVarChar: return adChar;
    case adVarWChar: case adLongVarWChar: return adWChar;
    case adVarBinary: case adLongVarBinary: return adBinary;
    default: return adoType;
    }
}

bool isLong(const SqlServerColumn& c)
{
    const int t = c.adoType();
    return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary;
}

bool isFixedLength(const SqlServerColumn& c)
{
    const int t = c.adoType();
    return !(t == adVarChar || t == adVarWChar || t == adVarBinary || isLong(c));
}

// DBCOLUMNFLAGS: WRITEUNKNOWN 0x8, ISFIXEDLENGTH 0x10, ISNULLABLE 0x20,
// MAYBENULL 0x40, ISLONG 0x80.
int columnFlags(const SqlServerColumn& c)
{
    // A nullable nvarchar column that is not an identity gets 0x8 | 0x20 | 0x40 = 0x68; a NOT NULL
    // int identity gets only 0x10, since identity columns lack WRITEUNKNOWN.
    int flags = 0;
    if (!c.identity)
        flags |= 0x8;
    if (isFixedLength(c))
        flags |= 0x10;
    if (c.nullable)
        flags |= 0x20 | 0x40;
    if (isLong(c))
        flags |= 0x80;
    return flags;
}

bool isTextType(int adoType)
{
    return adoType == adChar || adoType == adWChar || adoType == adVarChar || adoType == adVarWChar ||
           adoType == adLongVarChar || adoType == adLongVarWChar;
}

bool isBinaryType(int adoType)
{
    return adoType == adBinary || adoType == adVarBinary || adoType == adLongVarBinary;
}

// Characters for text, bytes for binary; the long types count as 2^31 - 1
// bytes (2^30 - 1 characters of Unicode text).
std::optional<std::int32_t> characterLength(const SqlServerColumn& c)
{
    const int t = c.adoType();
    if (!isTextType(t) && !isBinaryType(t))
        return std::nullopt;
    const bool unicode = t == adWChar || t == adVarWChar || t == adLongVarWChar;
    if (isLong(c))
        return unicode ? 1073741823 : 2147483647;
    // maxLength is in bytes, so nvarchar(50), stored with max_length 100, reports 50 characters,
    // while varchar(50) reports 50.
    return unicode ? c.maxLength / 2 : c.maxLength;
}

std::optional<std::int32_t> octetLength(const SqlServerColumn& c)
{
    const int t = c.adoType();
    if (!isTextType(t) && !isBinaryType(t))
        return std::nullopt;
    // Bytes as stored, so nvarchar(50) gives 100; the long types give the 2^31 - 1 ceiling.
    return isLong(c) ? 2147483647 : c.maxLength;
}

std::optional<int> numericPrecision(const SqlServerColumn& c)
{
    switch (c.adoType()) {
    case adInteger: return 10;
    case adBigInt: return 19;
    case adSmallInt: return 5;
    case adUnsignedTinyInt: return 3;
    case adDouble: return 15;
    case adSingle: return 7;
    // smallmoney gives 10 digits and money 19. adNumeric uses the catalog's own precision, and
    // types without a precision give none.
    case adCurrency: return c.typeName.compare("smallmoney", Qt::CaseInsensitive) == 0 ? 10 : 19;
    case adNumeric: return c.precision;
    default: return std::nullopt;
    }
}

DbValue optionalText(const std::optional<QString>& s)
{
    return s ? DbValue(s->toStdString()) : DbValue();
}

DbValue text(const QString& s)
{
    return DbValue(s.toStdString());
}

}  // namespace

int SqlServerColumn::adoType() const
{
    return adoTypeOfSqlServerType(typeName, maxLength);
}

// definedSize is the character length for fixed and variable text and binary, and 0 for the long
// types and all others. precision is 0 where numericPrecision gives none, and scale is kept only
// for adNumeric.
FieldInfo SqlServerColumn::fieldInfo() const
{
    FieldInfo info;
    info.name = name;
    info.type = adoType();
    info.nullable = nullable;
    info.autoIncrement = identity;
    const auto length = characterLength(*this);
    info.definedSize = length && !isLong(*this) ? std::uint32_t(*length) : 0;
    info.precision = numericPrecision(*this).value_or(0);
    info.scale = info.type == adNumeric ? scale : 0;
    return info;
}

std::unique_ptr<RowSource> SqlServerCatalog::tables()
{
    auto rows = std::make_unique<MemoryRowSource>(tablesRowsetFields());
    // The query yields name, schema, type, shipped flag and description; each row puts the schema
    // before the name and leaves TABLE_CATALOG null.
    const TdsResult result = session_.run(kTablesQuery);
    for (const auto& r : result.rows)
        rows->addRow({DbValue(), r[1], r[0], text(tableType(textOf(r[2]), truthOf(r[3]))), r[4]});
    return rows;
}

std::vector<SqlServerColumn> SqlServerCatalog::columns(const QString& table)
{
    // An empty name lists the columns of every table and view; otherwise the name is the single
    // parameter of the added filter.
    const bool all = table.isEmpty();
    const TdsResult result = all ? session_.run(kColumnsQuery.arg(QString()))
                                 : session_.run(kColumnsQuery.arg(QStringLiteral("AND o.name = ?")),
                                                {{DbValue(table.toStdString()), adVarWChar}});
    std::vector<SqlServerColumn> columns;
    // Positions follow kColumnsQuery's select list; a null default or description stays unset
    // rather than becoming empty text.
    for (const auto& r : result.rows) {
        SqlServerColumn c;
        c.table = textOf(r[0]);
        c.schema = textOf(r[1]);
        c.name = textOf(r[2]);
        c.ordinal = int(numberOf(r[3]));
        c.typeName = textOf(r[4]);
        c.maxLength = int(numberOf(r[5]));
        c.precision = int(numberOf(r[6]));
        c.scale = int(numberOf(r[7]));
        c.nullable = truthOf(r[8]);
        c.identity = truthOf(r[9]);
        if (!r[10].isNull())
            c.defaultText = textOf(r[10]);
        if (!r[11].isNull())
            c.description = textOf(r[11]);
        columns.push_back(std::move(c));
    }
    return columns;
}

std::unique_ptr<RowSource> SqlServerCatalog::columnsRowset(const QString& table)
{
    auto rows = std::make_unique<MemoryRowSource>(columnsRowsetFields());
    for (const SqlServerColumn& c : columns(table)) {
        const auto length = characterLength(c);
        const auto octets = octetLength(c);
        const auto precision = numericPrecision(c);
        // Fifteen values in columnsRowsetFields order. TABLE_CATALOG is null, and
        // COLUMN_HASDEFAULT is true exactly when a default constraint text exists. Lengths,
        // precision and scale are null where they do not apply.
        rows->addRow({DbValue(), text(c.schema), text(c.table), text(c.name), DbValue(std::int32_t(c.ordinal)),
                      DbValue(c.defaultText.has_value()), optionalText(c.defaultText),
                      DbValue(std::int32_t(columnFlags(c))), DbValue(c.nullable),
                      DbValue(std::int16_t(oleDbDataType(c.adoType()))),
                      length ? DbValue(*length) : DbValue(), octets ? DbValue(*octets) : DbValue(),
                      precision ? DbValue(std::int16_t(*precision)) : DbValue(),
                      c.adoType() == adNumeric ? DbValue(std::int16_t(c.scale)) : DbValue(),
                      optionalText(c.description)});
    }
    return rows;
}

bool SqlServerCatalog::hasTable(const QString& name)
{
    // Unlike the column queries, this one also accepts system tables ('S').
    const TdsResult result =
        session_.run(QStringLiteral("SELECT o.name FROM sys.objects o WHERE o.type IN ('U', 'V', 'S') AND o.name = ?"),
                     {{DbValue(name.toStdString()), adVarWChar}});
    return !result.rows.empty();
}

std::vector<QString> SqlServerCatalog::primaryKey(const QString& table)
{
    std::vector<QString> names;
    for (const auto& r : session_.run(kPrimaryKeyQuery, {{DbValue(table.toStdString()), adVarWChar}}).rows)
        names.push_back(textOf(r[0]));
    return names;
}

std::optional<QString> SqlServerCatalog::defaultConstraint(const QString& table, const QString& column)
{
    const TdsResult result = session_.run(
        kDefaultConstraintQuery, {{DbValue(table.toStdString()), adVarWChar}, {DbValue(column.toStdString()), adVarWChar}});
    // With no default constraint the result is nullopt; otherwise it is the first row's constraint
    // name.
    if (result.rows.empty())
        return std::nullopt;
    return textOf(result.rows.front()[0]);
}

}  // namespace morvik
