// dbtool: the record access layer from the command line, for maintainers and tests.
//
//   dbtool tables CONN                      the tables schema rows
//   dbtool columns CONN TABLE               the columns schema of a table, as JSON lines
//   dbtool page CONN TABLE N [--filter C]   page N (40 records) as the grid shows it
//   dbtool exec CONN STATEMENT              a statement's rows, or its affected count
//   dbtool set CONN TABLE POSITION FIELD TEXT
//   dbtool add CONN TABLE FIELD=TEXT...
//   dbtool delete CONN TABLE POSITION
//
// An encrypted Access file's password comes from MORVIK_DB_PASSWORD, never
// from the command line, where other users of the machine could read it.
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/connection_string.h"
#include "dbconn/database_entry.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <exception>

using namespace morvik;

namespace {

constexpr long kPageSize = 40;

void printLine(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
}

QJsonValue cell(const Field& field)
{
    return field.isNull() ? QJsonValue() : QJsonValue(field.text());
}

// Every field of every remaining record, one JSON object per record.
void printRows(Recordset& rs)
{
    for (; !rs.Eof(); rs.MoveNext()) {
        QJsonObject row;
        for (int i = 0; i < rs.fields().Count(); ++i)
            row.insert(rs.field(i).Name(), cell(rs.field(i)));
        printLine(row);
    }
}

void openTable(Recordset& rs, Connection& cn, const QString& table)
{
    rs.setCursorLocation(adUseClient);
    rs.Open(table, cn, adOpenKeyset, adLockOptimistic);
    rs.setPageSize(kPageSize);
}

QString withPasswordFromEnvironment(const QString& connectionString)
{
    if (ConnectionString::parse(connectionString).value(kDatabasePasswordKey))
        throw DbError("the database password is read from MORVIK_DB_PASSWORD, not from the command line");
    const QByteArray password = qgetenv("MORVIK_DB_PASSWORD");
    if (password.isEmpty() || !isAccessConnectionString(connectionString))
        return connectionString;
    return withDatabasePassword(connectionString, QString::fromUtf8(password));
}

int usage()
{
    std::fputs("usage: dbtool tables CONN | columns CONN TABLE | page CONN TABLE N [--filter CRITERIA]\n"
               "       | exec CONN STATEMENT | set CONN TABLE POSITION FIELD TEXT\n"
               "       | add CONN TABLE FIELD=TEXT... | delete CONN TABLE POSITION\n"
               "An encrypted Access database's password is read from the environment variable\n"
               "MORVIK_DB_PASSWORD (never from the command line or CONN).\n",
               stderr);
    return 2;
}

long toNumber(const QString& text)
{
    bool ok = false;
    const long n = text.toLong(&ok);
    if (!ok)
        throw std::runtime_error(("not a number: " + text).toStdString());
    return n;
}

int run(const QStringList& args)
{
    if (args.size() < 2)
        return usage();
    const QString command = args[0];
    Connection cn;
    cn.Open(withPasswordFromEnvironment(args[1]));
    Recordset rs;

    if (command == "tables" && args.size() == 2) {
        auto schema = cn.OpenSchema(adSchemaTables);
        printRows(*schema);
    } else if (command == "columns" && args.size() == 3) {
        auto schema = cn.OpenSchema(adSchemaColumns, {QString(), QString(), args[2]});
        printRows(*schema);
    } else if (command == "page" && (args.size() == 4 || (args.size() == 6 && args[4] == "--filter"))) {
        openTable(rs, cn, args[2]);
        if (args.size() == 6)
            rs.setFilter(args[5]);
        printLine({{"records", qint64(rs.RecordCount())}, {"pages", qint64(rs.PageCount())}});
        const long page = toNumber(args[3]);
        if (rs.RecordCount() > 0)
            rs.setAbsolutePage(page);
        for (long n = 0; !rs.Eof() && n < kPageSize; ++n, rs.MoveNext()) {
            QJsonArray cells;
            for (int i = 0; i < rs.fields().Count(); ++i)
                cells.append(cell(rs.field(i)));
            printLine({{"position", qint64(rs.AbsolutePosition())}, {"cells", cells}});
        }
    } else if (command == "exec" && args.size() == 3) {
        const long affected = cn.Execute(args[2]);
        printLine({{"affected", qint64(affected)}});
    } else if (command == "set" && args.size() == 6) {
        openTable(rs, cn, args[2]);
        rs.setAbsolutePosition(toNumber(args[3]));
        rs.field(args[4]).setValue(args[5]);
        rs.Update();
    } else if (command == "add" && args.size() >= 3) {
        openTable(rs, cn, args[2]);
        rs.AddNew();
        for (const QString& pair : args.mid(3)) {
            const int eq = pair.indexOf('=');
            if (eq <= 0)
                throw std::runtime_error(("expected FIELD=TEXT, got " + pair).toStdString());
            rs.field(pair.left(eq)).setValue(pair.mid(eq + 1));
        }
        rs.Update();
        printLine({{"position", qint64(rs.AbsolutePosition())}});
    } else if (command == "delete" && args.size() == 4) {
        openTable(rs, cn, args[2]);
        rs.setAbsolutePosition(toNumber(args[3]));
        rs.Delete(adAffectCurrent);
    } else {
        return usage();
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments().mid(1));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dbtool: %s\n", e.what());
        return 1;
    }
}
