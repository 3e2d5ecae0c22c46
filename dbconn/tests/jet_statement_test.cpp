// Statements on Access files through Connection and Recordset, on fixture
// copies: a SELECT's result set (joins, aggregates, exact typed fields, which
// results can be edited), statements that change records and report how
// many, and statements that fail with a message and change nothing.
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"
#include "jet/database.h"
#include "jet/structure_check.h"
#include "needs_fixtures.h"
#include "record_access_support.h"

#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace morvik;
using morvik::testing::errorOf;

namespace {

// Reads the whole file as bytes, so a test can prove that a refused statement wrote nothing.
std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QString jetString(const std::filesystem::path& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QString::fromStdString(path.string());
}

// Every record as "a|b|c", fields as the grid shows them.
QStringList records(Recordset& rs)
{
    QStringList lines;
    // Rewinds first, so records() works on a cursor that has already moved. It leaves the cursor
    // at Eof.
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.fields().Count(); ++i)
            cells << rs.field(i).text();
        lines << cells.join('|');
    }
    return lines;
}

// Opens the statement with a client cursor, keyset and optimistic locking, the same setup the
// editing tests use, and returns its rows.
QStringList select(Connection& cn, const QString& statement)
{
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open(statement, cn, adOpenKeyset, adLockOptimistic);
    return records(rs);
}


TEST(JetStatement, SelectWithAJoinAndAnAggregateIsAResultSetOfTypedFields)
{
    MORVIK_NEEDS_FIXTURES();
    Connection cn;
    cn.Open(jetString(jet::testing::copyFixture("indexTestV2000.mdb")));
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    // Rows are ordered by n descending, then by data: foo1 with 2 joined rows comes first, then
    // foo0 and foo2 with 1 each. Sum(...) / 2 still comes back as an integer field.
    rs.Open("SELECT t2.data, Count(*) AS n, Sum(t1.otherfk2) / 2 AS half FROM Table1 t1 "
            "INNER JOIN Table2 t2 ON t1.otherfk1 = t2.id GROUP BY t2.data ORDER BY [n] DESC, t2.data",
            cn, adOpenKeyset, adLockOptimistic);
    ASSERT_EQ(rs.State(), adStateOpen);
    EXPECT_TRUE(rs.holdsRecords());
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.field(0).Name(), "data");
    EXPECT_EQ(rs.field(0).Type(), adVarWChar);
    EXPECT_EQ(rs.field(0).info().definedSize, 50u);
    EXPECT_EQ(rs.field(1).Type(), adInteger);
    EXPECT_EQ(rs.field(2).Type(), adInteger);
    EXPECT_EQ(records(rs), QStringList({"foo1|2|11", "foo0|1|5", "foo2|1|6"}));
    // Grouped records are no table's records.
    rs.MoveFirst();
    // errorOf must report something other than "no error", meaning the edit of a grouped value is
    // refused.
    EXPECT_NE(errorOf([&] { rs.field(1).setValue(QString("9")); }), "no error");
}

TEST(JetStatement, UpdateChangesThreeRecordsAndReportsHowMany)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("overflowTestV2000.mdb");
    Connection cn;
    cn.Open(jetString(file));
    Recordset rs;
    // Like "row?col2" matches one character at ?, and Mid from position 4 drops "row", so row4col2
    // becomes "seen 4col2". An UPDATE opened as a recordset leaves it closed, with the count in
    // RecordsAffected.
    rs.Open("UPDATE Table1 SET data8 = 'seen ' & Mid([data3], 4) WHERE [data3] Like \"row?col2\"", cn);
    EXPECT_EQ(rs.State(), adStateClosed);
    EXPECT_EQ(rs.RecordsAffected(), 3);
    EXPECT_EQ(select(cn, "SELECT data8 FROM Table1 WHERE data8 IS NOT NULL ORDER BY 1"),
              QStringList({"seen 4col2", "seen 5col2", "seen 6col2"}));
    EXPECT_EQ(cn.Execute("DELETE FROM Table1 WHERE data8 Like 'seen*'"), 3);
    EXPECT_EQ(cn.Execute("INSERT INTO Table1 (data1) VALUES ('new')"), 1);
    // The table had 7 records: 7 minus the 3 deleted plus the 1 inserted gives 5.
    EXPECT_EQ(select(cn, "SELECT Count(*) FROM Table1"), QStringList({"5"}));
}

TEST(JetStatement, MalformedAndRefusedStatementsFailWithAMessageAndChangeNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("overflowTestV2000.mdb");
    const std::string before = bytesOf(file);
    Connection cn;
    cn.Open(jetString(file));
    // Each case pairs a statement with text its error must contain. The last appends 95 characters
    // to every data1 value, and its error must name that column.
    const std::pair<QString, QString> cases[] = {
        {"SELECT FROM WHERE", "not valid"},
        {"UPDATE Table1 SET data1 = 'x' WHERE", "not valid"},
        {"UPDATE Table1 SET nosuch = 1", "no such column"},
        {"NoSuchTable", "no table named NoSuchTable"},
        {"CREATE TABLE t2 (a WIDGET)", "\"WIDGET\" is not a type"},
        {"DROP TABLE NoSuchTable", "no table named NoSuchTable"},
        {"UPDATE Table1 SET data1 = data1 & substr(hex(zeroblob(60)), 1, 95)", "data1"},
    };
    // Each statement goes through both Recordset::Open and Execute. The final byte comparison
    // shows that neither path wrote to the file.
    for (const auto& [statement, reason] : cases) {
        Recordset rs;
        const QString error = errorOf([&] { rs.Open(statement, cn); });
        EXPECT_TRUE(error.contains(reason)) << statement.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(rs.State(), adStateClosed);
        EXPECT_TRUE(errorOf([&] { cn.Execute(statement); }).contains(reason));
    }
    EXPECT_EQ(bytesOf(file), before);
}

TEST(JetStatement, AFileOpenForReadingOnlyRunsSelectsAndRefusesChanges)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("overflowTestV2000.mdb");
    // Only read permission is left on the file, and the refusal must carry both phrases.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    Connection cn;
    cn.Open(jetString(file));
    EXPECT_EQ(select(cn, "SELECT TOP 2 data1 FROM Table1 ORDER BY data1 DESC"), QStringList({"row7col1", "row4col1"}));
    const QString error = errorOf([&] { cn.Execute("DELETE FROM Table1"); });
    EXPECT_TRUE(error.contains("reading only") && error.contains("read-only")) << error.toStdString();
}

TEST(JetStatement, AResultOfOneTableWithAllItsColumnsCanBeEdited)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("delTestV2000.mdb");  // Table(a, b), no key: all columns identify a record
    Connection cn;
    cn.Open(jetString(file));
    {
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        // shout is computed, and a <> 'q' filters only this open. The cursor holds v, then z.
        rs.Open("SELECT b, a, b & '!' AS shout FROM [Table] WHERE a <> 'q' ORDER BY a", cn, adOpenKeyset,
                adLockOptimistic);
        ASSERT_EQ(records(rs), QStringList({"u|v|u!", "y|z|y!"}));
        rs.MoveFirst();
        // The first record is a = v. The next one, z, is deleted, and a new q record is added.
        rs.field("b").setValue(QString("changed"));
        rs.Update();
        EXPECT_EQ(rs.field("b").text(), "changed");
        rs.MoveNext();
        rs.Delete();
        rs.AddNew();
        rs.field("a").setValue(QString("q"));
        rs.Update();
        rs.MoveFirst();
        rs.field("shout").setValue(QString("x"));
        // Updating the computed shout fails with "computed", and CancelUpdate drops the pending
        // change so nothing is left pending when the recordset closes.
        EXPECT_TRUE(errorOf([&] { rs.Update(); }).contains("computed"));
        rs.CancelUpdate();
    }
    // The q record has no b, and z is gone.
    EXPECT_EQ(select(cn, "SELECT a, b FROM [Table] ORDER BY a"), QStringList({"q|", "v|changed"}));

    // Without every column of a table that has no key, records cannot be told apart.
    Recordset partial;
    partial.setCursorLocation(adUseClient);
    partial.Open("SELECT a FROM [Table]", cn, adOpenKeyset, adLockOptimistic);
    EXPECT_NE(errorOf([&] { partial.field("a").setValue(QString("w")); }), "no error");
}

TEST(JetStatement, AnIndexMadeByAStatementHoldsForLaterEdits)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("delTestV2000.mdb");  // Table(a, b), no index
    Connection cn;
    cn.Open(jetString(file));
    // WITH IGNORE NULL keeps null values of a out of the unique index.
    cn.Execute("CREATE UNIQUE INDEX ByA ON [Table] (a) WITH IGNORE NULL");
    {
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("SELECT a, b FROM [Table] ORDER BY a", cn, adOpenKeyset, adLockOptimistic);
        rs.MoveFirst();
        // The second record takes the first record's a. The unique index ByA must refuse this, and
        // the error must name it.
        rs.MoveNext();
        const QString first = select(cn, "SELECT a FROM [Table] ORDER BY a").first();
        rs.field("a").setValue(first);
        EXPECT_TRUE(errorOf([&] { rs.Update(); }).contains("ByA"));
        rs.CancelUpdate();
        rs.AddNew();
        rs.field("a").setValue(QString("new"));
        rs.Update();
    }
    // Reusing the name ByA on the same table is refused, even for another column.
    EXPECT_TRUE(errorOf([&] { cn.Execute("CREATE INDEX ByA ON [Table] (b)"); }).contains("already has an index"));
    cn.Execute("DROP INDEX ByA ON [Table]");
    // With ByA dropped, all three records (the two from the fixture plus new) may share a =
    // 'same'.
    EXPECT_EQ(cn.Execute("UPDATE [Table] SET a = 'same'"), 3);
    cn.Close();
    // After closing, the file is reopened through jet directly, and checkStructure compares every
    // index against the rows.
    auto db = jet::Database::open(file);
    EXPECT_NO_THROW(jet::checkStructure(*db));  // every index against the rows
}

}  // namespace
