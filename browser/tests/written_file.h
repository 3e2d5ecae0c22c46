#pragma once

// What the end-to-end tests read back from a database file the main window
// wrote: the records as mdbtools reads them and as the engine reads them from
// a fresh open of the file, and the engine's structure check.
#include "opendlg/tests/qt_printers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <ostream>

namespace morvik::testing {

// One record: field name to value. Null fields are absent; numbers (Yes/No as
// 1 and 0) are doubles, dates read "YYYY-MM-DD HH:MM:SS", long binary values
// are lowercase hex.
using Record = QVariantMap;

// The records of `table` as mdb-json (and mdb-export for long binary values) lists them.
QList<Record> mdbJsonRecords(const QString& file, const QString& table);

// The records of `table` as the engine reads them, in stored order.
QList<Record> engineRecords(const QString& file, const QString& table);

// The engine's records of `table`, in stored order. The test fails when
// mdbtools does not list the same records or the file's structure check
// finds a fault.
QList<Record> readBack(const QString& file, const QString& table);

// Every byte of the file: a change the program refused must leave all of them.
QByteArray fileBytes(const QString& file);

}  // namespace morvik::testing

// Failing expectations show records as field=value lists.
inline void PrintTo(const QVariantMap& record, std::ostream* out)
{
    *out << '{';
    for (auto field = record.cbegin(); field != record.cend(); ++field)
        *out << (field == record.cbegin() ? "" : ", ") << field.key().toStdString() << '='
             << field.value().toString().left(40).toStdString();
    *out << '}';
}

inline void PrintTo(const QVariant& value, std::ostream* out)
{
    *out << value.typeName() << ' ' << value.toString().left(40).toStdString();
}
