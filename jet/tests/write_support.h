// What the write tests share: reading a table back with our reader, the
// structure check, and the file's bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "built_tables.h"
#include "jet/rows/row_id.h"
#include "jet/rows/value.h"

namespace morvik::jet {
class DatabaseEditor;
}

namespace morvik::jet::sql {
class SqlSession;
}

namespace morvik::jet::testing {

struct StoredRow {
    RowId id;
    std::vector<Value> values;  // ordinal column order
};

// Opens the file afresh (as a reader would) and reads every row.
std::vector<StoredRow> readRows(const std::filesystem::path& file, const std::string& table);
// Throws when `jettool check` would fail.
void checkFile(const std::filesystem::path& file);
std::vector<uint8_t> fileBytes(const std::filesystem::path& file);
// The row of `table` whose column "id" holds `id` (the related tables of
// indexTestV2000.mdb are keyed so); throws NotFound when there is none.
RowId rowWithId(DatabaseEditor& editor, const std::string& table, int32_t id);

// The message a statement is refused with, or "no error" when it runs.
std::string errorOf(sql::SqlSession& session, const std::string& statement);

// A fixture copy with table "test" rebuilt to hold a column of every type:
// Id (AutoNumber), Flag, Small, Int, Big, Money, Ratio, Amount, When, Code,
// Price (Decimal 18,4), Name (Text 20), Raw (Binary 16), Notes (Memo), Blob (OLE).
std::filesystem::path everyTypeDatabase(const std::string& copyName = "every_type.mdb");
inline constexpr const char* kEveryTypeTable = "test";

}  // namespace morvik::jet::testing
