#pragma once

#include "row_source.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace morvik {

class TdsSession;

// What the catalog says of one column of a SQL Server table or view.
struct SqlServerColumn {
    QString table;
    QString schema;
    QString name;
    int ordinal = 0;
    QString typeName;
    int maxLength = 0;  // bytes; -1 for the (max) types
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool identity = false;
    std::optional<QString> defaultText;  // the text of the default constraint
    std::optional<QString> description;  // the MS_Description extended property

    int adoType() const;
    FieldInfo fieldInfo() const;
};

// The catalog queries of the SQL Server provider. They read the sys catalog
// views and pass names as parameters.
class SqlServerCatalog {
public:
    explicit SqlServerCatalog(TdsSession& session) : session_(session) {}

    // TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, DESCRIPTION: "TABLE",
    // "VIEW", "SYSTEM TABLE" and "SYSTEM VIEW" rows.
    std::unique_ptr<RowSource> tables();
    // The COLUMNS rowset of a table, or of all tables and views when the name is empty.
    std::unique_ptr<RowSource> columnsRowset(const QString& table);

    // Whether a table or view of this name exists.
    bool hasTable(const QString& name);
    std::vector<SqlServerColumn> columns(const QString& table);
    // The primary key's column names in key order; empty when there is none.
    std::vector<QString> primaryKey(const QString& table);
    // The name of the default constraint on a column, if it has one.
    std::optional<QString> defaultConstraint(const QString& table, const QString& column);

private:
    TdsSession& session_;
};

}  // namespace morvik
