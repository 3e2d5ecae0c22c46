// Saving a cell, adding and deleting records through a Recordset over a copy
// of an Access file; the independent reader (mdb-json) then shows exactly
// the records the result set was left with.
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"

#include "needs_fixtures.h"
#include "record_access_support.h"

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using namespace morvik;
using morvik::testing::printedLines;

namespace {

// The lines mdb-json prints for the table: one record each.
QStringList mdbJson(const std::filesystem::path& file, const char* table)
{
    return printedLines("mdb-json '" + file.string() + "' '" + table + "'");
}

QString jetString(const std::filesystem::path& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QString::fromStdString(path.string());
}

TEST(RecordWriting, ACellIsSavedARecordAddedAndOneDeleted)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("delTestV2000.mdb");
    ASSERT_EQ(mdbJson(file, "Table"), QStringList({R"({"a":"z","b":"y"})", R"({"a":"v","b":"u"})"}));
    {
        Connection cn;
        cn.Open(jetString(file));
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("Table", cn, adOpenKeyset, adLockOptimistic);
        rs.MoveFirst();
        rs.field("b").setValue(QString("saved"));
        rs.Update();
        rs.AddNew();
        rs.field("a").setValue(QString("added"));
        rs.Update();
        EXPECT_EQ(rs.field("a").text(), "added");
        EXPECT_EQ(rs.RecordCount(), 3);
        rs.MoveFirst();
        rs.MoveNext();
        rs.Delete();
        EXPECT_EQ(rs.RecordCount(), 2);
        rs.MoveFirst();
        EXPECT_EQ(rs.field("b").text(), "saved");
        // A value the column cannot take is refused by the engine, naming the column.
        rs.field("a").setValue(QString(60, QChar('x')));
        try {
            rs.Update();
            ADD_FAILURE() << "a text longer than its column was saved";
        } catch (const DbError& error) {
            EXPECT_NE(std::string(error.what()).find("column a"), std::string::npos) << error.what();
        }
        rs.CancelUpdate();
        rs.Close();
        cn.Close();
    }
    EXPECT_EQ(mdbJson(file, "Table"), QStringList({R"({"a":"z","b":"saved"})", R"({"a":"added"})"}));
    std::filesystem::remove_all(file.parent_path());
}

long mdbJsonCount(const std::filesystem::path& file, const char* table)
{
    return long(mdbJson(file, table).size());
}

// Every record of the result read through the cursor: a deleted one would throw.
std::vector<long> agentCodes(Recordset& rs)
{
    std::vector<long> codes;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        codes.push_back(rs.field("CD_AGENTE").text().toLong());
    return codes;
}

// A deleted record leaves the result at once: filters, cancelling them, counts,
// pages and later additions all walk past it without reading it.
TEST(RecordWriting, ADeletedRecordLeavesEveryLaterFilterCountAndPage)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("compIndexTestV2000.mdb");
    Connection cn;
    cn.Open(jetString(file));
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("Table1", cn, adOpenKeyset, adLockOptimistic);
    rs.setPageSize(40);
    ASSERT_EQ(rs.RecordCount(), 512);
    const std::vector<long> before = agentCodes(rs);

    rs.setAbsolutePosition(5);
    const long deleted = rs.field("CD_AGENTE").text().toLong();
    rs.Delete();
    EXPECT_EQ(rs.RecordCount(), 511);

    struct Step {
        const char* filter;
        long records;
    };
    for (const Step& step : {Step{"RS_AGENTE = 'abc'", 511}, Step{"DC_AGENTE = 'def'", 509},
                             Step{"DC_AGENTE = 'efg'", 1}, Step{"", 511}}) {
        SCOPED_TRACE(step.filter);
        ASSERT_NO_THROW(rs.setFilter(step.filter));
        EXPECT_EQ(rs.RecordCount(), step.records);
        EXPECT_EQ(long(agentCodes(rs).size()), step.records);
    }

    // Unfiltered again: the records are those of the table less the deleted one,
    // in their order, and the last page is where the counts say.
    std::vector<long> expected = before;
    std::erase(expected, deleted);
    EXPECT_EQ(agentCodes(rs), expected);
    EXPECT_EQ(rs.PageCount(), 13);
    rs.setAbsolutePage(13);
    EXPECT_EQ(rs.AbsolutePosition(), 481);
    long onLastPage = 0;
    for (; !rs.Eof(); rs.MoveNext())
        ++onLastPage;
    EXPECT_EQ(onLastPage, 31);

    rs.AddNew();
    rs.field("CD_AGENTE").setValue(QString("9999"));
    rs.field("RS_AGENTE").setValue(QString("abc"));
    rs.field("DC_AGENTE").setValue(QString("new"));
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 512);
    rs.setFilter("DC_AGENTE = 'new'");
    EXPECT_EQ(rs.RecordCount(), 1);
    rs.setFilter("");
    EXPECT_EQ(rs.RecordCount(), 512);
    rs.setFilter("RS_AGENTE = 'abc'");
    EXPECT_EQ(rs.RecordCount(), 512);
    // Deleting under a filter, then cancelling it, counts the file's records.
    rs.setAbsolutePosition(1);
    rs.Delete();
    rs.setFilter("");
    EXPECT_EQ(rs.RecordCount(), 511);
    rs.Close();
    cn.Close();
    EXPECT_EQ(mdbJsonCount(file, "Table1"), 511);
    std::filesystem::remove_all(file.parent_path());
}

TEST(RecordWriting, ASecondConnectionReadsWhileTheFirstWrites)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("delTestV2000.mdb");
    Connection writer;
    writer.Open(jetString(file));
    Connection reader;
    reader.Open(jetString(file));  // the file is in use: this one only reads
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("Table", reader, adOpenKeyset, adLockOptimistic);
    try {
        rs.AddNew();
        ADD_FAILURE() << "the second connection could write";
    } catch (const DbError&) {
    }
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.Close();
    reader.Close();
    writer.Close();
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace

namespace {

std::string updateError(Recordset& rs, const char* field, const QString& text)
{
    try {
        rs.field(field).setValue(text);
        rs.Update();
    } catch (const DbError& error) {
        rs.CancelUpdate();
        return error.what();
    }
    return "saved";
}

}  // namespace

// A calculated cell is refused with the engine's reason; editing a cell its
// expression reads shows the new result in the same row. A Date/Time
// Extended cell takes and shows its seven fractional digits.
TEST(RecordWriting, AccessNewerTypesInTheGrid)
{
    MORVIK_NEEDS_FIXTURES();
    const auto calc = jet::testing::copyFixture("accdb/calcFieldTestV2010.accdb");
    {
        Connection cn;
        cn.Open(jetString(calc));
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("Table1", cn, adOpenKeyset, adLockOptimistic);
        rs.MoveFirst();
        EXPECT_NE(updateError(rs, "LastFirst", "x").find("column LastFirst is calculated"), std::string::npos);
        EXPECT_EQ(updateError(rs, "FirstName", "Dick"), "saved");
        EXPECT_EQ(rs.field("LastFirst").text(), "Wayne, Dick");
        EXPECT_EQ(rs.field("LastFirstLen").text(), "11");
        rs.Close();
        cn.Close();
    }
    EXPECT_NE(mdbJson(calc, "Table1").value(0).indexOf(R"("FirstName":"Dick")"), -1);

    const auto dates = jet::testing::copyFixture("accdb/extDateTestV2019.accdb");
    {
        Connection cn;
        cn.Open(jetString(dates));
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("Table1", cn, adOpenKeyset, adLockOptimistic);
        rs.MoveFirst();
        EXPECT_EQ(rs.field("DateExt").text(), "2020-06-17 00:00:00.0000000");
        EXPECT_EQ(updateError(rs, "DateExt", "1600-02-29 23:59:59.9999999"), "saved");
        EXPECT_NE(updateError(rs, "DateExt", "1600-02-30").find("DateExt"), std::string::npos);
        rs.Close();
        rs.Open("Table1", cn, adOpenKeyset, adLockOptimistic);
        rs.MoveFirst();
        EXPECT_EQ(rs.field("DateExt").text(), "1600-02-29 23:59:59.9999999");
        rs.setFilter("Field1 = 'row1'");
        EXPECT_EQ(rs.RecordCount(), 1);
        rs.Close();
        cn.Close();
    }
    EXPECT_EQ(mdbJson(dates, "Table1").size(), 9);
}
