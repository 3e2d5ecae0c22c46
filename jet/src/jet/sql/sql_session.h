// Runs one Jet SQL statement over an open database:
//
//   SqlSession session(db);                        // reads only
//   StatementResult r = session.run("SELECT TOP 5 [Name], Count(*) FROM Orders GROUP BY [Name]");
//   SqlSession writer(editor);                     // also INSERT, UPDATE, DELETE
//   writer.run("UPDATE Orders SET Paid = True WHERE Total > 100").changes;
//
// The statement is translated (dialect.h) and run by SQLite over virtual
// tables for every user table (table_module.h), all declared when the
// session starts: SQLite resolves names while it prepares a statement and
// has no hook for a name it does not know, and declaring a table reads only
// its definition (its rows are listed when a statement first scans it). A statement's row changes
// are committed together when it finishes, or not at all when it fails.
// Statements that change the design (CREATE, ALTER, DROP), transactions,
// PRAGMA and ATTACH are refused. Every failure is an Error with a message
// for the user.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/value.h"

struct sqlite3;

namespace morvik::jet::sql {

// The message of a statement that would write through a session that only reads.
inline constexpr const char* kReadOnlyDatabase = "the database is open for reading only";

struct SessionLimits {
    size_t maxRows = 1'000'000;
    std::chrono::milliseconds timeLimit{std::chrono::seconds(60)};
};

struct ResultColumn {
    std::string name;
    int adoType = 0;  // Field.Type
    // Set when the column is a table's column unchanged (SELECT [Name] ...):
    // its values then have the column's own type.
    std::optional<std::string> table;
    std::optional<std::string> column;
};

struct StatementResult {
    bool returnsRows = false;  // a SELECT: columns and rows; otherwise changes
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
    long long changes = 0;
    std::vector<std::string> tablesRead;  // catalog names, each once, sorted
};

class SqlSession {
public:
    explicit SqlSession(Database& database, SessionLimits limits = {});
    explicit SqlSession(DatabaseEditor& editor, SessionLimits limits = {});
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    StatementResult run(std::string_view jetSql);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace morvik::jet::sql
