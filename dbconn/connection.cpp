#include "connection.h"

#include "db_error.h"

namespace morvik {

void Connection::Open(const QString& connectionString)
{
    if (state_ == adStateOpen)
        throw DbError("the connection is already open");
    // Providers register here as they are built; until then no string opens.
    throw DbError("no provider can open \"" + connectionString.section(';', 0, 0).toStdString() + "\"");
}

void Connection::Close()
{
    state_ = adStateClosed;
}

}  // namespace morvik
