/*
 * Presents one SQL Server table as numbered records that are read in blocks and written one record
 * at a time. The constructor reads every record's key values once into keys_, using the primary
 * key or, without one, every comparable column. A record's row number is its place in keys_, and
 * removed_ flags deleted rows instead of shifting the rest. record() loads the block around a row
 * into block_, matching the server's records to rows by their key values. Updates and deletes find
 * their record by key, updates also by the changed fields' old values, and each write runs in its
 * own transaction that must touch exactly one record.
 */
#include "sqlserver_table_source.h"

#include "db_error.h"
#include "sql_identifier.h"
#include "sqlserver_types.h"
#include "tds_session.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace morvik {

namespace {

// Key values as one text, to find a record's rows in a block by hashing.
std::string keyText(const std::vector<DbValue>& key)
{
    // A leading marker byte tells a null from a value whose text is empty, and a separator byte
    // ends each value, so the keys (null, "") and ("", null) give different texts.
    std::string text;
    for (const DbValue& v : key) {
        text += v.isNull() ? '\x01' : '\x02';
        text += v.toText();
        text += '\x1f';
    }
    return text;
}

// SQL Server takes at most 2100 parameters in one statement.
constexpr std::int64_t kParameterBudget = 2000;

// The bracketed names of the chosen fields, in the order that which lists them, joined by commas.
QString fieldList(const std::vector<FieldInfo>& fields, const std::vector<int>& which)
{
    QStringList names;
    for (int f : which)
        names << bracketedName(fields[size_t(f)].name);
    return names.join(QStringLiteral(", "));
}

// A rollback that runs unless the write was committed.
struct Transaction {
    TdsSession& session;
    bool open = false;
    // If BEGIN throws, open stays false and the destructor sends nothing.
    explicit Transaction(TdsSession& s) : session(s)
    {
        session.run(QStringLiteral("BEGIN TRANSACTION"));
        open = true;
    }
    void commit()
    {
        session.run(QStringLiteral("COMMIT TRANSACTION"));
        open = false;
    }
    ~Transaction()
    {
        // Acts only while uncommitted, so an exception between BEGIN and commit undoes the write;
        // nothing is sent over a lost connection.
        if (open && !session.lost()) {
            try {
                session.run(QStringLiteral("ROLLBACK TRANSACTION"));
            } catch (...) {
                // The server rolls back an open transaction when the connection ends.
            }
        }
    }
};

}  // namespace

SqlServerTableSource::SqlServerTableSource(TdsSession& session, const QString& table)
    : session_(session), table_(table), quotedTable_(bracketedName(table))
{
    SqlServerCatalog catalog(session);
    const std::vector<SqlServerColumn> columns = catalog.columns(table);
    if (columns.empty())
        throw DbError(("there is no table named " + table).toStdString());
    for (const SqlServerColumn& c : columns)
        fields_.push_back(c.fieldInfo());
    // Primary key columns are matched to fields by name without case, so keyFields_ follows the
    // key's order. Without a primary key, every field of a comparable type becomes part of the
    // key.
    for (const QString& name : catalog.primaryKey(table))
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                keyFields_.push_back(int(i));
    const bool hasKey = !keyFields_.empty();
    primaryKey_ = hasKey;
    if (!hasKey)
        for (size_t i = 0; i < fields_.size(); ++i)
            if (!isIncomparableAdoType(fields_[i].type))
                keyFields_.push_back(int(i));
    // A table whose columns are all of incomparable types, and which has no primary key, cannot
    // address single records and is refused.
    if (keyFields_.empty())
        throw DbError(("table " + table + " has no column that can tell its records apart").toStdString());
    // Only key columns are read. ORDER BY is added for a real primary key, so a single-column key
    // is read in ascending order, which loadBlock's range read relies on.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(fieldList(fields_, keyFields_), quotedTable_);
    if (hasKey)
        sql += QStringLiteral(" ORDER BY ") + fieldList(fields_, keyFields_);
    TdsResult result = session_.run(sql);
    keys_ = std::move(result.rows);
    // One flag per row; removed_ grows together with keys_.
    removed_.assign(keys_.size(), false);
}

// Rows out of range and rows already deleted are both refused with a DbError.
void SqlServerTableSource::checkRow(std::int64_t row) const
{
    if (row < 0 || row >= rowCount())
        throw DbError("no such record");
    if (removed_[size_t(row)])
        throw DbError("the record has been deleted");
}

// Appends one parameter per non-null key value to the caller's list, in key order, so it must be
// called where its ? markers fall in the statement. A null value is matched with IS NULL and takes
// no parameter. The key (7, null) on fields id and code gives "[id] = ? AND [code] IS NULL" with
// parameter 7.
QString SqlServerTableSource::keyCondition(const std::vector<DbValue>& key, std::vector<TdsParameter>& parameters) const
{
    QStringList terms;
    for (size_t k = 0; k < keyFields_.size(); ++k) {
        const FieldInfo& field = fields_[size_t(keyFields_[k])];
        if (key[k].isNull()) {
            terms << bracketedName(field.name) + QStringLiteral(" IS NULL");
        } else {
            terms << bracketedName(field.name) + QStringLiteral(" = ?");
            parameters.push_back({key[k], field.type});
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

void SqlServerTableSource::loadBlock(std::int64_t row) const
{
    // Reading straight on from the block's end doubles the block size, up to kMostBlockRows. A
    // jump elsewhere resets it to kBlockRows and starts at the multiple of kBlockRows at or below
    // the row.
    const bool readingOn = blockStart_ >= 0 && row == blockStart_ + std::int64_t(block_.size());
    nextBlockRows_ = readingOn ? std::min(nextBlockRows_ * 2, kMostBlockRows) : kBlockRows;
    // A table keyed by one column is read by the range of its keys, one pair of
    // parameters for any block; otherwise each record's key values are named.
    const bool byRange = primaryKey_ && keyFields_.size() == 1;
    // Per-record conditions cost one parameter per key column, so the block is capped to fit the
    // budget. Three key columns allow 2000 / 3 = 666 records, never fewer than one and never more
    // than nextBlockRows_.
    const std::int64_t perBlock =
        byRange ? nextBlockRows_
                : std::clamp<std::int64_t>(kParameterBudget / std::int64_t(keyFields_.size()), 1, nextBlockRows_);
    const std::int64_t start = readingOn ? row : row / kBlockRows * kBlockRows;
    const std::int64_t end = std::min(rowCount(), start + perBlock);
    std::vector<TdsParameter> parameters;
    QString condition;
    std::optional<std::int64_t> first, last;
    QStringList alternatives;
    // Deleted rows are skipped; first and last are the live rows that bound the range read.
    for (std::int64_t r = start; r < end; ++r) {
        if (removed_[size_t(r)])
            continue;
        first = first.value_or(r);
        last = r;
        if (!byRange)
            alternatives << QLatin1Char('(') + keyCondition(keys_[size_t(r)], parameters) + QLatin1Char(')');
    }
    // block_ is reset and blockStart_ cleared before the query, so a query that throws leaves no
    // block and the next read loads again.
    block_.assign(size_t(end - start), {});
    blockStart_ = -1;
    // When every row in the span is deleted, nothing is read and the block holds only empty
    // records.
    if (!first) {
        blockStart_ = start;
        return;
    }
    if (byRange) {
        const FieldInfo& key = fields_[size_t(keyFields_.front())];
        condition = bracketedName(key.name) + QStringLiteral(" >= ? AND ") + bracketedName(key.name) +
                    QStringLiteral(" <= ?");
        // The keys were read in ascending order, so the live rows lie between first and last.
        // Records that others added inside the range come back too and are dropped below.
        parameters.push_back({keys_[size_t(*first)].front(), key.type});
        parameters.push_back({keys_[size_t(*last)].front(), key.type});
    } else {
        condition = alternatives.join(QStringLiteral(" OR "));
    }
    std::vector<int> all(fields_.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    const TdsResult result = session_.run(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(fieldList(fields_, all), quotedTable_, condition), parameters);
    // Each record goes to the rows whose key values it holds; records added
    // by others since the keys were read hold none and are left out.
    std::unordered_multimap<std::string, std::int64_t> rowsByKey;
    // A multimap, because without a primary key identical records share a key text, and each of
    // their rows gets the same record.
    for (std::int64_t r = start; r < end; ++r)
        if (!removed_[size_t(r)])
            rowsByKey.emplace(keyText(keys_[size_t(r)]), r);
    std::vector<DbValue> key(keyFields_.size());
    for (const auto& record : result.rows) {
        for (size_t k = 0; k < keyFields_.size(); ++k)
            key[k] = record[size_t(keyFields_[k])];
        // The hash only narrows the search; the key values themselves are compared before a record
        // is stored.
        const auto [first, last] = rowsByKey.equal_range(keyText(key));
        for (auto it = first; it != last; ++it)
            if (keys_[size_t(it->second)] == key)
                block_[size_t(it->second - start)] = record;
    }
    blockStart_ = start;
}

const std::vector<DbValue>& SqlServerTableSource::record(std::int64_t row) const
{
    checkRow(row);
    // A row outside the current block loads the block around it; rows inside it are served from
    // memory without a query.
    if (blockStart_ < 0 || row < blockStart_ || row >= blockStart_ + std::int64_t(block_.size()))
        loadBlock(row);
    const auto& values = block_[size_t(row - blockStart_)];
    // An empty record means the server returned nothing for the row's key: another user deleted
    // the record or changed its key.
    if (values.empty())
        throw DbError(("the record is no longer in table " + table_ + ": another user has changed or deleted it")
                          .toStdString());
    return values;
}

DbValue SqlServerTableSource::value(std::int64_t row, int field) const
{
    if (field < 0 || field >= int(fields_.size()))
        throw DbError("no such field");
    return record(row)[size_t(field)];
}

void SqlServerTableSource::writeOneRow(const QString& sql, const std::vector<TdsParameter>& parameters,
                                       const char* what)
{
    // The Transaction outlives the try block, so after a refusal its rollback runs on leaving the
    // function, after blockStart_ has been reset.
    Transaction transaction(session_);
    try {
        const TdsResult result = session_.run(sql, parameters);
        // A statement that returns rows is counted by those rows; otherwise the server's affected
        // count is used.
        const long changed = result.hasRows ? long(result.rows.size()) : result.rowsAffected;
        if (changed == 0)
            throw DbError(std::string("the record was not ") + what +
                          ": another user has changed or deleted it since it was read");
        // More than one means the key condition matched several records, as duplicates in a table
        // without a primary key can; the uncommitted transaction then undoes the change to all of
        // them.
        if (changed != 1)
            throw DbError(std::string("the record was not ") + what + ": " + std::to_string(changed) +
                          " records of table " + table_.toStdString() + " hold its values");
        transaction.commit();
    } catch (...) {
        // After a refused write the records are read again when next shown, so
        // that they show what another user left there.
        blockStart_ = -1;
        throw;
    }
}

// Does nothing for a row outside the loaded block, since that record is read fresh when it is next
// shown.
void SqlServerTableSource::refreshRecord(std::int64_t row)
{
    // The values read before a save are what the next save of this record
    // compares with; only this record is read again, as the server stored it
    // (padded, rounded), never the other records the user sees.
    if (blockStart_ < 0 || row < blockStart_ || row >= blockStart_ + std::int64_t(block_.size()))
        return;
    std::vector<TdsParameter> parameters;
    const QString condition = keyCondition(keys_[size_t(row)], parameters);
    std::vector<int> all(fields_.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    const TdsResult result = session_.run(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(fieldList(fields_, all), quotedTable_, condition), parameters);
    // Any count other than one leaves an empty record, which record() then reports as changed by
    // another user.
    block_[size_t(row - blockStart_)] = result.rows.size() == 1 ? result.rows.front() : std::vector<DbValue>();
}

void SqlServerTableSource::update(std::int64_t row, const FieldChanges& changes)
{
    // A copy is taken because refreshRecord replaces the block's entry; record() also refuses a
    // deleted or vanished row before anything is written.
    const std::vector<DbValue> original = record(row);
    if (changes.empty())
        return;
    std::vector<TdsParameter> parameters;
    QStringList assignments;
    for (const auto& [field, value] : changes) {
        if (field < 0 || field >= int(fields_.size()))
            throw DbError("no such field");
        assignments << bracketedName(fields_[size_t(field)].name) + QStringLiteral(" = ?");
        parameters.push_back({value, fields_[size_t(field)].type});
    }
    // Parameter order matches the markers: assignments first, then key values, then the changed
    // fields' old values. Changing name from "a" to "b" on the record with id 7 gives "UPDATE [T]
    // SET [name] = ? WHERE [id] = ? AND [name] = ?" with "b", 7 and "a".
    QString condition = keyCondition(keys_[size_t(row)], parameters);
    // The fields being changed must still hold what was read.
    for (const auto& [field, value] : changes) {
        const FieldInfo& info = fields_[size_t(field)];
        // Key fields are already compared by the key condition, and fields of incomparable types
        // are left out of the comparison.
        if (isIncomparableAdoType(info.type) ||
            std::find(keyFields_.begin(), keyFields_.end(), field) != keyFields_.end())
            continue;
        const DbValue& before = original[size_t(field)];
        if (before.isNull()) {
            condition += QStringLiteral(" AND ") + bracketedName(info.name) + QStringLiteral(" IS NULL");
        } else {
            condition += QStringLiteral(" AND ") + bracketedName(info.name) + QStringLiteral(" = ?");
            parameters.push_back({before, info.type});
        }
    }
    writeOneRow(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(quotedTable_, assignments.join(QStringLiteral(", ")), condition),
                parameters, "saved");
    // The record is read again when it is next shown; its key follows the change.
    for (const auto& [field, value] : changes)
        for (size_t k = 0; k < keyFields_.size(); ++k)
            if (keyFields_[k] == field)
                keys_[size_t(row)][k] = value;
    // Runs after keys_ holds the new key, so the read finds the record under its changed key.
    refreshRecord(row);
}

std::int64_t SqlServerTableSource::insert(const FieldChanges& values)
{
    QStringList names;
    QStringList markers;
    std::vector<TdsParameter> parameters;
    for (const auto& [field, value] : values) {
        if (field < 0 || field >= int(fields_.size()))
            throw DbError("no such field");
        if (fields_[size_t(field)].autoIncrement)
            continue;  // the server numbers identity columns
        names << bracketedName(fields_[size_t(field)].name);
        markers << QStringLiteral("?");
        parameters.push_back({value, fields_[size_t(field)].type});
    }
    // The server hands back the new record's key values, including those it chose.
    QStringList returned;
    // OUTPUT returns the key fields in keyFields_ order, the same layout as the rows of keys_ that
    // the constructor read.
    for (int f : keyFields_)
        returned << QStringLiteral("INSERTED.") + bracketedName(fields_[size_t(f)].name);
    const QString output = QStringLiteral(" OUTPUT ") + returned.join(QStringLiteral(", "));
    // With no values left to give, DEFAULT VALUES is used. Otherwise OUTPUT sits between the
    // column list and VALUES, as in "INSERT INTO [T] ([name]) OUTPUT INSERTED.[id] VALUES (?)".
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1%2 DEFAULT VALUES").arg(quotedTable_, output)
                            : QStringLiteral("INSERT INTO %1 (%2)%3 VALUES (%4)")
                                  .arg(quotedTable_, names.join(QStringLiteral(", ")), output,
                                       markers.join(QStringLiteral(", ")));
    Transaction transaction(session_);
    const TdsResult result = session_.run(sql, parameters);
    // Anything but one returned row throws before the commit, so the Transaction rolls the insert
    // back.
    if (!result.hasRows || result.rows.size() != 1)
        throw DbError("the record was not added: the server did not report one new record");
    transaction.commit();
    // The new record becomes the last row; keys_ and removed_ grow together.
    keys_.push_back(result.rows.front());
    removed_.push_back(false);
    // A block that ended with the table's last record takes the new one in.
    if (blockStart_ >= 0 && blockStart_ + std::int64_t(block_.size()) == rowCount() - 1) {
        block_.emplace_back();
        refreshRecord(rowCount() - 1);
    }
    return rowCount() - 1;
}

void SqlServerTableSource::remove(std::int64_t row)
{
    checkRow(row);
    std::vector<TdsParameter> parameters;
    const QString condition = keyCondition(keys_[size_t(row)], parameters);
    writeOneRow(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedTable_, condition), parameters, "deleted");
    // The row keeps its number and is only flagged, so later rows are not renumbered and checkRow
    // refuses this one from now on.
    removed_[size_t(row)] = true;
}

bool SqlServerTableSource::isRemoved(std::int64_t row) const
{
    // A row out of range reports false rather than throwing.
    return row >= 0 && row < std::int64_t(removed_.size()) && removed_[size_t(row)];
}

bool SqlServerTableSource::hasRemovedRows() const
{
    return std::find(removed_.begin(), removed_.end(), true) != removed_.end();
}

}  // namespace morvik
