/*
 * Runs one Jet SQL statement at a time on a private in-memory SQLite connection whose tables are
 * the engine's virtual tables. State holds the connection together with the ModuleContext handed
 * to the table module, and run() fills that context before stepping. Design statements go to the
 * engine and the connection is then rebuilt. Every other statement is translated, prepared under
 * the authorizer, which records the tables read and refuses other kinds of statement, and stepped
 * under a deadline that the progress handler checks. Rows are typed through ResultTyping, and the
 * row changes gathered in a StatementWrites are committed only after the last step succeeds.
 */
#include "jet/sql/sql_session.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sqlite3.h>

#include "jet/rows/column_facts.h"
#include "jet/error.h"
#include "jet/sql/design_runner.h"
#include "jet/sql/design_statement.h"
#include "jet/sql/dialect.h"
#include "jet/sql/jet_functions.h"
#include "jet/sql/result_typing.h"
#include "jet/sql/sqlite_values.h"
#include "jet/sql/statement_writes.h"
#include "jet/sql/table_module.h"

namespace morvik::jet::sql {

namespace {

// Every refusal is an Unsupported Error carrying a message meant for the user.
[[noreturn]] void refuse(const std::string& message)
{
    throw Error(ErrorKind::Unsupported, message);
}

// Finalizes a prepared statement on every way out of prepare and run, throws included.
struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// SQLite's own design statements never run: Jet's are carried out by the engine.
constexpr const char* kDesignStatements =
    "this statement cannot change the design of the database; use CREATE TABLE, CREATE INDEX, "
    "ALTER TABLE … ALTER COLUMN … SET DEFAULT or DROP TABLE";

// Semicolons count as blank so that trailing ones after a single statement are allowed: "SELECT
// 1;;" runs, while "SELECT 1; SELECT 2" does not.
bool isBlank(const char* text)
{
    for (; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)) && *text != ';')
            return false;
    return true;
}

}  // namespace

struct SqlSession::State {
    sqlite3* connection = nullptr;
    ModuleContext context;
    DatabaseEditor* editor = nullptr;
    SessionLimits limits;
    std::string denial;                        // why the authorizer refused the statement
    // Table names as SQLite reports them to the authorizer, each once, in the order first read;
    // run copies them and sorts them.
    std::vector<std::string> tablesRead;
    // Set by run before stepping; progress compares the clock against it.
    std::chrono::steady_clock::time_point deadline;
    // Tells step that an interrupt came from the deadline rather than from SQLite itself.
    bool timedOut = false;

    ~State() { sqlite3_close_v2(connection); }

    std::string sqliteError() const { return sqlite3_errmsg(connection); }

    // SQLite calls this while it prepares a statement, so refusals surface from prepare; the
    // reason is kept in denial because SQLite's own message only says the statement is not
    // authorized.
    static int authorize(void* self, int action, const char* table, const char*, const char*, const char*)
    {
        auto& state = *static_cast<State*>(self);
        switch (action) {
        case SQLITE_READ:
            // For SQLITE_READ the third argument is the table being read; a table read through
            // several columns is recorded once.
            if (table && std::find(state.tablesRead.begin(), state.tablesRead.end(), table) == state.tablesRead.end())
                state.tablesRead.push_back(table);
            return SQLITE_OK;
        case SQLITE_SELECT:
        case SQLITE_FUNCTION:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW: case SQLITE_CREATE_VTABLE:
        case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE: case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_DROP_TEMP_TRIGGER: case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_TRIGGER:
        case SQLITE_DROP_VIEW: case SQLITE_DROP_VTABLE: case SQLITE_ALTER_TABLE:
            state.denial = kDesignStatements;
            return SQLITE_DENY;
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
            state.denial = "transactions cannot be run as statements; each statement is applied on its own";
            return SQLITE_DENY;
        default:
            state.denial = "only SELECT, INSERT, UPDATE and DELETE statements can be run";
            return SQLITE_DENY;
        }
    }

    static int progress(void* self)
    {
        auto& state = *static_cast<State*>(self);
        // SQLite calls this every 10000 virtual-machine steps (see open); a nonzero return
        // interrupts the statement, and step then reports the time limit.
        if (std::chrono::steady_clock::now() < state.deadline)
            return 0;
        state.timedOut = true;
        return 1;
    }

    void open(Database& database)
    {
        context.database = &database;
        if (sqlite3_open_v2(":memory:", &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            throw Error(ErrorKind::Io, "cannot start the SQL engine");
        // Caps strings and blobs at 256 MiB and statement text at 1 MiB; a limit of no attached
        // databases makes ATTACH fail.
        sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, 256 * 1024 * 1024);
        sqlite3_limit(connection, SQLITE_LIMIT_SQL_LENGTH, 1024 * 1024);
        sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
        // The functions and the table module are registered first because the CREATE VIRTUAL TABLE
        // statements below need the module; the authorizer is set last because it refuses those
        // statements.
        registerJetFunctions(connection);
        registerTableModule(connection, &context);
        for (const std::string& name : database.userTableNames()) {
            // A table SQLite cannot declare (a reserved sqlite_ name, say) is left out.
            sqlite3_exec(connection, createVirtualTableSql(name).c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_set_authorizer(connection, authorize, this);
        sqlite3_progress_handler(connection, 10000, progress, this);
    }

    void reopen()
    {
        // The database is taken from the context before closing, and open sets it again; editor
        // and limits live in State and keep their values.
        Database& database = *context.database;
        sqlite3_close_v2(connection);
        connection = nullptr;
        open(database);
    }

    Statement prepare(const std::string& sql)
    {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // Both are cleared before preparing because the authorizer fills them during
        // sqlite3_prepare_v2.
        denial.clear();
        tablesRead.clear();
        const int rc = sqlite3_prepare_v2(connection, sql.c_str(), int(sql.size()), &raw, &tail);
        Statement statement(raw);
        if (rc != SQLITE_OK)
            refuse(denial.empty() ? "the statement is not valid: " + sqliteError() : denial);
        // A null statement with SQLITE_OK means the text held only blanks or comments.
        if (!statement)
            refuse("the statement is empty");
        // tail points past the first statement; anything there other than blanks and semicolons is
        // a second statement.
        if (tail && !isBlank(tail))
            refuse("only one statement can be run at a time");
        return statement;
    }

    // Steps once; false at the end. A failure throws with SQLite's or the engine's message.
    bool step(sqlite3_stmt* statement)
    {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // timedOut is checked first because an interrupted statement only gets SQLite's generic
        // interrupt message.
        if (timedOut)
            refuse("the statement ran longer than " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.timeLimit).count()) +
                   " seconds and was stopped");
        refuse(sqliteError());
    }
};

SqlSession::SqlSession(Database& database, SessionLimits limits) : state_(std::make_unique<State>())
{
    state_->limits = limits;
    state_->open(database);
}

SqlSession::SqlSession(DatabaseEditor& editor, SessionLimits limits) : state_(std::make_unique<State>())
{
    state_->limits = limits;
    state_->editor = &editor;
    state_->open(editor.database());
}

SqlSession::~SqlSession() = default;

StatementResult SqlSession::run(std::string_view jetSql)
{
    State& s = *state_;
    // Each run gets a new statement number in the shared context.
    ++s.context.statement;
    if (isDesignStatement(jetSql)) {
        // Parsing comes before the editor check, so a malformed design statement is reported as
        // such even on a session that only reads.
        const DesignStatement design = parseDesignStatement(jetSql);
        if (!s.editor)
            refuse(kReadOnlyDatabase);
        runDesignStatement(*s.editor, design);
        s.reopen();  // the tables SQLite knows change with the design
        return StatementResult{};
    }
    Statement statement = s.prepare(translateJetSql(jetSql));
    std::optional<StatementWrites> writes;
    // sqlite3_stmt_readonly is true for a SELECT and false for INSERT, UPDATE and DELETE, so only
    // those need an editor and a StatementWrites.
    if (!sqlite3_stmt_readonly(statement.get())) {
        if (!s.editor)
            refuse(kReadOnlyDatabase);
        writes.emplace(*s.editor);
    }
    // The context has to point at writes before the first step, since the table module works while
    // stepping; ClearWrites resets it on every way out, throws included, so no later statement
    // sees this StatementWrites once it is gone.
    s.context.writes = writes ? &*writes : nullptr;
    struct ClearWrites {
        ModuleContext& context;
        ~ClearWrites() { context.writes = nullptr; }
    } clearWrites{s.context};
    s.timedOut = false;
    // The deadline counts from here, so preparing is not timed.
    s.deadline = std::chrono::steady_clock::now() + s.limits.timeLimit;

    StatementResult result;
    const int columnCount = sqlite3_column_count(statement.get());
    result.returnsRows = columnCount > 0;
    ResultTyping typing(*s.context.database, statement.get());
    while (s.step(statement.get())) {
        // A statement with no result columns is still stepped to SQLITE_DONE so that its changes
        // take place.
        if (!result.returnsRows)
            continue;
        // Checked before adding a row, so with maxRows 1000 the 1001st row refuses the whole
        // statement.
        if (result.rows.size() >= s.limits.maxRows)
            refuse("the result has more than " + std::to_string(s.limits.maxRows) +
                   " rows; narrow the statement (WHERE, TOP)");
        result.rows.push_back(typing.row(statement.get()));
    }
    // finish runs even when there are no rows, which still gives every column a type.
    result.columns = typing.finish(result.rows);
    result.tablesRead = s.tablesRead;
    std::sort(result.tablesRead.begin(), result.tablesRead.end());
    if (writes) {
        // Reached only when every step succeeded, since a throw skips it; sqlite3_changes64 counts
        // the rows changed by the statement just run.
        writes->commit();
        result.changes = sqlite3_changes64(s.connection);
    }
    return result;
}

}  // namespace morvik::jet::sql
