#pragma once

#include "database_user.h"
#include "row_source.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace morvik {

class ConnectionString;

// An engine behind a connection: the Jet file engine or a SQL Server client.
class Provider {
public:
    virtual ~Provider() = default;

    // A table by name, or else a statement. A statement that returns no rows has
    // been carried out when this returns null, with the count of rows it changed.
    virtual std::unique_ptr<RowSource> openSource(const QString& source, long& recordsAffected) = 0;
    // One row per catalog object: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, ...
    virtual std::unique_ptr<RowSource> schemaTables() = 0;
    // One row per column of the table, in ordinal order (the COLUMNS rowset).
    virtual std::unique_ptr<RowSource> schemaColumns(const QString& table) = 0;
    // Runs a statement that returns no rows; returns the number of rows it changed.
    virtual long execute(const QString& statement) = 0;

    // Set when the database is open for reading only because another program
    // has it open: whom that program's lock file names (empty when it names
    // nobody). Unset otherwise.
    virtual std::optional<std::vector<DatabaseUser>> otherUsers() const { return std::nullopt; }
};

// Opens the provider the connection string names; throws DbError.
std::unique_ptr<Provider> openProvider(const ConnectionString& connectionString);

}  // namespace morvik
