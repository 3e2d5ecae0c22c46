// Edits through the grid on an Access-made table with a primary key and a
// second index (testV2000.mdb's Table1: key A, index on B): every write keeps
// both indexes exact (the structure check in readBack walks them), and a
// value that would repeat the key is refused with the file unchanged. Then
// deletes on tables joined by relationships that enforce integrity: Access's
// own, and those of the demonstration database jettool builds.
#include "main_window_fixture.h"
#include "written_file.h"

#include <QMenu>
#include <QProcess>

using namespace morvik;
using namespace morvik::testing;

namespace {

class KeyedTableInFile : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openCopy("testV2000.mdb");
        selectTable("Table1");
        ASSERT_EQ(grid().ListItems().Count(), 2);
        before = readBack(file, "Table1");
        ASSERT_EQ(before.size(), 2);
    }

    QList<Record> before;
};

}  // namespace

TEST_F(KeyedTableInFile, KeyAndIndexedCellsAreWrittenWithTheirIndexes)
{
    renameRow(1, "zz key");  // the key: the first column is edited as the row's label
    editCell(0, 1, "new B");  // the indexed column
    clickCell(1, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    QList<Record> expected = before;
    expected[1].insert("A", "zz key");
    expected[0].insert("B", "new B");
    EXPECT_EQ(readBack(file, "Table1"), expected);
}

TEST_F(KeyedTableInFile, ARepeatedKeyIsRefusedAndNeverStoredLater)
{
    const QByteArray unchanged = fileBytes(file);
    // Keys compare without case, as the database's sort order does.
    renameRow(1, "ABCDEFG");
    EXPECT_EQ(messages, QStringList{"数据保存错误！"});
    EXPECT_EQ(fileBytes(file), unchanged);
    messages.clear();
    editCell(1, 3, "7");
    clickCell(0, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    QList<Record> expected = before;
    expected[1].insert("D", 7.0);
    EXPECT_EQ(readBack(file, "Table1"), expected);
}

TEST_F(KeyedTableInFile, RowsAddedAndDeletedKeepTheIndexes)
{
    window->addh->trigger();
    renameRow(2, "added key");
    editCell(2, 1, "added B");
    clickCell(0, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    QList<Record> expected = before;
    // The number columns take their default value, 0, as Access set them.
    expected << Record{{"A", "added key"}, {"B", "added B"}, {"C", 0.0}, {"D", 0.0}, {"E", 0.0},
                       {"F", 0.0},         {"H", 0.0},       {"I", 0.0}};
    EXPECT_EQ(readBack(file, "Table1"), expected);

    clickCell(0, 1, Qt::RightButton);
    ASSERT_TRUE(window->editmenu->isVisible());
    window->delh->trigger();
    window->editmenu->hide();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    expected.removeFirst();
    EXPECT_EQ(readBack(file, "Table1"), expected);

    // A second row with the key just added is refused.
    window->addh->trigger();
    renameRow(2, "ADDED KEY");
    clickCell(0, 1);
    EXPECT_EQ(messages, QStringList{"数据添加错误！"});
    EXPECT_EQ(readBack(file, "Table1"), expected);
}

namespace {

// indexTestV2000.mdb: Table1.otherfk1 refers to Table2.id (deletes cascade),
// Table1.otherfk2 to Table3.id (deletes do not); Table1 holds four rows.
class RelatedTablesInFile : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openCopy("indexTestV2000.mdb");
    }

    void deleteRow(int row)
    {
        clickCell(row, 1, Qt::RightButton);
        ASSERT_TRUE(window->editmenu->isVisible());
        window->delh->trigger();
        window->editmenu->hide();
    }
};

}  // namespace

TEST_F(RelatedTablesInFile, ARecordRowsReferToStaysWithTheReasonOrTakesThemAlong)
{
    const QList<Record> children = readBack(file, "Table1");
    ASSERT_EQ(children.size(), 4);

    selectTable("Table3");
    const QByteArray unchanged = fileBytes(file);
    const QStringList shown = column(0);
    deleteRow(0);  // id 10, which Table1's first row refers to
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("删除错误：")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Table3Table1")) << messages[0].toStdString();
    EXPECT_EQ(column(0), shown);
    EXPECT_EQ(fileBytes(file), unchanged);

    messages.clear();
    selectTable("Table2");
    deleteRow(1);  // id 1: Table1's rows 1 and 2 go with it
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(readBack(file, "Table2").size(), 2);
    EXPECT_EQ(readBack(file, "Table1"), (QList<Record>{children[0], children[3]}));
}

namespace {

// The demonstration database as `jettool demo` builds it for new users: its
// orders (订单) refer to their customers (客户) through the relationship
// 客户订单, which enforces integrity; every customer has orders.
class DemoDatabaseInFile : public RelatedTablesInFile {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        const QString demo = folder_.filePath(QStringLiteral("示例数据库.mdb"));
        QProcess jettool;
        jettool.setStandardOutputFile(QProcess::nullDevice());
        jettool.start(QStringLiteral(JETTOOL_PATH), {QStringLiteral("demo"), demo});
        ASSERT_TRUE(jettool.waitForFinished(60000));
        ASSERT_EQ(jettool.exitCode(), 0) << jettool.readAllStandardError().toStdString();
        openFile(demo);
    }

private:
    QTemporaryDir folder_;
};

}  // namespace

TEST_F(DemoDatabaseInFile, ACustomerWithOrdersStaysWithTheRelationshipNamed)
{
    selectTable("客户");
    const QStringList shown = column(0);
    const QByteArray unchanged = fileBytes(file);
    deleteRow(0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("删除错误：")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("客户订单")) << messages[0].toStdString();
    EXPECT_EQ(column(0), shown);
    EXPECT_EQ(fileBytes(file), unchanged);

    // The orders themselves can go.
    messages.clear();
    selectTable("订单");
    deleteRow(0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(readBack(file, "订单").size(), 319);
    EXPECT_EQ(readBack(file, "客户").size(), 60);
}
