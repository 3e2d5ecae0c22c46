// A SQL Server table's records through a Recordset: field types and values,
// pages read a block at a time, filters, and writes that change exactly one
// record or nothing, against the TDS test server.
#include "tds_test_server.h"

#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace morvik;
using morvik::testing::TdsTestServer;

namespace {

// A table opened as the grid opens it: client cursor, keyset, optimistic locks.
void openTable(Recordset& rs, Connection& cn, const QString& table)
{
    // The cursor location is set before Open, so the recordset opened on the next line is a client
    // cursor with keyset and optimistic locking.
    rs.setCursorLocation(adUseClient);
    rs.Open(table, cn, adOpenKeyset, adLockOptimistic);
}

// What another user of the database sees: the first column of a query's rows.
QStringList seenByAnotherUser(const TdsTestServer& server, const QString& query)
{
    // A second Connection, apart from the fixture's, so the rows come from the server as committed
    // rather than from any values the recordset under test holds.
    Connection other;
    other.Open(server.connectionString());
    Recordset rs;
    rs.Open(query, other);
    QStringList values;
    for (; !rs.Eof(); rs.MoveNext())
        values << (rs.field(0).isNull() ? QStringLiteral("<null>") : rs.field(0).text());
    return values;
}

// Each test gets its own server, and with it a database made afresh from the fixture. Members are
// built in declaration order, so the server starts before cn exists, and cn is destroyed before
// the server is killed.
class SqlServerRecords : public ::testing::Test {
protected:
    // SetUp runs after the server's constructor has found its ports and set the environment the
    // provider reads, so Open can reach it.
    void SetUp() override { cn.Open(server.connectionString()); }

    TdsTestServer server;
    Connection cn;
};

}  // namespace

TEST_F(SqlServerRecords, FieldsHaveTheAdoTypesOfTheirColumnsAndExactValues)
{
    Recordset rs;
    openTable(rs, cn, "Customers");
    struct Case {
        const char* field;
        int type;
        const char* text;
    };
    // Each row gives a column's expected ADO type and the text of the first record's value. Fields
    // are looked up by name, so the order here need not match the table.
    const Case cases[] = {
        {"id", adInteger, "1"},
        {"name", adVarWChar, "张三"},
        {"city", adVarChar, "Lyon"},
        {"notes", adLongVarWChar, "长注释"},
        {"memo", adLongVarChar, "long memo"},
        {"photo", adLongVarBinary, "0102"},
        {"code", adVarBinary, "cafe"},
        {"born", adDBTimeStamp, "2024-03-01 10:20:30"},
        {"visits", adInteger, "3"},
        {"points", adBigInt, "9000000000"},
        {"rank", adSmallInt, "-5"},
        {"age", adUnsignedTinyInt, "200"},
        {"active", adBoolean, "True"},
        {"price", adNumeric, "12.50"},
        {"balance", adCurrency, "1234.5678"},
        {"ratio", adDouble, "0.25"},
        {"score", adSingle, "1.5"},
        {"guid", adGUID, "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
    };
    // With the count equal to the number of cases, every column of the table is checked by the
    // loop below.
    ASSERT_EQ(rs.fields().Count(), int(std::size(cases)));
    for (const Case& c : cases) {
        EXPECT_EQ(rs.field(c.field).Type(), c.type) << c.field;
        EXPECT_EQ(rs.field(c.field).text(), QString::fromUtf8(c.text)) << c.field;
    }
    EXPECT_TRUE(rs.field("id").info().autoIncrement);
    // The length comes from the server's column metadata, not from the value in the record.
    EXPECT_EQ(rs.field("name").info().definedSize, 40u);
    // The second record checks a null long text and a column the insert left to the server's
    // default.
    rs.MoveNext();
    EXPECT_TRUE(rs.field("notes").isNull());
    EXPECT_EQ(rs.field("city").text(), "Paris");  // the server's default
}

TEST_F(SqlServerRecords, APageIsReadByItsKeysAloneAndFiltersCountPassingRecords)
{
    Recordset rs;
    openTable(rs, cn, "Numbers");
    // With 100 records and 40 per page there are 3 pages, and page 3 starts at record (3 - 1) * 40
    // + 1 = 81 and holds the last 20.
    rs.setPageSize(40);
    EXPECT_EQ(rs.RecordCount(), 100);
    EXPECT_EQ(rs.PageCount(), 3);
    // Opening read the keys only; page 3 is one query for its 20 records.
    EXPECT_EQ(server.statementsContaining("SELECT [n] FROM [Numbers] ORDER BY [n]"), 1);
    // No record block is read until a page is asked for.
    EXPECT_EQ(server.statementsContaining("FROM [Numbers] WHERE"), 0);
    rs.setAbsolutePage(3);
    EXPECT_EQ(rs.AbsolutePosition(), 81);
    QStringList page;
    for (; !rs.Eof(); rs.MoveNext())
        page << rs.field("label").text();
    EXPECT_EQ(page.size(), 20);
    EXPECT_EQ(page.front(), "n81");
    EXPECT_EQ(page.back(), "n100");
    EXPECT_EQ(server.statementsContaining("FROM [Numbers] WHERE"), 1);

    // A filter reads every record, in blocks that grow as it reads on.
    rs.setFilter("n > 95");
    // The 1 is the block already read for page 3; the filter itself adds two more statements.
    EXPECT_EQ(server.statementsContaining("FROM [Numbers] WHERE"), 1 + 2);  // records 1-40, then 41-100
    EXPECT_EQ(rs.RecordCount(), 5);
    // After a filter the current record is the first that passes, here 96.
    EXPECT_EQ(rs.field("n").text(), "96");
    rs.setFilter("label Like 'n1*'");
    EXPECT_EQ(rs.RecordCount(), 12);  // n1, n10..n19, n100
    // An empty filter brings back all 100 records.
    rs.setFilter("");
    EXPECT_EQ(rs.RecordCount(), 100);
}

TEST_F(SqlServerRecords, ACellSaveUpdatesOneRecordWithParameters)
{
    Recordset rs;
    openTable(rs, cn, "Customers");
    rs.setAbsolutePosition(2);
    // The text carries a quote and a semicolon. The checks below show it is stored as written and
    // sent as parameter @P1, not spliced into the statement.
    rs.field("city").setValue(QStringLiteral("O'Hare; DROP TABLE Numbers"));
    // -9000000001 lies outside 32 bits, so this goes through the exact 64-bit path.
    rs.field("points").setValue(QStringLiteral("-9000000001"));
    rs.Update();
    EXPECT_EQ(rs.field("city").text(), "O'Hare; DROP TABLE Numbers");
    EXPECT_EQ(seenByAnotherUser(server, "select city from Customers where id = 2"),
              QStringList{"O'Hare; DROP TABLE Numbers"});
    EXPECT_EQ(seenByAnotherUser(server, "select points from Customers where id = 2"), QStringList{"-9000000001"});
    // Exactly one UPDATE is sent, with the value as a parameter.
    EXPECT_EQ(server.statementsContaining("UPDATE [Customers] SET [city] = @P1"), 1);
    // A value that is no value of the field's type is refused before anything is sent.
    EXPECT_THROW(rs.field("age").setValue(QStringLiteral("300")), DbError);
}

TEST_F(SqlServerRecords, ARecordChangedOrDeletedByAnotherUserIsNotOverwritten)
{
    Recordset rs;
    openTable(rs, cn, "Customers");
    EXPECT_EQ(rs.field("city").text(), "Lyon");
    Connection other;
    other.Open(server.connectionString());
    // Both changes are made after rs read its records, so rs still holds the old city of record 1
    // and still lists record 2.
    other.Execute("UPDATE Customers SET city = 'Nice' WHERE id = 1");
    other.Execute("DELETE FROM Customers WHERE id = 2");

    // The optimistic save compares the values rs read with the row now on the server; they differ,
    // so the save must be refused with the message below.
    rs.field("city").setValue(QStringLiteral("Oslo"));
    try {
        rs.Update();
        ADD_FAILURE() << "overwrote another user's change";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("another user has changed or deleted it"), std::string::npos)
            << e.what();
    }
    // The refused edit is dropped before the record is used again.
    rs.CancelUpdate();
    EXPECT_EQ(seenByAnotherUser(server, "select city from Customers where id = 1"), QStringList{"Nice"});
    EXPECT_EQ(rs.field("city").text(), "Nice");  // read again after the refusal

    // Record 2 was deleted by the other connection. Reading, saving and deleting it each raise
    // DbError, and nothing is written.
    rs.setAbsolutePosition(2);
    EXPECT_THROW(rs.field("name").Value(), DbError);  // no longer there
    rs.field("name").setValue(QStringLiteral("Ghost"));
    EXPECT_THROW(rs.Update(), DbError);
    rs.CancelUpdate();
    EXPECT_THROW(rs.Delete(), DbError);
    // The refused save must not have inserted the edited record either.
    EXPECT_EQ(seenByAnotherUser(server, "select count(*) from Customers where name = 'Ghost'"), QStringList{"0"});
}

TEST_F(SqlServerRecords, ASaveComparesWithTheValuesShownEvenAfterAnotherSaveOnThePage)
{
    Recordset rs;
    openTable(rs, cn, "Numbers");
    rs.setPageSize(40);
    QStringList shown;
    // Reading the 40 labels visits every record of the first page, as the grid does, before any
    // save.
    for (long n = 0; n < 40; ++n, rs.MoveNext())
        shown << rs.field("label").text();  // the page as the grid shows it
    rs.setAbsolutePosition(1);
    rs.field("label").setValue(QStringLiteral("one"));
    rs.Update();
    // The change goes through cn, but no recordset is involved, so rs still holds the label it
    // showed for record 2.
    cn.Execute("UPDATE Numbers SET label = 'theirs' WHERE n = 2");  // as another user would
    rs.setAbsolutePosition(2);
    rs.field("label").setValue(QStringLiteral("mine"));
    // The save of record 1 must not have refreshed record 2's original values. The shown label is
    // compared with "theirs" and the save is refused.
    EXPECT_THROW(rs.Update(), DbError);
    rs.CancelUpdate();
    EXPECT_EQ(seenByAnotherUser(server, "select label from Numbers where n <= 2 order by n"),
              QStringList({"one", "theirs"}));
}

// Notes has no key, so a record is found by all its original values. A save goes ahead only when
// those values match exactly one row.
TEST_F(SqlServerRecords, ATableWithoutKeyIsWrittenByAllOriginalValuesAndOnlyWhenOneRecordHasThem)
{
    Recordset rs;
    openTable(rs, cn, "Notes");
    ASSERT_EQ(rs.RecordCount(), 3);
    // Records 1 and 2 hold the same values: a save would change both.
    rs.field("body").setValue(QStringLiteral("changed"));
    // Records 1 and 2 hold the same values, so the save is refused and neither row changes, as the
    // next check shows.
    EXPECT_THROW(rs.Update(), DbError);
    rs.CancelUpdate();
    EXPECT_EQ(seenByAnotherUser(server, "select body from Notes order by body"),
              QStringList({"other", "same", "same"}));
    // Record 3 is told apart, a null included.
    rs.setAbsolutePosition(3);
    rs.field("body").setValue(QStringLiteral("changed"));
    rs.Update();
    EXPECT_EQ(seenByAnotherUser(server, "select body from Notes where tag is null"), QStringList{"changed"});
    // Delete follows the same rule and removes only record 3, taking the count from 3 to 2.
    rs.Delete();
    EXPECT_EQ(seenByAnotherUser(server, "select count(*) from Notes"), QStringList{"2"});
}

TEST_F(SqlServerRecords, AnAddedRecordGetsItsIdentityFromTheServerAndCanBeDeleted)
{
    Recordset rs;
    openTable(rs, cn, "Customers");
    rs.AddNew();
    // The 77 is not sent; the server assigns 3, as the checks below show.
    rs.field("id").setValue(QStringLiteral("77"));  // identity columns are left to the server
    rs.field("name").setValue(QStringLiteral("王五"));
    rs.Update();
    EXPECT_EQ(rs.RecordCount(), 3);
    // The added record is placed after the two existing ones.
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    EXPECT_EQ(rs.field("id").text(), "3");
    // The server's default for city is read back into the new record after the insert.
    EXPECT_EQ(rs.field("city").text(), "Paris");
    EXPECT_EQ(seenByAnotherUser(server, "select name from Customers where id = 3"), QStringList{"王五"});

    rs.AddNew();
    EXPECT_THROW(rs.Update(), DbError);  // name is required
    rs.CancelUpdate();
    // The refused insert left the table at 3 rows.
    EXPECT_EQ(seenByAnotherUser(server, "select count(*) from Customers"), QStringList{"3"});

    rs.setAbsolutePosition(3);
    rs.Delete();
    // RecordCount drops from 3 to 2 when the added record is deleted.
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(seenByAnotherUser(server, "select count(*) from Customers where id = 3"), QStringList{"0"});
    // The deleted record is gone from later filters and from their cancelling.
    ASSERT_NO_THROW(rs.setFilter("name <> ''"));
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.setFilter("");
    EXPECT_EQ(rs.RecordCount(), 2);
}

TEST_F(SqlServerRecords, ValuesOfEveryTypeRoundTripThroughParameters)
{
    Recordset rs;
    openTable(rs, cn, "Customers");
    rs.setAbsolutePosition(2);
    // Several values sit at the edges of their types, for example -2147483648 for 32 bits, 32767
    // for 16 bits and 0 for the unsigned byte. The name holds square brackets and a quote.
    const std::pair<const char*, const char*> values[] = {
        {"name", "李四 ]]'"},         {"memo", "long text"},     {"notes", "长文本"},
        {"code", "00ff10"},            {"born", "1899-12-29 06:30:00"}, {"visits", "-2147483648"},
        {"rank", "32767"},             {"age", "0"},              {"active", "False"},
        {"price", "-99999999.99"},     {"balance", "-0.0001"},    {"ratio", "1e-300"},
        {"score", "0.5"},              {"guid", "{00000000-0000-0000-0000-0000000000AB}"},
    };
    // All fields are changed first and then written by a single Update.
    for (const auto& [field, text] : values)
        rs.field(field).setValue(QString::fromUtf8(text));
    rs.Update();
    for (const auto& [field, text] : values)
        EXPECT_EQ(rs.field(field).text(), QString::fromUtf8(text)) << field;
    // A null goes in as a null of the field's type.
    rs.field("born").setValue(QString());
    rs.field("price").setValue(QString());
    rs.Update();
    EXPECT_TRUE(rs.field("born").isNull());
    EXPECT_TRUE(rs.field("price").isNull());
}
