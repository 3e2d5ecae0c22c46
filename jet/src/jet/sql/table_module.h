// The virtual table module "jet": one SQLite virtual table per user table of
// the database, declared with the table's columns (text with NOCASE, as Jet
// compares text), rows listed when a statement first scans the table, values
// decoded when SQLite asks for them. The rowid is the row's position in that
// list. INSERT, UPDATE and DELETE go to the statement's StatementWrites.
#pragma once

#include <sqlite3.h>

#include "jet/database.h"
#include "jet/sql/statement_writes.h"

namespace morvik::jet::sql {

// What the module's tables share: the database and, for a statement that
// may write, where its changes go (null when the database is read only).
struct ModuleContext {
    Database* database = nullptr;
    StatementWrites* writes = nullptr;
    // Counts statements: a table lists its rows again, from a fresh
    // definition, in each statement that scans it.
    unsigned statement = 0;
};

inline constexpr const char* kModuleName = "jet";

// Registers the module; the context must outlive the connection's use of it.
void registerTableModule(sqlite3* db, ModuleContext* context);

// The SQL that declares the table as a virtual table of the module (its
// argument is the table's name in hexadecimal UTF-8, free of quoting issues).
std::string createVirtualTableSql(const std::string& tableName);

}  // namespace morvik::jet::sql
