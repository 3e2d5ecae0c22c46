#pragma once

#include "object_state.h"

#include <QString>

namespace morvik {

// The one connection to a database. A new connection is closed; which engine serves
// it is chosen by the connection string's provider when it is opened.
class Connection {
public:
    Connection() = default;
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ObjectState State() const { return state_; }
    QString ConnectionString() const { return connectionString_; }

    // Opens the database the string names; throws DbError on failure and stays closed.
    void Open(const QString& connectionString);
    void Close();

private:
    ObjectState state_ = adStateClosed;
    QString connectionString_;
};

}  // namespace morvik
