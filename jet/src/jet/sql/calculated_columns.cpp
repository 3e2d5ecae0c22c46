/*
 * Works out a table's calculated columns by copying the row into a one-row SQLite table in a
 * private in-memory database, then running each translated expression as a prepared SELECT against
 * it. The constructor gathers the expressions, opens the connection, registers the Jet functions
 * and morvik_row_value, creates the row table and prepares the fill statement plus one statement
 * per expression. An expression that is missing, cannot be translated or cannot be prepared stops
 * construction and sets unsupportedReason_ instead of throwing. evaluate refills the row table
 * through morvik_row_value, which reads the caller's vector through the shared RowValues pointer,
 * and writes each result back into that vector as the column's result type.
 */
#include "jet/sql/calculated_columns.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "jet/error.h"
#include "jet/rows/calculated_value.h"
#include "jet/rows/column_facts.h"
#include "jet/rows/value_encoder.h"
#include "jet/sql/dialect.h"
#include "jet/sql/jet_functions.h"
#include "jet/sql/sqlite_values.h"

namespace morvik::jet {

namespace {

// The one-row table the expressions read; a name no Access table can have.
constexpr const char* kRowTable = "__calculated_row__";

// Wraps a name in double quotes for SQLite and doubles any quote inside it, so a"b becomes "a""b".
std::string quotedName(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// The values of the row being evaluated, for morvik_row_value(n).
struct RowValues {
    // Points at the caller's row only while the fill statement runs; at any other time it is null,
    // and morvik_row_value then yields NULL.
    const std::vector<Value>* values = nullptr;
};

// SQLite callback for morvik_row_value(n): the user data is the Connection's RowValues, and an
// index outside the row, or no row at all, gives NULL instead of an error.
void rowValueFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* row = static_cast<const RowValues*>(sqlite3_user_data(context));
    const int index = sqlite3_value_int(arguments[0]);
    if (!row->values || index < 0 || size_t(index) >= row->values->size()) {
        sqlite3_result_null(context);
        return;
    }
    sql::setSqliteResult(context, (*row->values)[size_t(index)]);
}

// A double as Access turns one into a Decimal: its 15 significant digits,
// without trailing zeros after the point.
std::optional<Decimal> decimalOf15Digits(double value)
{
    // %.14e prints one digit before the point and 14 after it. 0.1 prints as 1.00000000000000e-01,
    // which gives unscaled 100000000000000 with 14 digits after the point and scale 14 - (-1) =
    // 15. Stripping the trailing zeros then leaves unscaled 1 and scale 1.
    char text[64];
    std::snprintf(text, sizeof text, "%.14e", value);  // d.dddddddddddddde±x
    const std::string s = text;
    const size_t e = s.find('e');
    // NaN and infinities print with no usable mantissa, so they give no Decimal.
    if (e == std::string::npos || !std::isfinite(value))
        return std::nullopt;
    Decimal d;
    d.negative = s[0] == '-';
    int digitsAfterPoint = 0;
    bool afterPoint = false;
    for (size_t i = 0; i < e; ++i) {
        if (s[i] == '.') {
            afterPoint = true;
        } else if (s[i] >= '0' && s[i] <= '9') {
            d.unscaled = d.unscaled * 10 + UInt128(s[i] - '0');
            digitsAfterPoint += afterPoint;
        }
    }
    // A large exponent makes the scale negative, and multiplying by ten until it reaches zero
    // keeps the value whole. For example, 1.5e20 gives scale 14 - 20 = -6, so the unscaled value
    // gains six zeros.
    int scale = digitsAfterPoint - std::stoi(s.substr(e + 1));
    while (scale < 0) {
        d.unscaled *= 10;
        ++scale;
    }
    while (scale > 0 && d.unscaled % 10 == 0) {
        d.unscaled /= 10;
        --scale;
    }
    // Returns zero instead of nullopt, so a tiny result is stored as 0 and does not raise an
    // error.
    if (scale > 28)  // past what a Decimal keeps: rounded away
        return Decimal{};
    d.scale = uint8_t(scale);
    // Keeps -0.0 from turning into a negative zero Decimal.
    if (d.unscaled == 0)
        d.negative = false;
    return d;
}

// What SQLite computed, as the result type stores it. A double becomes a
// Decimal through 15 significant digits, as Access converts one.
Value resultValue(sqlite3_value* computed, const ColumnDefinition& column)
{
    // The column is copied and retyped as its result type with its ext flags cleared, so the
    // conversions below treat it as a plain column of that type.
    ColumnDefinition result = column;
    result.type = resultType(column);
    result.typeCode = uint8_t(result.type);
    result.extFlags = 0;
    if (sqlite3_value_type(computed) == SQLITE_NULL)
        return Null{};
    // A SQLite float for a Numeric result always takes the 15-digit route; only NaN or infinity
    // reaches the error here.
    if (result.type == ColumnType::Numeric && sqlite3_value_type(computed) == SQLITE_FLOAT) {
        if (auto d = decimalOf15Digits(sqlite3_value_double(computed)))
            return *d;
        throw Error(ErrorKind::Unsupported, "the number does not fit a Decimal");
    }
    // Other values for a Numeric result are first tried at precision 28 and scale 0; when
    // valueForColumnType gives nothing, they fall through to the generic coercion.
    if (result.type == ColumnType::Numeric) {
        result.precision = 28;
        result.scale = 0;
        if (auto typed = sql::valueForColumnType(computed, result))
            return *typed;
    }
    Value value = sql::valueFromSqlite(computed);
    // For a textual result type, any value that is not text is stored as its text form and skips
    // coerceValue.
    if (isTextualType(result.type) && !value.is<std::string>())
        return Value(value.toText());
    result.extFlags = 0;
    if (result.type == ColumnType::Text)
        result.length = 0xffff;  // the column's stored length counts the wrapper
    return coerceValue(result, value);
}

}  // namespace

// Owns the SQLite handles. ~CalculatedColumns finalizes the expression statements in its body,
// which runs before connection_ is destroyed, so every statement is finalized before
// sqlite3_close. `row` is mutable so that the const evaluate can set it.
struct CalculatedColumns::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* fill = nullptr;
    mutable RowValues row;
    ~Connection()
    {
        sqlite3_finalize(fill);
        sqlite3_close(db);
    }
};

CalculatedColumns::CalculatedColumns(const TableDefinition& table, const ObjectProperties& properties)
    : table_(table)
{
    // Construction stops at the first calculated column that has no Expression property; when the
    // table has no calculated columns at all, no SQLite database is opened.
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDefinition& column = table.columns[i];
        if (!column.isCalculated())
            continue;
        const auto expression = readColumnProperties(properties.column(column.name)).expression;
        if (!expression) {
            unsupportedReason_ = "calculated column " + column.name + " has no expression";
            return;
        }
        expressions_.push_back({i, *expression, nullptr});
    }
    if (expressions_.empty())
        return;
    connection_ = std::make_unique<Connection>();
    if (sqlite3_open_v2(":memory:", &connection_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        throw Error(ErrorKind::Io, "cannot start the expression evaluator");
    sql::registerJetFunctions(connection_->db);
    // The RowValues member is the function's user data, so morvik_row_value reads whatever row
    // evaluate has set at that moment.
    sqlite3_create_function(connection_->db, "morvik_row_value", 1, SQLITE_UTF8, &connection_->row, rowValueFunction,
                            nullptr, nullptr);
    std::string create = std::string("CREATE TABLE ") + kRowTable + " (";
    std::string fill = std::string("INSERT INTO ") + kRowTable + " VALUES (";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        create += (i ? ", " : "") + quotedName(table.columns[i].name);  // no declared type: values kept as given
        // The fill statement becomes INSERT INTO the row table VALUES (morvik_row_value(0),
        // morvik_row_value(1), ...), one call per column position, so every column of the row can
        // be read by the expressions.
        fill += (i ? ", " : "") + std::string("morvik_row_value(") + std::to_string(i) + ")";
    }
    create += ")";
    fill += ")";
    if (sqlite3_exec(connection_->db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(connection_->db, fill.c_str(), -1, &connection_->fill, nullptr) != SQLITE_OK)
        throw Error(ErrorKind::Io, "cannot start the expression evaluator");
    for (Expression& expression : expressions_) {
        const std::string& name = table.columns[expression.column].name;
        std::string translated;
        try {
            // Each expression is wrapped as a Jet SELECT over the row table before translation, so
            // the column names in it resolve against that table's columns.
            translated = sql::translateJetSql("SELECT (" + expression.text + ") FROM [" + kRowTable + "]");
        } catch (const Error& error) {
            unsupportedReason_ = "the expression of calculated column " + name + " (" + expression.text +
                                 ") cannot be evaluated by the engine: " + error.what();
            return;
        }
        sqlite3_stmt* statement = nullptr;
        // On failure the statement, possibly null, is finalized, and the reason names the column,
        // its expression and SQLite's message; any later expressions keep null statements.
        if (sqlite3_prepare_v2(connection_->db, translated.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            unsupportedReason_ = "the expression of calculated column " + name + " (" + expression.text +
                                 ") cannot be evaluated by the engine: " + sqlite3_errmsg(connection_->db);
            sqlite3_finalize(statement);
            return;
        }
        expression.statement = statement;
    }
}

CalculatedColumns::~CalculatedColumns()
{
    for (Expression& expression : expressions_)
        sqlite3_finalize(static_cast<sqlite3_stmt*>(expression.statement));
}

void CalculatedColumns::evaluate(std::vector<Value>& row) const
{
    if (expressions_.empty())
        return;
    // A table with any expression that cannot be evaluated refuses every row with the recorded
    // reason.
    if (!unsupportedReason_.empty())
        throw Error(ErrorKind::Unsupported, unsupportedReason_);
    // An expression may use another calculated column's result; a pass per
    // column settles any order.
    for (size_t pass = 0; pass < expressions_.size(); ++pass) {
        // Each pass empties the row table and inserts the row as it now stands, so results from
        // one pass are read by the next. If C = B*2 is listed before B = A+1, pass one computes C
        // from B's incoming value, and pass two computes it from the B that pass one set.
        connection_->row.values = &row;
        sqlite3_exec(connection_->db, (std::string("DELETE FROM ") + kRowTable).c_str(), nullptr, nullptr, nullptr);
        sqlite3_reset(connection_->fill);
        const int filled = sqlite3_step(connection_->fill);
        connection_->row.values = nullptr;
        if (filled != SQLITE_DONE)
            throw Error(ErrorKind::Unsupported, std::string("cannot evaluate calculated columns: ") +
                                                    sqlite3_errmsg(connection_->db));
        // Each statement is reset before it steps and again after its value is read, so no
        // statement is left part-way through when the next pass deletes and refills the row table.
        for (const Expression& expression : expressions_) {
            auto* statement = static_cast<sqlite3_stmt*>(expression.statement);
            const ColumnDefinition& column = table_.columns[expression.column];
            sqlite3_reset(statement);
            const int stepped = sqlite3_step(statement);
            if (stepped != SQLITE_ROW)
                throw Error(ErrorKind::Unsupported, "cannot evaluate calculated column " + column.name + ": " +
                                                        sqlite3_errmsg(connection_->db));
            try {
                // The result goes into the caller's row; the row table only sees it when the next
                // pass refills it.
                row[expression.column] = resultValue(sqlite3_column_value(statement, 0), column);
            } catch (const Error& error) {
                // Conversion errors are rethrown as Unsupported, naming the column and its
                // expression.
                throw Error(ErrorKind::Unsupported, "calculated column " + column.name + " (" + expression.text +
                                                        "): its result does not fit: " + error.what());
            }
            sqlite3_reset(statement);
        }
    }
}

std::string calculatedColumnsUnsupportedReason(const TableDefinition& table, const ObjectProperties& properties)
{
    // Builds a throwaway evaluator only to read its reason, which still opens the database and
    // prepares every statement.
    return CalculatedColumns(table, properties).unsupportedReason();
}

}  // namespace morvik::jet
