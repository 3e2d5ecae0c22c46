/*
 * Connection holds the open engine as a shared Provider. Open parses the connection string and
 * gets an engine from openProvider, and Close drops it. Every query goes through provider(), which
 * throws when the connection is closed. Result sets can keep a weak handle to the shared engine
 * and see when it is gone.
 */
#include "connection.h"

#include "connection_string.h"
#include "db_error.h"
#include "provider.h"
#include "recordset.h"

namespace morvik {

Connection::Connection() = default;
Connection::~Connection() = default;

ObjectState Connection::State() const
{
    return provider_ ? adStateOpen : adStateClosed;
}

void Connection::Open(const QString& connectionString, const QString&, const QString&, long)
{
    // A second Open throws instead of replacing the engine that is in use.
    if (provider_)
        throw DbError("the connection is already open");
    const morvik::ConnectionString parsed = morvik::ConnectionString::parse(connectionString);
    // If openProvider throws, provider_ stays null and shownString_ keeps its old text.
    provider_ = openProvider(parsed);
    shownString_ = parsed.masked();
}

void Connection::Close()
{
    provider_.reset();
}

std::optional<std::vector<DatabaseUser>> Connection::otherUsers() const
{
    return provider_ ? provider_->otherUsers() : std::nullopt;
}

Provider& Connection::provider()
{
    if (!provider_)
        throw DbError("the connection is closed");
    return *provider_;
}

std::unique_ptr<Recordset> Connection::OpenSchema(SchemaEnum schema, const QStringList& restrictions)
{
    Provider& p = provider();
    auto rs = std::make_unique<Recordset>();
    rs->setCursorLocation(adUseClient);
    switch (schema) {
    case adSchemaTables:
        rs->open(p.schemaTables());
        break;
    case adSchemaColumns:
        // Restriction 2 is the table name, after catalog and schema; with fewer restrictions,
        // value() gives empty text.
        rs->open(p.schemaColumns(restrictions.value(2)));
        break;
    default:
        throw DbError("this schema rowset is not provided");
    }
    return rs;
}

long Connection::Execute(const QString& statement, long)
{
    return provider().execute(statement);
}

}  // namespace morvik
