/*
 * Test helpers that work on database files by path. Each helper opens its own Database on the
 * file, separate from any editor a test holds open. readRows copies every column of every row, in
 * rowIds order, into StoredRow lists. checkFile runs the structure check, and fileBytes takes a
 * byte snapshot for comparisons before and after a change. everyTypeDatabase copies a fixture and
 * rebuilds one table with a column of each type for the writing tests.
 */
#include "write_support.h"

#include <fstream>
#include <iterator>

#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/sql/sql_session.h"
#include "jet/structure_check.h"

namespace morvik::jet::testing {

std::vector<StoredRow> readRows(const std::filesystem::path& file, const std::string& tableName)
{
    auto db = Database::open(file);
    Table table = db->table(tableName);
    std::vector<StoredRow> rows;
    // Values are stored by column index in rowIds order, so column() positions and rows[i] match
    // the table's layout.
    for (RowId id : table.rowIds()) {
        Row row = table.row(id);
        StoredRow stored{id, {}};
        for (size_t column = 0; column < table.columns().size(); ++column)
            stored.values.push_back(row.value(column));
        rows.push_back(std::move(stored));
    }
    return rows;
}

// Returns the error text, or "no error" if the statement runs, so tests can compare strings. Only
// Error is caught.
std::string errorOf(sql::SqlSession& session, const std::string& statement)
{
    try {
        session.run(statement);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

void checkFile(const std::filesystem::path& file)
{
    auto db = Database::open(file);
    checkStructure(*db);
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes for exact before-and-after comparison.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path everyTypeDatabase(const std::string& copyName)
{
    auto file = copyFixture("fixedNumericTestV2000.mdb", copyName);
    // Fifteen columns in the order column() expects. The true on Id marks the AutoNumber column
    // that refuses written values, and Price takes 18 and 4 as its precision and scale.
    rebuildTable(file, kEveryTypeTable,
                 {{"Id", ColumnType::Long, 0, true},
                  {"Flag", ColumnType::Boolean},
                  {"Small", ColumnType::Byte},
                  {"Int", ColumnType::Integer},
                  {"Big", ColumnType::Long},
                  {"Money", ColumnType::Currency},
                  {"Ratio", ColumnType::Single},
                  {"Amount", ColumnType::Double},
                  {"When", ColumnType::DateTime},
                  {"Code", ColumnType::Guid},
                  {"Price", ColumnType::Numeric, 0, false, 18, 4},
                  {"Name", ColumnType::Text, 20},
                  {"Raw", ColumnType::Binary, 16},
                  {"Notes", ColumnType::Memo},
                  {"Blob", ColumnType::Ole}});
    return file;
}

RowId rowWithId(DatabaseEditor& editor, const std::string& table, int32_t id)
{
    Table t = editor.database().table(table);
    // Linear scan for the row whose "id" column equals id; throws NotFound when none matches.
    for (RowId rowId : t.rowIds())
        if (t.row(rowId).value("id") == Value(id))
            return rowId;
    throw Error(ErrorKind::NotFound, "no row " + std::to_string(id));
}

}  // namespace morvik::jet::testing
