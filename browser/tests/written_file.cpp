/*
 * Reads back a database file through two independent readers and compares them. run starts an
 * mdbtools program and collects its output. mdbJsonRecords parses mdb-json's one-object-per-line
 * output and fills in long binary values from mdb-export's CSV. engineRecords reads the same table
 * with the jet engine into the same Record form. readBack runs the engine's structure check and
 * then pairs each engine record with an unused mdbtools record. Failures go through gtest's
 * non-fatal ADD_FAILURE and EXPECT, so one test collects every mismatch.
 */
#include "written_file.h"

#include "jet/database.h"
#include "jet/error.h"
#include "jet/structure_check.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace morvik::testing {

namespace {

// Passed as both the date and the time format, so every date-time column prints in one form that
// can be compared with the engine's text.
const QString kDateFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");  // the engine's date text

// Waits up to two minutes. A hang or a nonzero exit is recorded as a failure, but the output is
// still returned, so the caller carries on and reports further mismatches.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString() << " did not finish";
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// mdb-export's rows: fields separated by commas, texts in double quotes that
// are doubled inside and may hold line breaks.
QList<QStringList> csvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // A small state machine. Inside quotes, a doubled quote yields one quote and a single quote
    // ends the quoting. Outside quotes, commas end fields and newlines end rows. Example: a,"b""c"
    // gives the fields a and b"c.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n') {
            rows << (row << field);
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no trailing newline; text that ends in a newline adds nothing
    // here.
    if (!row.isEmpty() || !field.isEmpty())
        rows << (row << field);
    return rows;
}

// Puts an engine value into the form mdb-json's JSON gives. Booleans become 1.0 or 0.0. Texts,
// GUIDs, bytes and dates become their text. Every other value becomes the double its text parses
// to.
QVariant recordValue(const jet::Value& value)
{
    if (value.is<bool>())
        return value.as<bool>() ? 1.0 : 0.0;
    const QString text = QString::fromStdString(value.toText());
    if (value.is<std::string>() || value.is<jet::Guid>() || value.is<jet::Bytes>() || value.is<jet::DateTime>())
        return text;
    return text.toDouble();
}

bool sameValue(const QVariant& ours, const QVariant& theirs)
{
    // Only a pair of doubles gets a tolerance; mixed types and texts must match exactly.
    if (ours.typeId() == QMetaType::Double && theirs.typeId() == QMetaType::Double) {
        // The tolerance is 1e-6 of the larger magnitude, and at least 1e-6. Example: 3.14159 and
        // 3.1415901 differ by 1e-7 and count as the same.
        const double a = ours.toDouble(), b = theirs.toDouble();
        // mdb-json prints singles with fewer digits than they hold.
        return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)});
    }
    return ours == theirs;
}

bool sameRecord(const Record& ours, const Record& theirs)
{
    // Both records must name the same fields. Null fields are absent on both sides, so a null on
    // one side and a value on the other fails here.
    if (ours.keys() != theirs.keys())
        return false;
    for (auto field = ours.cbegin(); field != ours.cend(); ++field)
        if (!sameValue(field.value(), theirs.value(field.key())))
            return false;
    return true;
}

std::string describe(const Record& record)
{
    QStringList parts;
    for (auto field = record.cbegin(); field != record.cend(); ++field)
        parts << field.key() + '=' + field.value().toString().left(60) +
                     (field.value().toString().size() > 60 ? QStringLiteral("… (%1)").arg(field.value().toString().size()) : QString());
    return parts.join(", ").toStdString();
}

}  // namespace

QList<Record> mdbJsonRecords(const QString& file, const QString& table)
{
    QList<Record> records;
    // Blank lines, such as the one after the last newline, are skipped.
    for (const QByteArray& line : run("mdb-json", {"-D", kDateFormat, "-T", kDateFormat, file, table}).split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_TRUE(document.isObject()) << "mdb-json printed " << line.toStdString() << ": "
                                         << error.errorString().toStdString();
        records << document.object().toVariantMap();
    }
    // mdb-json shows long binary values as empty texts; mdb-export lists the
    // same rows in the same order with them in hex.
    const QList<QStringList> exported = csvRows(QString::fromUtf8(run("mdb-export", {"-b", "hex", file, table})));
    // The first exported row is the header, hence one row more than records. When the counts
    // differ, rows cannot be paired by position, so the hex fill-in is skipped.
    if (exported.size() != records.size() + 1) {
        ADD_FAILURE() << "mdb-export listed " << exported.size() - 1 << " rows, mdb-json " << records.size();
        return records;
    }
    const QStringList names = exported.first();
    // Only fields whose mdb-json text is empty (an absent key also reads as empty) take
    // mdb-export's text. It is lowercased to match the Record rule of lowercase hex.
    for (qsizetype row = 0; row < records.size(); ++row)
        for (qsizetype column = 0; column < names.size() && column < exported[row + 1].size(); ++column)
            if (records[row].value(names[column]).toString().isEmpty() && !exported[row + 1][column].isEmpty())
                records[row].insert(names[column], exported[row + 1][column].toLower());
    return records;
}

QList<Record> engineRecords(const QString& file, const QString& tableName)
{
    QList<Record> records;
    try {
        auto db = jet::Database::open(file.toStdString());
        jet::Table table = db->table(tableName.toStdString());
        // Rows come in the engine's stored order. Null columns are left out to keep the Record
        // rule that null fields are absent.
        for (const jet::RowId id : table.rowIds()) {
            const jet::Row row = table.row(id);
            Record record;
            for (size_t column = 0; column < table.columns().size(); ++column) {
                const jet::Value value = row.value(column);
                if (!value.isNull())
                    record.insert(QString::fromStdString(table.columns()[column].name), recordValue(value));
            }
            records << record;
        }
    } catch (const jet::Error& error) {
        ADD_FAILURE() << "the engine cannot read " << tableName.toStdString() << ": " << error.what();
    }
    return records;
}

QList<Record> readBack(const QString& file, const QString& table)
{
    // The structure check opens the file by itself, so a failure there still lets the record
    // comparison run.
    try {
        auto db = jet::Database::open(file.toStdString());
        jet::checkStructure(*db);
    } catch (const jet::Error& error) {
        ADD_FAILURE() << "structure check of " << file.toStdString() << ": " << error.what();
    }
    const QList<Record> ours = engineRecords(file, table);
    QList<Record> theirs = mdbJsonRecords(file, table);
    EXPECT_EQ(ours.size(), theirs.size()) << "records of " << table.toStdString();
    // mdbtools lists a row that moved to another page where it lies now, the
    // engine where it was stored first; so each record needs a counterpart.
    for (const Record& record : ours) {
        // Order is not compared. Each engine record takes the first equal mdbtools record that is
        // still unused.
        const auto match = std::find_if(theirs.begin(), theirs.end(),
                                        [&](const Record& other) { return sameRecord(record, other); });
        if (match == theirs.end()) {
            std::string listed;
            for (const Record& other : theirs)
                listed += "\n  " + describe(other);
            ADD_FAILURE() << "mdb-json has no record\n  " << describe(record) << "\namong" << listed;
            continue;
        }
        // Erasing the match means duplicate engine records need as many separate counterparts.
        theirs.erase(match);
    }
    return ours;
}

QByteArray fileBytes(const QString& file)
{
    // A file that cannot be opened is recorded as a failure and yields an empty array.
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    return in.readAll();
}

}  // namespace morvik::testing
