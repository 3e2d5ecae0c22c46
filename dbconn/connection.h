#pragma once

#include "ado_types.h"
#include "database_user.h"
#include "object_state.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace morvik {

class Provider;
class Recordset;

// The one connection to a database. A new connection is closed; the connection
// string's provider chooses the engine that serves it when it is opened.
class Connection {
public:
    Connection();
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ObjectState State() const;
    // The string the connection was opened with, password values masked; empty
    // before the first open.
    QString ConnectionString() const { return shownString_; }

    // Throws DbError on failure and stays closed.
    void Open(const QString& connectionString, const QString& user = {}, const QString& password = {},
              long options = -1);
    void Close();

    // adSchemaTables (no restrictions) or adSchemaColumns (catalog, schema, table name).
    // The result is an open result set; throws DbError.
    std::unique_ptr<Recordset> OpenSchema(SchemaEnum schema, const QStringList& restrictions = {});

    // Runs a statement; returns the count of rows it affected. Throws DbError.
    long Execute(const QString& statement, long options = -1);

    // Who else has the database open, when that made this connection read-only
    // (Provider::otherUsers); unset when closed.
    std::optional<std::vector<DatabaseUser>> otherUsers() const;

    // The engine of the open connection; throws DbError when closed.
    Provider& provider();
    // The same engine, for result sets that must notice when it has been closed.
    std::weak_ptr<Provider> providerHandle() const { return provider_; }

private:
    std::shared_ptr<Provider> provider_;
    QString shownString_;
};

}  // namespace morvik
