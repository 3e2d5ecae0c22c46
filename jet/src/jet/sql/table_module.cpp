/*
 * Implements the SQLite virtual table module over engine tables. connect declares a table's
 * columns from its definition. filter and the cursor walk a list of row ids held by the table
 * object, and column decodes a row on demand. update sends deletes, inserts and updates to the
 * context's StatementWrites. The list and definition are refreshed whenever the context's
 * statement counter moves, and SQLite's rowid is an index into that list. Engine exceptions reach
 * SQLite as error codes through guarded.
 */
#include "jet/sql/table_module.h"

#include <optional>
#include <string>
#include <vector>

#include "jet/error.h"
#include "jet/sql/sql_session.h"
#include "jet/sql/sqlite_values.h"

namespace morvik::jet::sql {

namespace {

struct JetTable : sqlite3_vtab {
    ModuleContext* context = nullptr;
    std::optional<Table> table;
    std::optional<std::vector<RowId>> ids;  // listed at the statement's first scan
    unsigned statement = 0;                   // the statement that listed them

    // This is the refresh every use of ids relies on: update calls it for that alone, and column
    // reads ids without calling it, counting on filter having done so in the current statement.
    const std::vector<RowId>& rowIds()
    {
        if (!ids || statement != context->statement) {
            // An earlier statement may have written the table.
            table.emplace(context->database->table(table->name()));
            ids = table->rowIds();
            statement = context->statement;
        }
        return *ids;
    }
};

struct JetCursor : sqlite3_vtab_cursor {
    size_t index = 0;
    // Fixed at the list's size in filter, while the list itself grows as update appends inserted
    // rows.
    size_t end = 0;  // rows inserted during the scan are not visited
    // The decoded row at index, read on the first column request and dropped by filter and next.
    std::optional<Row> row;
};

JetTable& tableOf(sqlite3_vtab* vtab)
{
    return *static_cast<JetTable*>(vtab);
}

JetCursor& cursorOf(sqlite3_vtab_cursor* cursor)
{
    return *static_cast<JetCursor*>(cursor);
}

int fail(sqlite3_vtab* vtab, const std::string& message)
{
    // Any earlier message is freed before the new one replaces it.
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
    return SQLITE_ERROR;
}

// Runs an engine call for SQLite: an engine error becomes the table's error message.
template <typename Call>
int guarded(sqlite3_vtab* vtab, Call&& call)
{
    // bad_alloc is caught first because it is also a std::exception and would otherwise become an
    // error message.
    try {
        call();
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception& error) {
        return fail(vtab, error.what());
    }
}

std::string quotedName(const std::string& name)
{
    std::string out = "\"";
    // Each double quote is doubled: the name a"b comes out as "a""b".
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

const char* declaredType(ColumnType type)
{
    // The names map to SQLite type affinities; DateTimeExt is TEXT without NOCASE, unlike the
    // other types stored as text.
    switch (type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::BigInt:
        return "INTEGER";
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return "REAL";
    case ColumnType::Currency:
    case ColumnType::Numeric:
        return "NUMERIC";
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid:
        return "TEXT COLLATE NOCASE";
    case ColumnType::DateTimeExt:
        return "TEXT";
    case ColumnType::Binary:
    case ColumnType::Ole:
        return "BLOB";
    }
    return "";
}

std::string fromHex(const char* hex)
{
    std::string out;
    // Starts past the leading letter and reads two digits at a time, dropping a lone trailing
    // digit: t4142 gives AB.
    for (const char* p = hex + 1; p[0] && p[1]; p += 2)
        out += char(std::stoi(std::string(p, 2), nullptr, 16));
    return out;
}

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** result, char** error)
{
    auto* context = static_cast<ModuleContext*>(aux);
    try {
        // SQLite passes the module name, database name and table name before the module's own
        // arguments, so one argument makes four.
        if (argc != 4)
            throw Error(ErrorKind::Unsupported, "the jet module takes one argument");
        auto vtab = std::make_unique<JetTable>();
        vtab->context = context;
        vtab->table.emplace(context->database->table(fromHex(argv[3])));
        std::string declaration = "CREATE TABLE x(";
        bool first = true;
        for (const ColumnDefinition& column : vtab->table->columns()) {
            declaration += (first ? "" : ", ") + quotedName(column.name) + " " + declaredType(column.type);
            first = false;
        }
        declaration += ")";
        if (sqlite3_declare_vtab(db, declaration.c_str()) != SQLITE_OK)
            throw Error(ErrorKind::Unsupported, std::string("cannot declare the table: ") + sqlite3_errmsg(db));
        *result = vtab.release();
        return SQLITE_OK;
    } catch (const std::exception& e) {
        *error = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int disconnect(sqlite3_vtab* vtab)
{
    // Also serves as xDestroy, so dropping the virtual table frees only this object and never
    // touches the engine table.
    delete &tableOf(vtab);
    return SQLITE_OK;
}

// Every scan is a full scan for now; the row count guides the join order.
int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    // One more than the row count, so an empty table still costs 1, not 0; with no constraint
    // marked as used, SQLite scans every row and tests each WHERE term itself.
    const double rows = double(tableOf(vtab).table->rowCount()) + 1;
    info->estimatedCost = rows;
    info->estimatedRows = sqlite3_int64(rows);
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new JetCursor();
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor)
{
    delete &cursorOf(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**)
{
    JetCursor& c = cursorOf(cursor);
    return guarded(cursor->pVtab, [&] {
        // Resets for a rescan, as on the inner side of a join, and takes end after rowIds so a new
        // statement sees a fresh list.
        c.index = 0;
        c.row.reset();
        c.end = tableOf(cursor->pVtab).rowIds().size();
    });
}

int next(sqlite3_vtab_cursor* cursor)
{
    JetCursor& c = cursorOf(cursor);
    ++c.index;
    c.row.reset();
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cursor)
{
    const JetCursor& c = cursorOf(cursor);
    return c.index >= c.end;
}

int column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int position)
{
    // An UPDATE that leaves this column alone does not need its value.
    if (sqlite3_vtab_nochange(context))
        return SQLITE_OK;
    JetCursor& c = cursorOf(cursor);
    JetTable& t = tableOf(cursor->pVtab);
    return guarded(cursor->pVtab, [&] {
        if (!c.row)
            c.row.emplace(t.table->row((*t.ids)[c.index]));
        setSqliteResult(context, c.row->value(size_t(position)));
    });
}

int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* id)
{
    *id = sqlite3_int64(cursorOf(cursor).index);
    return SQLITE_OK;
}

RowId rowIdAt(JetTable& t, sqlite3_value* rowid)
{
    const sqlite3_int64 index = sqlite3_value_int64(rowid);
    const std::vector<RowId>& ids = t.rowIds();
    // A non-integer rowid or an index outside the current list, such as 5 when 5 rows are listed,
    // is refused.
    if (sqlite3_value_type(rowid) != SQLITE_INTEGER || index < 0 || size_t(index) >= ids.size())
        throw Error(ErrorKind::NotFound, "no such row in table " + t.table->name());
    return ids[size_t(index)];
}

int update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* newRowid)
{
    JetTable& t = tableOf(vtab);
    return guarded(vtab, [&] {
        StatementWrites* writes = t.context->writes;
        if (!writes)
            throw Error(ErrorKind::Unsupported, kReadOnlyDatabase);
        const std::string& name = t.table->name();
        // SQLite's xUpdate layout: a single argument deletes the row argv[0]; otherwise argv[0] is
        // the old rowid (NULL on insert), argv[1] the new one, and the columns start at argv[2].
        if (argc == 1) {
            writes->remove(name, rowIdAt(t, argv[0]));
            return;
        }
        const std::vector<ColumnDefinition>& columns = t.table->columns();
        std::vector<ColumnValue> values;
        const bool inserting = sqlite3_value_type(argv[0]) == SQLITE_NULL;
        for (size_t i = 0; i < columns.size(); ++i) {
            sqlite3_value* v = argv[i + 2];
            // An insert leaves out the columns it gives no value, so they take
            // their defaults; an update names only the columns it sets.
            if (inserting ? sqlite3_value_type(v) == SQLITE_NULL : sqlite3_value_nochange(v))
                continue;
            values.push_back({columns[i].name, valueForWrite(v, columns[i])});
        }
        if (inserting) {
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
                throw Error(ErrorKind::Unsupported, "a rowid cannot be given to a row of " + name);
            const RowId id = writes->insert(name, values);
            // Refreshes the list first, so the new id lands at the end of this statement's list
            // and its index (3 after rows 0 to 2) is the rowid SQLite records.
            t.rowIds();
            t.ids->push_back(id);
            *newRowid = sqlite3_int64(t.ids->size() - 1);
            return;
        }
        if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
            throw Error(ErrorKind::Unsupported, "the rowid of a row of " + name + " cannot be changed");
        if (!values.empty())
            writes->update(name, rowIdAt(t, argv[0]), values);
    });
}

// Version 2 adds the savepoint slots, all left null; create and connect share connect, so CREATE
// VIRTUAL TABLE only attaches to an existing engine table.
const sqlite3_module kModule = {
    /* iVersion */ 2,
    /* xCreate */ connect,
    /* xConnect */ connect,
    /* xBestIndex */ bestIndex,
    /* xDisconnect */ disconnect,
    /* xDestroy */ disconnect,
    /* xOpen */ open,
    /* xClose */ close,
    /* xFilter */ filter,
    /* xNext */ next,
    /* xEof */ eof,
    /* xColumn */ column,
    /* xRowid */ rowid,
    /* xUpdate */ update,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

void registerTableModule(sqlite3* db, ModuleContext* context)
{
    // No destructor is given, so SQLite leaves the context to the caller.
    sqlite3_create_module_v2(db, kModuleName, &kModule, context, nullptr);
}

std::string createVirtualTableSql(const std::string& tableName)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex = "t";  // a word to SQLite's tokenizer
    for (unsigned char c : tableName) {
        // High then low four bits of each byte, read as unsigned so bytes above 127 still give 0
        // to 15: "AB" becomes t4142.
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return "CREATE VIRTUAL TABLE " + quotedName(tableName) + " USING " + kModuleName + "(" + hex + ")";
}

}  // namespace morvik::jet::sql
