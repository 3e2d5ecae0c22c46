// An encrypted Access file through the record access layer: the password
// travels as `Jet OLEDB:Database Password`, is masked wherever the string is
// shown and never becomes part of the remembered entry; edits and the
// engine's compaction keep the file encrypted.
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/connection_string.h"
#include "dbconn/database_entry.h"
#include "dbconn/db_error.h"
#include "dbconn/jet_engine.h"
#include "dbconn/recordset.h"

#include "jet/compaction/compaction.h"
#include "needs_fixtures.h"
#include "record_access_support.h"

#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>

using namespace morvik;
using morvik::testing::printedLines;

namespace {

// How the open was refused: "required", "wrong", another message, or "opened".
QString refusal(const QString& connectionString)
{
    // After a password refusal the connection must stay closed. A DbPasswordError is sorted by
    // wrongPassword(), and any other DbError returns its message.
    Connection cn;
    try {
        cn.Open(connectionString);
    } catch (const DbPasswordError& e) {
        EXPECT_EQ(cn.State(), adStateClosed);
        return e.wrongPassword() ? "wrong" : "required";
    } catch (const DbError& e) {
        return e.what();
    }
    return "opened";
}

// Field1 of every Customers record in cursor order, used to compare contents across reopening and
// compaction.
QStringList fieldValues(Connection& cn)
{
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("Customers", cn, adOpenKeyset, adLockOptimistic);
    QStringList values;
    for (; !rs.Eof(); rs.MoveNext())
        values << rs.field("Field1").text();
    return values;
}

TEST(EncryptedConnection, OpensWithThePasswordKeyOnlyAndShowsItMasked)
{
    MORVIK_NEEDS_FIXTURES();
    // Works on a copy, so the edits and the compaction leave the fixture unchanged.
    const auto file = jet::testing::copyFixture("encrypted/db2013-enc.accdb");
    const QString path = QString::fromStdString(file.string());
    const QString plain = accessConnectionString(path);
    EXPECT_EQ(refusal(plain), "required");
    EXPECT_EQ(refusal(withDatabasePassword(plain, "12345")), "wrong");
    const QString withPassword = withDatabasePassword(plain, "1234");
    // The remembered entry is the bare path, without the password pair.
    EXPECT_EQ(entryOfConnectionString(withPassword), path);

    Connection cn;
    cn.Open(withPassword);
    // Once open, the connection string shows the key with **** in place of 1234.
    EXPECT_FALSE(cn.ConnectionString().contains("1234")) << cn.ConnectionString().toStdString();
    EXPECT_TRUE(cn.ConnectionString().contains("Jet OLEDB:Database Password=****"));
    const QStringList before = fieldValues(cn);
    {
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("Customers", cn, adOpenKeyset, adLockOptimistic);
        rs.AddNew();
        rs.field("Field1").setValue(QString("加密的行"));
        rs.Update();
        rs.MoveFirst();
        rs.field("Field1").setValue(QString("first changed"));
        rs.Update();
    }
    cn.Close();

    // Read again after reopening; compaction keeps the encryption and the password.
    cn.Open(withPassword);
    // Expected contents: the first value replaced, and the added record last.
    QStringList expected = before;
    expected[0] = "first changed";
    expected << "加密的行";
    EXPECT_EQ(fieldValues(cn), expected);
    cn.Close();
    const auto compacted = file.parent_path() / "compacted.accdb";
    const QString target = withDatabasePassword(accessConnectionString(QString::fromStdString(compacted.string())), "1234");
    JetEngine().CompactDatabase(withPassword, target);
    // Opening the compacted file without a password is refused as required, which shows the copy
    // was written encrypted.
    EXPECT_EQ(refusal(accessConnectionString(QString::fromStdString(compacted.string()))), "required");
    cn.Open(target);
    EXPECT_EQ(fieldValues(cn), expected);
    cn.Close();

    // mdbtools reads the copy in the clear of the edited file.
    const auto clear = file.parent_path() / "clear.accdb";
    // Writes a further copy with options built from the password 1234. mdb-json must then print
    // one line per expected record, with the edited record first and the added one last.
    jet::compactDatabase(file, clear, {}, jet::CompactionOptions{"1234", true});
    const QStringList json = printedLines("mdb-json '" + clear.string() + "' Customers");
    ASSERT_EQ(json.size(), expected.size());
    EXPECT_TRUE(json.first().contains("first changed"));
    EXPECT_TRUE(json.last().contains("加密的行"));
}

TEST(EncryptedConnection, ThePasswordPairIsAddedAndRemovedWhateverThePasswordHolds)
{
    // The passwords hold characters that a connection string gives meaning to (; = and quotes) as
    // well as non-ASCII text, and the path holds a space and Chinese. Each password must
    // round-trip, stay out of masked(), and leave exactly the plain string once removed.
    const QString plain = accessConnectionString("/data/订单 2024.accdb");
    for (const QString& password : {QString("Test123"), QString("a;b=c"), QString("say \"hi\"; 'x'"), QString("密码")}) {
        const QString with = withDatabasePassword(plain, password);
        const ConnectionString parsed = ConnectionString::parse(with);
        EXPECT_EQ(parsed.value(kDatabasePasswordKey), password) << with.toStdString();
        EXPECT_EQ(parsed.value("Data Source"), "/data/订单 2024.accdb") << with.toStdString();
        EXPECT_FALSE(parsed.masked().contains(password)) << with.toStdString();
        EXPECT_EQ(withoutDatabasePassword(with), plain) << with.toStdString();
        EXPECT_EQ(entryOfConnectionString(with), "/data/订单 2024.accdb") << with.toStdString();
        // A second password replaces the first.
        EXPECT_EQ(withDatabasePassword(with, "other"), withDatabasePassword(plain, "other"));
    }
}

}  // namespace
