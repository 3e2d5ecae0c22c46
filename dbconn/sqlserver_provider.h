#pragma once

#include "provider.h"

#include <memory>

namespace morvik {

class ConnectionString;
class TdsSession;

// Databases on SQL Server, reached through FreeTDS: the SQLOLEDB provider of
// the record access layer.
class SqlServerProvider : public Provider {
public:
    // Logs in as the connection string says; throws DbError with the reason.
    explicit SqlServerProvider(const ConnectionString& connectionString);
    ~SqlServerProvider() override;

    std::unique_ptr<RowSource> openSource(const QString& source, long& recordsAffected) override;
    std::unique_ptr<RowSource> schemaTables() override;
    std::unique_ptr<RowSource> schemaColumns(const QString& table) override;
    // Runs a statement as typed, except a column default change in the form
    // "ALTER TABLE t ALTER [COLUMN] c SET DEFAULT expression", which T-SQL does
    // not have: it is carried out as the drop of the column's default
    // constraint and the addition of a new one, in one transaction. An empty
    // expression only drops the default.
    long execute(const QString& statement) override;

private:
    void changeDefault(const QString& table, const QString& column, const QString& expression);

    std::unique_ptr<TdsSession> session_;
};

// True when the connection string's provider names SQL Server's OLE DB provider.
bool isSqlServerProviderName(const QString& provider);

}  // namespace morvik
