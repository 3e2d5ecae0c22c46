// Writes on copies of Access 2007 to 2019 (.accdb) files through the record
// access layer and statements, as the program makes them: records added,
// saved and deleted with their indexes kept up, a relationship's refusals and
// cascades, CREATE INDEX, a default value, DROP TABLE. Every written file
// keeps its version, passes the structure check and reads the same in
// mdbtools as in our reader.
//
// The indexes of user tables touched here are on numbers: text keys of
// Access 2010 and later files follow a sort order of their own. Design
// changes write the catalog, whose name index holds text: on a file whose
// sort order the engine cannot build keys in, they are refused whole.
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"

#include "jet/database.h"
#include "jet/structure_check.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "record_access_support.h"

#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>

using namespace morvik;
using morvik::testing::errorOf;
using morvik::testing::printedLines;

namespace {

QString jetString(const std::filesystem::path& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QString::fromStdString(path.string());
}

QStringList mdbJson(const std::filesystem::path& file, const char* table)
{
    return printedLines("mdb-json '" + file.string() + "' '" + table + "'");
}

// The version the file says it is, the structure check and mdbtools' reading.
void expectSoundFile(const std::filesystem::path& file, uint8_t versionByte)
{
    try {
        auto db = jet::Database::open(file);
        EXPECT_EQ(db->format().versionByte, versionByte) << file;
        jet::checkStructure(*db);
    } catch (const std::exception& e) {
        ADD_FAILURE() << file << ": " << e.what();
    }
    jet::testing::expectMdbtoolsAgrees(file);
}

void addPart(Recordset& rs, int id, int qty)
{
    rs.AddNew();
    rs.field("Id").setValue(QString::number(id));
    rs.field("Qty").setValue(QString::number(qty));
    rs.field("Name").setValue(QStringLiteral("零件%1").arg(id));
    rs.Update();
}

struct Version {
    const char* fixture;
    uint8_t versionByte;
};

// One file of each version Access writes, the 2019 one with its extended date/time type.
const Version kVersions[] = {
    {"accdb/empty2007.accdb", 2},
    {"accdb/empty2010.accdb", 3},
    {"accdb/empty2016.accdb", 5},
    {"accdb/empty2019.accdb", 6},
};

TEST(AccdbWrites, RecordsIndexesAndDesignChangesOnEveryVersion)
{
    MORVIK_NEEDS_FIXTURES();
    for (const Version& version : kVersions) {
        SCOPED_TRACE(version.fixture);
        const auto file = jet::testing::copyFixture(version.fixture);
        {
            Connection cn;
            cn.Open(jetString(file));
            cn.Execute("CREATE TABLE Parts (Id LONG CONSTRAINT PK PRIMARY KEY, Qty LONG, Name TEXT(20))");
            cn.Execute("CREATE TABLE Scratch (Id LONG)");
            Recordset rs;
            rs.setCursorLocation(adUseClient);
            rs.Open("Parts", cn, adOpenKeyset, adLockOptimistic);
            // Enough records for the key index to need more than one page.
            for (int id = 1; id <= 600; ++id)
                addPart(rs, id, id % 7);
            rs.setAbsolutePosition(10);
            rs.field("Qty").setValue(QString("100"));
            rs.Update();
            rs.setAbsolutePosition(20);
            rs.Delete();
            // A key already there is refused, and the record is not written.
            rs.AddNew();
            rs.field("Id").setValue(QString("5"));
            EXPECT_NE(errorOf([&] { rs.Update(); }), "no error");
            rs.CancelUpdate();
            rs.Close();

            // The new index takes in the records there and those added afterwards.
            cn.Execute("CREATE INDEX ByQty ON Parts (Qty)");
            cn.Execute("ALTER TABLE Parts ALTER COLUMN Qty SET DEFAULT 7");
            cn.Execute("DROP TABLE Scratch");
            rs.Open("Parts", cn, adOpenKeyset, adLockOptimistic);
            addPart(rs, 1000, 100);
            rs.AddNew();
            rs.field("Id").setValue(QString("1001"));
            rs.Update();
            rs.setFilter("Qty = 100");
            EXPECT_EQ(rs.RecordCount(), 2);
            rs.setFilter("");
            EXPECT_EQ(rs.RecordCount(), 601);
            rs.Close();
            cn.Close();
        }
        const QStringList records = mdbJson(file, "Parts");
        EXPECT_EQ(records.size(), 601);
        EXPECT_TRUE(records.contains(R"({"Id":10,"Qty":100,"Name":"零件10"})")) << records.join('\n').toStdString();
        EXPECT_TRUE(records.contains(R"({"Id":1001,"Qty":7})")) << "the default was not used";
        EXPECT_FALSE(records.contains(R"({"Id":20,"Qty":6,"Name":"零件20"})"));
        const QStringList tables = printedLines("mdb-tables -1 '" + file.string() + "'");
        EXPECT_EQ(tables, QStringList({"Parts"}));
        EXPECT_TRUE(printedLines("mdb-prop '" + file.string() + "' Parts").contains("DefaultValue: 7"));
        expectSoundFile(file, version.versionByte);
        std::filesystem::remove_all(file.parent_path());
    }
}

// indexTestV2007/V2010: Table1.otherfk1 -> Table2.id cascades deletes,
// Table1.otherfk2 -> Table3.id cascades updates; Table1 holds (id, otherfk1,
// otherfk2) (0,0,10) (1,1,11) (2,1,11) (3,2,13); Table2 ids 0 to 2. Each
// table's indexes are on its numbers.
TEST(AccdbWrites, RecordsAndRelationshipsOnNumericIndexes)
{
    MORVIK_NEEDS_FIXTURES();
    for (const Version& version : {Version{"accdb/indexTestV2007.accdb", 2}, Version{"accdb/indexTestV2010.accdb", 3}}) {
        SCOPED_TRACE(version.fixture);
        const auto file = jet::testing::copyFixture(version.fixture);
        {
            Connection cn;
            cn.Open(jetString(file));
            Recordset rs;
            rs.setCursorLocation(adUseClient);
            rs.Open("Table2", cn, adOpenKeyset, adLockOptimistic);
            // Enough records for the key indexes to need more than one page.
            for (int id = 100; id < 700; ++id) {
                rs.AddNew();
                rs.field("id").setValue(QString::number(id));
                rs.field("data").setValue(QStringLiteral("记录%1").arg(id));
                rs.Update();
            }
            rs.setAbsolutePosition(3);  // id 2
            rs.field("data").setValue(QString("changed"));
            rs.Update();
            rs.setAbsolutePosition(4);  // id 100
            rs.Delete();
            rs.AddNew();
            rs.field("id").setValue(QString("101"));
            EXPECT_NE(errorOf([&] { rs.Update(); }), "no error") << "a key already there";
            rs.CancelUpdate();
            rs.setFilter("id >= 600");
            EXPECT_EQ(rs.RecordCount(), 100);
            rs.Close();

            rs.Open("Table1", cn, adOpenKeyset, adLockOptimistic);
            rs.AddNew();
            rs.field("id").setValue(QString("9"));
            rs.field("otherfk1").setValue(QString("99"));
            EXPECT_TRUE(errorOf([&] { rs.Update(); }).contains("Table2Table1"));
            rs.CancelUpdate();
            rs.Close();
            EXPECT_TRUE(errorOf([&] { cn.Execute("DELETE FROM Table3 WHERE id = 10"); }).contains("Table3Table1"));
            EXPECT_EQ(cn.Execute("DELETE FROM Table2 WHERE id = 1"), 1);
            EXPECT_EQ(cn.Execute("UPDATE Table3 SET id = 113 WHERE id = 13"), 1);
            cn.Close();
        }
        EXPECT_EQ(mdbJson(file, "Table1"),
                  QStringList({R"({"id":0,"otherfk1":0,"otherfk2":10,"data":"baz0","otherfk3":0})",
                               R"({"id":3,"otherfk1":2,"otherfk2":113,"data":"baz13","otherfk3":0})"}));
        const QStringList table2 = mdbJson(file, "Table2");
        EXPECT_EQ(table2.size(), 2 + 599);
        EXPECT_TRUE(table2.contains(R"({"id":2,"data":"changed"})"));
        EXPECT_FALSE(table2.contains(R"({"id":100,"data":"记录100"})"));
        expectSoundFile(file, version.versionByte);
        std::filesystem::remove_all(file.parent_path());
    }
}

}  // namespace
