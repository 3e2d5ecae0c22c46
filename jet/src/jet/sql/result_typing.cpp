/*
 * Decides the type of each result column of a statement. The constructor finds which columns come
 * straight from a table column. row() then converts each value to that column's type until one
 * value does not fit, which marks the column mixed for the rest of the result. finish(), called
 * once every row is collected, types the remaining columns from their values and rewrites those
 * values to match, so the rows it receives must be the ones row() returned, in column order.
 */
#include "jet/sql/result_typing.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "jet/rows/column_facts.h"
#include "jet/sql/sqlite_values.h"

namespace morvik::jet::sql {

namespace {

// Field.Type codes that finish gives to columns typed by their values; origin columns get theirs
// from adoFieldType.
constexpr int kAdoLong = 3;
constexpr int kAdoDouble = 5;
constexpr int kAdoText = 202;
constexpr int kAdoBinary = 204;

// Letters compare without case, so an origin name matches its definition whatever its spelling.
bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A value of a column's own type as SQLite's storage class would give it.
Value generic(const Value& v)
{
    // A column can turn mixed after some rows were already typed from its origin, so those earlier
    // values are brought down to the kinds valueFromSqlite gives before finish scans them;
    // Currency and Decimal go through their text into a double, which rounds a value with more
    // digits than a double holds.
    if (v.is<bool>())
        return Value(int32_t(v.as<bool>() ? 1 : 0));
    if (v.is<uint8_t>())
        return Value(int32_t(v.as<uint8_t>()));
    if (v.is<int16_t>())
        return Value(int32_t(v.as<int16_t>()));
    if (v.is<float>())
        return Value(double(v.as<float>()));
    if (v.is<DateTime>())
        return Value(v.as<DateTime>().days);
    if (v.is<Currency>() || v.is<Decimal>())
        return Value(std::strtod(v.toText().c_str(), nullptr));
    if (v.is<Guid>())
        return Value(v.toText());
    return v;
}

}  // namespace

ResultTyping::ResultTyping(Database& database, sqlite3_stmt* statement)
{
    const int count = sqlite3_column_count(statement);
    std::map<std::string, int> nameUses;
    for (int i = 0; i < count; ++i) {
        Column column;
        column.info.name = sqlite3_column_name(statement, i);
        // SQLite gives no table or origin name for a result column that is an expression, so such
        // a column has no origin and is typed by its values.
        const char* table = sqlite3_column_table_name(statement, i);
        const char* origin = sqlite3_column_origin_name(statement, i);
        if (table && origin) {
            try {
                // The last matching definition wins; info.table takes the catalog's spelling of
                // the table's name.
                for (const ColumnDefinition& c : database.table(table).columns())
                    if (sameName(c.name, origin)) {
                        column.origin = c;
                        column.info.table = database.catalog().findTable(table)->name;
                        column.info.column = c.name;
                    }
            } catch (const std::exception&) {
                // Not one of the database's tables: typed by its values.
            }
        }
        // Names are counted before any are prefixed, so two id columns from Orders and Customers
        // become Orders.id and Customers.id, while a column of the same name without a table keeps
        // its bare name.
        ++nameUses[column.info.name];
        columns_.push_back(std::move(column));
    }
    // Columns of the same name from joined tables are told apart as Access does: Table1.id, Table2.id.
    for (Column& column : columns_)
        if (nameUses[column.info.name] > 1 && column.info.table)
            column.info.name = *column.info.table + "." + column.info.name;
}

std::vector<Value> ResultTyping::row(sqlite3_stmt* statement)
{
    std::vector<Value> values;
    values.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        sqlite3_value* v = sqlite3_column_value(statement, int(i));
        // Once a value does not fit the origin's type the column stays mixed: later values come
        // generic, and finish converts the earlier ones.
        if (column.origin && !column.mixed) {
            if (std::optional<Value> typed = valueForColumnType(v, *column.origin)) {
                values.push_back(std::move(*typed));
                continue;
            }
            column.mixed = true;
        }
        values.push_back(valueFromSqlite(v));
    }
    return values;
}

std::vector<ResultColumn> ResultTyping::finish(std::vector<std::vector<Value>>& rows)
{
    std::vector<ResultColumn> result;
    for (size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        if (column.origin && !column.mixed) {
            column.info.adoType = adoFieldType(column.origin->type);
            result.push_back(column.info);
            continue;
        }
        // A mixed or computed column no longer holds the table column's values as that column
        // types them, so it drops its table and column.
        column.info.table.reset();
        column.info.column.reset();
        bool anyText = false, anyDouble = false, anyLong = false, anyBytes = false;
        for (auto& row : rows) {
            row[i] = generic(row[i]);
            anyText |= row[i].is<std::string>();
            anyDouble |= row[i].is<double>();
            anyLong |= row[i].is<int32_t>();
            anyBytes |= row[i].is<Bytes>();
        }
        // Numbers count as one kind. Whole numbers with reals give Double, numbers with bytes give
        // Text, and a column of only Nulls is Text as well: 1 and 2.5 give Double with 1 turned
        // into 1.0, while 1 and "a" give Text with 1 turned into "1".
        const bool mixedKinds = int(anyText) + int(anyDouble || anyLong) + int(anyBytes) > 1;
        if (anyText || mixedKinds || !(anyDouble || anyLong || anyBytes))
            column.info.adoType = kAdoText;
        else if (anyBytes)
            column.info.adoType = kAdoBinary;
        else
            column.info.adoType = anyDouble ? kAdoDouble : kAdoLong;
        for (auto& row : rows) {
            Value& v = row[i];
            if (v.isNull())
                continue;
            if (column.info.adoType == kAdoText && !v.is<std::string>())
                v = Value(v.toText());
            else if (column.info.adoType == kAdoDouble && v.is<int32_t>())
                v = Value(double(v.as<int32_t>()));
        }
        result.push_back(column.info);
    }
    return result;
}

}  // namespace morvik::jet::sql
