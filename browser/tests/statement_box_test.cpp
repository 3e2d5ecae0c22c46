// Statements typed into the filter box and run with its "SQL语句" entry, on
// Access files; what they change is read back by the engine and by mdbtools.
#include "main_window_fixture.h"
#include "written_file.h"

using namespace morvik;
using namespace morvik::testing;

namespace {

class StatementBox : public MainWindowFixture {
protected:
    QString totals(long records, long pages) const { return QString("记录总数：%1\r\n\r\n全部页数：%2").arg(records).arg(pages); }
};

}  // namespace

TEST_F(StatementBox, ASelectWithAJoinAndAnAggregateFillsTheGridByPosition)
{
    MORVIK_NEEDS_FIXTURES();
    // indexTestV2000: Table1's otherfk1 leads to Table2's id.
    openCopy("indexTestV2000.mdb");
    selectTable("Table1");
    ASSERT_EQ(grid().ColumnHeaders().Count(), 5);
    choose("SQL语句", "SELECT t2.data, COUNT(*) AS n, SUM(t1.otherfk2) AS total "
                      "FROM Table2 AS t2 INNER JOIN Table1 AS t1 ON t1.otherfk1 = t2.id "
                      "GROUP BY t2.data ORDER BY t2.data");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(column(0), QStringList({"foo0 ", "foo1 ", "foo2 "}));
    EXPECT_EQ(column(1), QStringList({"1", "2", "1"}));
    EXPECT_EQ(column(2), QStringList({"10", "22", "13"}));
    EXPECT_EQ(column(3), QStringList({"", "", ""}));  // the result has fewer fields than the grid has columns
    EXPECT_EQ(tags(), range(1, 3));
    EXPECT_EQ(window->Label1->text(), totals(3, 1));
    EXPECT_EQ(window->Label2->text(), "当前页数：1");
    EXPECT_EQ(window->HS1->maximum(), 1);
    EXPECT_EQ(grid().ColumnHeaders().Count(), 5);

    // Counted rows name no record: an edit of one is refused and the file stays.
    const QByteArray unchanged = fileBytes(file);
    editCell(1, 1, "7");
    clickCell(0, 0);
    EXPECT_EQ(messages, QStringList({"数据保存错误！"}));
    EXPECT_EQ(fileBytes(file), unchanged);
}

TEST_F(StatementBox, AnUpdateOfThreeRecordsReportsTheCountAndTheFileHoldsTheChanges)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("overflowTestV2000.mdb");
    selectTable("Table1");
    QList<Record> expected = readBack(file, "Table1");
    const QStringList shown = column(0);
    choose("SQL语句", "UPDATE Table1 SET data10 = 'changed' WHERE data1 IN ('row1col1', 'row2col1', 'row7col1')");
    EXPECT_EQ(messages, QStringList({"语句已执行，影响了 3 条记录。"}));
    int changed = 0;
    for (Record& record : expected)
        if (QStringList({"row1col1", "row2col1", "row7col1"}).contains(record.value("data1").toString())) {
            record.insert("data10", "changed");
            ++changed;
        }
    ASSERT_EQ(changed, 3);
    EXPECT_EQ(readBack(file, "Table1"), expected);
    EXPECT_EQ(column(0), shown);  // the grid stays as it was
}

TEST_F(StatementBox, AStatementTheDatabaseRefusesShowsTheBoxMessageAndChangesNothing)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("overflowTestV2000.mdb");
    selectTable("Table1");
    const QByteArray unchanged = fileBytes(file);
    const QString labels = window->Label1->text();
    const QStringList shown = column(0);
    for (const char* statement : {
             "UPDATE Table1 SET",
             "select from where",
             "UPDATE Table1 SET data10 = 'x' WHERE",
             "UPDATE NoSuchTable SET data10 = 'x'",
             "UPDATE Table1 SET nosuchfield = 'x'",
             "INSERT INTO Table1 (data1) VALUES ('x', 'y')",
             // Texts longer than the field holds: not even the records before the first such one change.
             "UPDATE Table1 SET data10 = data1 & 'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz'",
         }) {
        SCOPED_TRACE(statement);
        messages.clear();
        choose("SQL语句", statement);
        EXPECT_EQ(messages, QStringList({"你输入的条件有误！"}));
        EXPECT_EQ(fileBytes(file), unchanged);
        EXPECT_EQ(window->Label1->text(), labels);
        EXPECT_EQ(column(0), shown);
    }
}
