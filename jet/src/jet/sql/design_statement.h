// Statements that change the design of a database, parsed from Jet SQL:
//
//   CREATE TABLE [Orders] ([Id] COUNTER PRIMARY KEY, [Name] TEXT(50) NOT NULL DEFAULT "x",
//                          [Total] CURRENCY, CONSTRAINT [ByName] UNIQUE ([Name]))
//   CREATE [UNIQUE] INDEX [ByTotal] ON [Orders] ([Total] DESC) [WITH PRIMARY | DISALLOW NULL | IGNORE NULL]
//   ALTER TABLE [Orders] ALTER [COLUMN] [Name] SET DEFAULT "y"      (or DROP DEFAULT)
//   DROP TABLE [Orders]
//   DROP INDEX [ByTotal] ON [Orders]
//
// Only the shape of the statement is checked here; whether the tables and
// columns exist is the engine's business when it carries the statement out.
// A default's expression is kept as the user typed it, because that text is
// what the database stores as the column's DefaultValue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jet/rows/column_type.h"

namespace morvik::jet::sql {

struct ColumnSpec {
    std::string name;
    ColumnType type = ColumnType::Text;
    uint16_t length = 0;  // Text: characters; Binary: bytes; 0 for the other types
    uint8_t precision = 0, scale = 0;  // Decimal
    bool autoNumber = false;            // COUNTER / AUTOINCREMENT (Long)
    bool notNull = false;
    std::optional<std::string> defaultExpression;
};

struct KeyColumn {
    std::string name;
    bool ascending = true;
};

struct IndexSpec {
    std::string name;  // empty: the engine names it
    std::vector<KeyColumn> columns;
    bool primaryKey = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;  // DISALLOW NULL
};

struct CreateTable {
    std::string table;
    std::vector<ColumnSpec> columns;
    std::vector<IndexSpec> indexes;  // from PRIMARY KEY and UNIQUE constraints
};

struct CreateIndex {
    std::string table;
    IndexSpec index;
};

struct DropTable {
    std::string table;
};

struct DropIndex {
    std::string table;
    std::string index;
};

struct SetColumnDefault {
    std::string table;
    std::string column;
    std::optional<std::string> expression;  // none: DROP DEFAULT
};

using DesignStatement = std::variant<CreateTable, CreateIndex, DropTable, DropIndex, SetColumnDefault>;

// Whether the statement starts with CREATE, ALTER or DROP.
bool isDesignStatement(std::string_view jetSql);

// Throws Error (Unsupported) naming what is wrong with a malformed statement.
DesignStatement parseDesignStatement(std::string_view jetSql);

}  // namespace morvik::jet::sql
