// Types of a statement's result columns. A column that is a table's column
// unchanged keeps that column's type and exact values (Currency, Decimal,
// dates, Yes/No); any other column is typed from the values SQLite gives:
// Long for whole numbers within 32 bits, Double for other numbers, Text,
// Binary; Text when its values mix text with other kinds.
#pragma once

#include <map>
#include <optional>
#include <sqlite3.h>
#include <vector>

#include "jet/database.h"
#include "jet/sql/sql_session.h"

namespace morvik::jet::sql {

class ResultTyping {
public:
    // Reads the result's column names and where they come from.
    ResultTyping(Database& database, sqlite3_stmt* statement);

    // The values of the row the statement stands on.
    std::vector<Value> row(sqlite3_stmt* statement);
    // The columns' types once every row is read; converts the values of
    // columns whose types were decided by the values.
    std::vector<ResultColumn> finish(std::vector<std::vector<Value>>& rows);

private:
    struct Column {
        ResultColumn info;
        std::optional<ColumnDefinition> origin;
        bool mixed = false;  // a value did not fit the origin's type
    };
    std::vector<Column> columns_;
};

}  // namespace morvik::jet::sql
