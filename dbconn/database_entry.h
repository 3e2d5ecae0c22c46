#pragma once

#include <QString>

namespace morvik {

// How the program names a database: as an entry of the remembered list (an Access
// file's path, or instance "$" database for SQL Server) and as the connection string
// built from it. The two convert into each other.

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" followed by the path, unchanged.
QString accessConnectionString(const QString& path);

// An Access string with the password of an encrypted file: the
// `Jet OLEDB:Database Password` pair (quoted) goes before Data Source, which
// stays last. The string lives only as long as the connection: it is never
// remembered or shown (ConnectionString masks it).
QString withDatabasePassword(const QString& connectionString, const QString& password);
// The string without that pair.
QString withoutDatabasePassword(const QString& connectionString);

// The SQL Server string for an entry: every "$" of it becomes ";Initial Catalog=",
// so "SQLEXPRESS$sales" names database sales on instance SQLEXPRESS and "$sales"
// the same database on the default instance.
QString sqlServerConnectionString(const QString& entry);

// The string that reaches the master database of an instance, to list its databases.
QString instanceListingConnectionString(const QString& instance);

// A string that names an Access file contains "Microsoft.Jet.OLEDB", in this case.
bool isAccessConnectionString(const QString& connectionString);

// The entry that names the database of a connection string: the file path of an
// Access string, the instance "$" database text of a SQL Server string built from an
// entry; any other string is its own entry. A database password is never part of it.
QString entryOfConnectionString(const QString& connectionString);

}  // namespace morvik
