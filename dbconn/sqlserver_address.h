#pragma once

#include <QString>
#include <cstdint>

namespace morvik {

// Where a SQL Server "Data Source" points: "(local)\NAME" is the named instance
// NAME on this machine, "(local)\" or "(local)" the default instance; a host
// name may stand for "(local)" and ",PORT" may follow to name the port directly.
struct SqlServerAddress {
    QString host;      // a name or address the client connects to
    QString instance;  // empty for the default instance
    std::uint16_t port = 0;  // 0 until known: named instances are looked up
    bool local = false;      // the data source named this machine
};

// Throws DbError for a data source that names no server.
SqlServerAddress parseDataSource(const QString& dataSource);

// The port of the address: its own, 1433 for the default instance, or the
// answer of the SQL Server Browser service for a named instance. The Browser
// is asked on UDP port 1434 of the server's host, or at the "host:port" that
// the environment variable MORVIK_SQL_BROWSER names. Throws DbError when the
// Browser does not know the instance or does not answer.
std::uint16_t resolvePort(const SqlServerAddress& address);

// The TCP port that a Browser answer (the text after its three-byte header)
// gives, 0 when it names none.
std::uint16_t portFromBrowserAnswer(const QString& answer, const QString& instance);

}  // namespace morvik
