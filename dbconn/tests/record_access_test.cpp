/*
 * Tests reading Access files through Connection and Recordset, and compares what they show with
 * what the mdb-tools command-line reader prints for the same file. Tests that need no recordset
 * open their own copy of a fixture, made read-only by its permission bits. The TableRecordset
 * fixture instead opens Table1 of a writable copy over a connection that asks for reading only,
 * using a client cursor, keyset, optimistic locking and 40-record pages. The tests expect it to
 * start on record 1 of 512. Filters are derived from the data, so counts do not rest on guessed
 * values.
 */
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"
#include "needs_fixtures.h"
#include "record_access_support.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace morvik;
using morvik::testing::errorOf;
using morvik::testing::printedLines;

namespace {

// These tests only read, and never from the fixture itself: a copy whose
// permission bits say read-only, which the engine honours whoever runs them.
QString readOnlyCopy(const char* name)
{
    const std::filesystem::path copy = jet::testing::copyFixture(name);
    // Permissions are replaced, not added to, so only the owner's read bit is left and nobody, the
    // owner included, may write the copy.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_read);
    return QString::fromStdString(copy.string());
}

QString jetString(const QString& path)
{
    // Gives only provider and data source and no Mode, so how the file opens is left to the
    // connection and the file's permission bits.
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
}

// A connection that asks for reading only, whatever the file's permission bits say.
QString readingString(const QString& path)
{
    // The refusal messages checked later must name this Mode=Read part.
    return jetString(path) + ";Mode=Read";
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array instead of an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// The user tables as the independent reader lists them.
QStringList mdbToolsTables(const QString& path)
{
    // The path is wrapped in single quotes for the shell. With -1, one table name is printed per
    // line, so the list compares directly with the schema rowset's TABLE rows in order.
    return printedLines("mdb-tables -1 '" + path.toStdString() + "'");
}

// A copy of a fixture that anyone may write, opened for reading only.
class TableRecordset : public ::testing::Test {
protected:
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        file = QString::fromStdString(jet::testing::copyFixture("compIndexTestV2000.mdb").string());
        // Owner and others may read and write, so any refused write in these tests comes from
        // Mode=Read and not from the file's permission bits.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        cn.Open(readingString(file));
        rs.setCursorLocation(adUseClient);
        rs.Open("Table1", cn, adOpenKeyset, adLockOptimistic);
        // With 40 records a page, the full 512 records make 13 pages: 12 full ones and a last page
        // from position 481 holding 32 records.
        rs.setPageSize(40);
    }

    // A filter on CD_AGENTE that passes exactly n records, built from the data.
    QString filterPassing(int n)
    {
        // Clears any earlier filter so the walk sees every record. The loop leaves rs at Eof, and
        // the caller sets the returned filter afterwards. Null codes are skipped, and "<=" never
        // passes them.
        rs.setFilter("");
        std::vector<long> values;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (!rs.field("CD_AGENTE").isNull())
                values.push_back(rs.field("CD_AGENTE").text().toLong());
        std::sort(values.begin(), values.end());
        // Needs n+1 values so that values[n] exists. The fallback filter is expected to pass
        // nothing.
        if (values.size() <= size_t(n)) {
            ADD_FAILURE() << "the table has too few numbers";
            return "CD_AGENTE < 0";
        }
        // Duplicates at the cut would pass extra records. For example, sorted values 3,5,5,8 with
        // n=2 give "<= 5", which passes three records, and this check flags 5 not being less than
        // 5.
        EXPECT_LT(values[n - 1], values[n]) << "values must be distinct around the cut";
        return QString("CD_AGENTE <= %1").arg(values[n - 1]);
    }

    QString file;
    // Declared before rs, and the last test shows every row read through rs fails once cn is
    // closed.
    Connection cn;
    Recordset rs;
};

}  // namespace

TEST(RecordAccess, TablesSchemaListsExactlyTheUserTablesOfEveryFixtureInCatalogOrder)
{
    MORVIK_NEEDS_FIXTURES();
    for (const char* name : {"adox_jet4.mdb", "compIndexTestV2000.mdb", "delTestV2000.mdb", "fixedNumericTestV2000.mdb",
                             "indexTestV2000.mdb", "overflowTestV2000.mdb", "test2V2000.mdb",
                             "testUnicodeCompV2003.mdb", "testV2000.mdb"}) {
        const QString file = readOnlyCopy(name);
        Connection cn;
        // The copy is read-only on disk, yet opening it without a Mode must still succeed.
        cn.Open(jetString(file));
        EXPECT_EQ(cn.State(), adStateOpen);
        auto rs = cn.OpenSchema(adSchemaTables);
        QStringList tables;
        bool sawSystemTable = false;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString type = rs->field("TABLE_TYPE").text();
            if (type == "TABLE")
                tables << rs->field("table_name").text();
            sawSystemTable = sawSystemTable || type == "SYSTEM TABLE";
        }
        EXPECT_EQ(tables, mdbToolsTables(file)) << name;
        // System tables appear in the rowset, but under their own type, so they never reach the
        // TABLE list.
        EXPECT_TRUE(sawSystemTable) << name;
        cn.Close();
        EXPECT_EQ(cn.State(), adStateClosed);
    }
}

TEST(RecordAccess, OpeningSomethingThatIsNoDatabaseFailsWithAReason)
{
    Connection cn;
    // Covers a missing file, a file that is no database, an unknown provider, a missing provider
    // and a missing data source. Each must fail with a non-empty message and leave the same
    // Connection closed, ready for the next case.
    for (const QString& cs : {jetString("/nonexistent/x.mdb"), jetString("/etc/hostname"), QString("Provider=Nope;Data Source=x"),
                              QString("Data Source=x"), QString("Provider=Microsoft.Jet.OLEDB.4.0")}) {
        try {
            cn.Open(cs);
            ADD_FAILURE() << cs.toStdString() << " opened";
        } catch (const DbError& e) {
            EXPECT_STRNE(e.what(), "") << cs.toStdString();
        }
        EXPECT_EQ(cn.State(), adStateClosed);
    }
}

TEST(RecordAccess, ColumnsSchemaDescribesEachColumnInOrdinalOrder)
{
    MORVIK_NEEDS_FIXTURES();
    Connection cn;
    cn.Open(jetString(readOnlyCopy("compIndexTestV2000.mdb")));
    // The restrictions are catalog, schema and table. The lower-case "table1" finds Table1, so
    // matching the table name ignores case.
    auto rs = cn.OpenSchema(adSchemaColumns, {QString(), QString(), "table1"});
    QStringList rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows << QStringList{rs->field("Column_Name").text(), rs->field("ORDINAL_POSITION").text(),
                            rs->field("Data_Type").text(), rs->field("CHARACTER_MAXIMUM_LENGTH").text(),
                            rs->field("NUMERIC_PRECISION").text(), rs->field("IS_NULLABLE").text()}
                    .join(",");
    // Values that do not apply to a column come back as empty text, such as the length of the
    // numeric column or the precision of the text columns.
    EXPECT_EQ(rows, QStringList({"CD_AGENTE,1,3,,10,True", "RS_AGENTE,2,130,55,,True", "DC_AGENTE,3,130,55,,True"}));
    // An unknown table gives an empty rowset, not an error.
    EXPECT_TRUE(cn.OpenSchema(adSchemaColumns, {QString(), QString(), "NoSuchTable"})->Eof());
}

TEST_F(TableRecordset, OpensOnTheFirstRecordWithFieldsInOrdinalOrder)
{
    EXPECT_EQ(rs.State(), adStateOpen);
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    ASSERT_EQ(rs.fields().Count(), 3);
    EXPECT_EQ(rs.field(0).Name(), "CD_AGENTE");
    EXPECT_EQ(rs.field(0).Type(), adInteger);
    // Looking up a field by name ignores case. An unknown name and index 3 of 3 fields both throw.
    EXPECT_EQ(rs.field("rs_agente").Type(), adVarWChar);
    EXPECT_EQ(rs.field(0).text(), "19");
    EXPECT_THROW(rs.field("nope"), DbError);
    EXPECT_THROW(rs.field(3), DbError);
}

TEST_F(TableRecordset, PagesAndPositionsFollowTheFilter)
{
    struct Case {
        int records;
        long pages;
    };
    // 40 records fill exactly one page, 41 spill one record onto page 2, and 85 records make
    // 40+40+5. For 85, page 3 starts at (3-1)*40+1 = 81 and ends at 85.
    for (const Case c : {Case{40, 1}, Case{41, 2}, Case{85, 3}}) {
        rs.setFilter(filterPassing(c.records));
        EXPECT_EQ(rs.RecordCount(), c.records);
        EXPECT_EQ(rs.PageCount(), c.pages);
        EXPECT_EQ(rs.AbsolutePosition(), 1);
        rs.setAbsolutePage(c.pages);
        std::vector<long> positions;
        for (; !rs.Eof(); rs.MoveNext())
            positions.push_back(rs.AbsolutePosition());
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.front(), (c.pages - 1) * 40 + 1);
        EXPECT_EQ(positions.back(), c.records);
        // Past the last record, the position reads -3 and not a record number.
        EXPECT_EQ(rs.AbsolutePosition(), -3);
    }
    // A filter passing nothing gives no pages and starts at Eof, so page 1 does not exist and
    // setting it throws.
    rs.setFilter("CD_AGENTE < 0");
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(rs.PageCount(), 0);
    EXPECT_TRUE(rs.Eof());
    EXPECT_THROW(rs.setAbsolutePage(1), DbError);
    rs.setFilter("");
    EXPECT_EQ(rs.RecordCount(), 512);
    EXPECT_EQ(rs.PageCount(), 13);
}

TEST_F(TableRecordset, AbsolutePositionJumpsToARecordAndRefusesOthers)
{
    // The third record in table order has code 35. Page 2 lands on (2-1)*40+1 = 41.
    rs.setAbsolutePosition(3);
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    EXPECT_EQ(rs.field(0).text(), "35");
    rs.setAbsolutePage(2);
    EXPECT_EQ(rs.AbsolutePosition(), 41);
    EXPECT_EQ(rs.AbsolutePage(), 2);
    // 0 and -1 lie below the range and 513 is one past 512. Each refusal leaves the current record
    // where it was.
    for (long bad : {0L, -1L, 513L})
        EXPECT_THROW(rs.setAbsolutePosition(bad), DbError) << bad;
    EXPECT_EQ(rs.AbsolutePosition(), 41);
}

TEST_F(TableRecordset, ABadFilterFailsWithAMessageAndKeepsTheRecords)
{
    rs.setFilter("CD_AGENTE > 100");
    const long passing = rs.RecordCount();
    // A filter with a syntax error throws, yet Filter() and the count still reflect the previous
    // filter.
    EXPECT_THROW(rs.setFilter("CD_AGENTE >"), DbError);
    EXPECT_EQ(rs.Filter(), "CD_AGENTE > 100");
    EXPECT_EQ(rs.RecordCount(), passing);
}

TEST_F(TableRecordset, AConnectionThatAsksForReadingOnlyRefusesEveryWriteAndLeavesTheFileAsItWas)
{
    // Read before any write attempt, so the final comparison shows nothing reached the file even
    // though its permission bits allow writing.
    const QByteArray before = bytesOf(file);
    EXPECT_THROW(rs.field(1).setValue(QString("x")), DbError);
    EXPECT_THROW(rs.AddNew(), DbError);
    EXPECT_THROW(rs.Delete(), DbError);
    for (const char* statement : {"DELETE FROM Table1", "UPDATE Table1 SET RS_AGENTE = 'x'", "DROP TABLE Table1",
                                  "CREATE TABLE Other (A INT)", "ALTER TABLE Table1 ALTER COLUMN RS_AGENTE SET DEFAULT 'x'"}) {
        const QString error = errorOf([&] { cn.Execute(statement); });
        EXPECT_TRUE(error.contains("reading only") && error.contains("Mode=Read")) << error.toStdString();
    }
    EXPECT_EQ(rs.RecordCount(), 512);
    EXPECT_FALSE(cn.otherUsers().has_value());  // nobody else made it read-only

    // A reader does not announce itself: no lock file, and a writer may open the file meanwhile.
    const QString lockFile = QFileInfo(file).path() + "/compIndexTestV2000.ldb";
    EXPECT_FALSE(QFile::exists(lockFile));
    Connection writer;
    writer.Open(jetString(file));
    EXPECT_TRUE(QFile::exists(lockFile));
    // The writer sees no other users, because the reading connection left no trace.
    EXPECT_FALSE(writer.otherUsers().has_value());
    writer.Close();
    EXPECT_FALSE(QFile::exists(lockFile));

    rs.Close();
    cn.Close();
    // Compared only after both are closed, so nothing can still be waiting to be written.
    EXPECT_EQ(bytesOf(file), before);
}

TEST_F(TableRecordset, RowsCannotBeReachedOnceTheirConnectionIsClosed)
{
    cn.Close();
    // Closing the connection does not close the recordset, but every read or filter through it
    // then throws.
    EXPECT_EQ(rs.State(), adStateOpen);
    EXPECT_THROW(rs.RecordCount(), DbError);
    EXPECT_THROW(rs.field(0).Value(), DbError);
    EXPECT_THROW(rs.setFilter("CD_AGENTE > 0"), DbError);
    rs.Close();
    // The same file opens again: nothing of the old connection holds it.
    cn.Open(readingString(file));
    // Reopened with default cursor and lock options, the recordset still sees all 512 records.
    rs.Open("Table1", cn);
    EXPECT_EQ(rs.RecordCount(), 512);
}
