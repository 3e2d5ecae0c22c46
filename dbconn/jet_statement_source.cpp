/*
 * A SELECT's columns and rows are held in memory, and the constructor decides once whether they
 * can be written back to one table. Each write finds the table row by key values, calls the
 * editor, and copies the stored values back into the in-memory row. removed_ runs in step with
 * rows_ and marks deleted records, which keep their index.
 */
#include "jet_statement_source.h"

#include "db_error.h"
#include "jet_errors.h"

#include "jet/rows/column_facts.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/indexes/index_key.h"

#include <algorithm>
#include <cctype>

namespace morvik {

namespace {

// Case folding is per byte through std::tolower on unsigned char, and the lengths must match; for
// example, "ID" equals "id".
bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

FieldInfo fieldOf(jet::Database& db, const jet::sql::ResultColumn& column)
{
    FieldInfo info;
    info.name = QString::fromStdString(column.name);
    info.type = column.adoType;
    // A computed column has no source table, so it keeps only its name and type; the other
    // FieldInfo members keep their defaults.
    if (!column.table)
        return info;
    const jet::CatalogObject* object = db.catalog().findTable(*column.table);
    const jet::Table table = db.table(*object);
    const jet::ObjectProperties properties = db.properties(*object);
    for (const jet::ColumnDefinition& c : table.columns()) {
        // Here column names are matched exactly, with case counting, unlike sameName. When nothing
        // matches, the info stays at its defaults.
        if (c.name != *column.column)
            continue;
        const jet::ColumnFacts facts = jet::columnFacts(c, jet::readColumnProperties(properties.column(c.name)));
        info.nullable = facts.isNullable;
        info.autoIncrement = c.isAutoNumber();
        info.definedSize = c.maxLength();
        info.precision = int(facts.numericPrecision.value_or(0));
        info.scale = int(facts.numericScale.value_or(0));
    }
    return info;
}

}  // namespace

JetStatementSource::JetStatementSource(jet::Database& db, jet::DatabaseEditor* editor, std::string readOnlyReason,
                                       jet::sql::StatementResult result)
    : db_(&db), editor_(editor), readOnlyReason_(std::move(readOnlyReason)), columns_(std::move(result.columns)),
      rows_(std::move(result.rows)), removed_(rows_.size(), false)
{
    // Field info is built for every column before writability is judged, so a read-only result
    // still describes its fields fully.
    translateJetErrors([&] {
        for (const jet::sql::ResultColumn& column : columns_)
            fields_.push_back(fieldOf(db, column));
        // A join, or a result that reads no table, can never be written.
        if (result.tablesRead.size() != 1) {
            notWritable_ = "the result does not show the records of one table";
            return;
        }
        const std::string& name = result.tablesRead.front();
        const jet::Table table = db.table(name);
        // The primary key's columns identify a record; without a key, all columns together.
        std::vector<std::string> key;
        // Key columns are taken in the primary key index's column order.
        for (const jet::IndexDefinition& index : table.definition().indexes)
            if (index.isPrimaryKey())
                for (const jet::IndexColumn& c : index.columns)
                    key.push_back(c.columnName);
        // Without a primary key every column forms the key, so a result that leaves out any column
        // of the table stays read-only.
        if (key.empty())
            for (const jet::ColumnDefinition& c : table.columns())
                key.push_back(c.name);
        for (const std::string& keyColumn : key) {
            // A key column counts only when the result shows it as a column of that same table; a
            // computed column with the same name does not qualify.
            const auto field = std::find_if(columns_.begin(), columns_.end(), [&](const jet::sql::ResultColumn& c) {
                return c.table && sameName(*c.table, name) && c.column && sameName(*c.column, keyColumn);
            });
            if (field == columns_.end()) {
                notWritable_ = "the result does not show column " + keyColumn + " that identifies the records of " + name;
                return;
            }
            // keyFields_ holds result positions, in the same order as key.
            keyFields_.push_back(int(field - columns_.begin()));
        }
        // table_ is set only when every check passes. Each early return leaves notWritable_
        // non-empty, so whyReadOnly returns before it dereferences table_.
        table_ = name;
    });
}

DbValue JetStatementSource::value(std::int64_t row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= int(fields_.size()))
        throw DbError("no such row or field");
    if (removed_[size_t(row)])
        throw DbError("the record has been deleted");
    return rows_[size_t(row)][size_t(field)];
}

std::string JetStatementSource::whyReadOnly() const
{
    if (!notWritable_.empty())
        return notWritable_;
    // The reading-only reason takes precedence over the engine's index-key limits.
    if (!editor_)
        return "the database is open for reading only: " + readOnlyReason_;
    // The index key check runs again on each call, reading the table definition afresh.
    const jet::TableDefinition& definition = translateJetErrors([&] { return db_->table(*table_); }).definition();
    if (const std::string reason = jet::indexKeysUnsupportedReason(definition); !reason.empty())
        return "table " + *table_ + ": " + reason;
    return {};
}

bool JetStatementSource::canWrite() const
{
    return whyReadOnly().empty();
}

void JetStatementSource::checkWritable() const
{
    const std::string why = whyReadOnly();
    if (!why.empty())
        throw DbError("this result cannot be written: " + why);
}

std::vector<jet::ColumnValue> JetStatementSource::columnValues(const FieldChanges& changes) const
{
    std::vector<jet::ColumnValue> values;
    for (const auto& [field, value] : changes) {
        if (field < 0 || field >= int(fields_.size()))
            throw DbError("no such field");
        const jet::sql::ResultColumn& column = columns_[size_t(field)];
        // Only columns of table_ can be written; a computed value or a column from another table
        // throws before anything is written.
        if (!column.table || !sameName(*column.table, *table_))
            throw DbError("field " + column.name + " is computed and cannot be written");
        values.push_back({*column.column, value});
    }
    return values;
}

// The table row whose key values are the record's, when exactly one row has them.
jet::RowId JetStatementSource::locate(std::int64_t row) const
{
    if (row < 0 || row >= rowCount())
        throw DbError("no such record");
    if (removed_[size_t(row)])
        throw DbError("the record has been deleted");
    return translateJetErrors([&] {
        const jet::Table table = db_->table(*table_);
        // For each key field, positions gets the matching table column position, matched exactly
        // by name.
        std::vector<size_t> positions;
        for (int field : keyFields_)
            for (size_t i = 0; i < table.columns().size(); ++i)
                if (table.columns()[i].name == *columns_[size_t(field)].column)
                    positions.push_back(i);
        std::optional<jet::RowId> found;
        // Every row of the table is scanned and compared with the key values the result holds. If
        // another write has changed a key column, the record is reported as no longer in the
        // table.
        for (jet::RowId id : table.rowIds()) {
            const jet::Row candidate = table.row(id);
            bool same = true;
            for (size_t k = 0; k < keyFields_.size() && same; ++k)
                same = candidate.value(positions[k]) == rows_[size_t(row)][size_t(keyFields_[k])];
            if (!same)
                continue;
            // A second match means the key does not identify the record. For example, a table
            // without a primary key can hold two identical rows, and neither can then be changed
            // or deleted through this result.
            if (found)
                throw DbError("the record cannot be told apart from another record of " + *table_ +
                              " with the same values");
            found = id;
        }
        if (!found)
            throw DbError("the record is no longer in table " + *table_);
        return *found;
    });
}

// Reads the record's values of table columns back from the table.
void JetStatementSource::refresh(std::int64_t row, jet::RowId id)
{
    translateJetErrors([&] {
        const jet::Table table = db_->table(*table_);
        const jet::Row stored = table.row(id);
        for (size_t field = 0; field < columns_.size(); ++field) {
            const jet::sql::ResultColumn& column = columns_[field];
            // Computed columns keep the values the query gave them.
            if (column.table && sameName(*column.table, *table_))
                rows_[size_t(row)][field] = stored.value(*column.column);
        }
    });
}

void JetStatementSource::update(std::int64_t row, const FieldChanges& changes)
{
    checkWritable();
    // The row is located before anything is written, so a record that cannot be found leaves the
    // table untouched.
    const jet::RowId id = locate(row);
    const auto values = columnValues(changes);
    translateJetErrors([&] { editor_->update(*table_, id, values); });
    // Reading back makes the in-memory row show what the table now holds, including changed key
    // values, which the next locate compares with.
    refresh(row, id);
}

std::int64_t JetStatementSource::insert(const FieldChanges& values)
{
    checkWritable();
    const auto columnValuesToInsert = columnValues(values);
    const jet::RowId id = translateJetErrors([&] { return editor_->insert(*table_, columnValuesToInsert); });
    // The new row starts as null DbValues and is filled by refresh; computed columns stay null.
    rows_.emplace_back(fields_.size());
    removed_.push_back(false);
    refresh(rowCount() - 1, id);
    return rowCount() - 1;
}

void JetStatementSource::remove(std::int64_t row)
{
    checkWritable();
    const jet::RowId id = locate(row);
    translateJetErrors([&] { editor_->remove(*table_, id); });
    // The row stays in rows_, so the indexes of later records do not shift.
    removed_[size_t(row)] = true;
}

bool JetStatementSource::isRemoved(std::int64_t row) const
{
    return row >= 0 && row < std::int64_t(removed_.size()) && removed_[size_t(row)];
}

bool JetStatementSource::hasRemovedRows() const
{
    return std::find(removed_.begin(), removed_.end(), true) != removed_.end();
}

}  // namespace morvik
