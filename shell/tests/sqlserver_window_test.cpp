// The main window on a SQL Server database, driven as a user drives it: the
// table list, a page in the grid, a cell saved from the editor box, the design
// view's default change and the refused compaction, against the TDS test server.
#include "tds_test_server.h"

#include "browser/list_view.h"
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "shell/data_window.h"
#include "shell/table_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace morvik;
using morvik::testing::TdsTestServer;

namespace {

// Each test gets a fresh Data window opened on the test server's database. Message box text goes
// into messages instead of being shown, so a test can check exactly which boxes were raised.
class SqlServerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink is swapped in before the window exists, so any box raised by opendat is
        // captured too. The previous sink is kept so TearDown can restore it.
        previousSink_ = setMessageSink([this](QWidget*, const QString& text) { messages << text; });
        window = new Data;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->opendat(server.connectionString());
        // On failure, the captured messages are joined with '|' into the assertion text, so a
        // refused connection shows its reason.
        ASSERT_TRUE(window->st.connectionOpen()) << messages.join('|').toStdString();
    }
    void TearDown() override
    {
        // window is a QPointer, so this deletes null, which does nothing, if the window is already
        // gone.
        delete window.data();
        // The sink is restored only after the window is destroyed, so boxes raised while it closes
        // still land in this test's list.
        setMessageSink(previousSink_);
    }

    QStringList tableList() const
    {
        QStringList names;
        for (int i = 0; i < window->List1->count(); ++i)
            names << window->List1->item(i)->text();
        return names;
    }
    void selectTable(const QString& name)
    {
        // A fatal assertion here returns only from this helper, not from the calling test.
        const auto found = window->List1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // A real click at the item's centre, so the table is chosen through the window's own click
        // handling.
        QTest::mouseClick(window->List1->viewport(), Qt::LeftButton, {},
                          window->List1->visualItemRect(found.first()).center());
    }
    ListView& grid() { return *window->ListView1; }
    void clickCell(int row, int column)
    {
        const QModelIndex cell = grid().model()->index(row, column);
        // The cell is scrolled into view first, or its rectangle could lie outside the viewport
        // and the click would miss.
        grid().scrollTo(cell);
        const QPoint at = grid().visualRect(cell).center();
        QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid().viewport(), Qt::LeftButton, {}, at);
    }
    int rowNamed(const QString& text)
    {
        // ListItems counts from 1 and the model from 0, so item 3 gives row 2. The result is -1
        // when no trimmed text matches.
        for (int i = 1; i <= grid().ListItems().Count(); ++i)
            if (grid().ListItems().item(i).Text().trimmed() == text)
                return i - 1;
        return -1;
    }
    // The first column of a query's rows, as another user of the database sees them.
    QStringList seenByAnotherUser(const QString& query)
    {
        // A separate connection reads the database itself, not the window's connection or the rows
        // the grid holds.
        Connection other;
        other.Open(server.connectionString());
        Recordset rs;
        rs.Open(query, other);
        QStringList values;
        for (; !rs.Eof(); rs.MoveNext())
            values << rs.field(0).text();
        return values;
    }

    TdsTestServer server;
    QPointer<Data> window;
    QStringList messages;

private:
    MessageSink previousSink_;
};

}  // namespace

TEST_F(SqlServerWindow, TheTablesArePagedAndACellIsSavedFromTheGrid)
{
    EXPECT_EQ(tableList(), QStringList({"Customers", "Notes", "Numbers"}));  // no views, no system tables
    selectTable("Numbers");
    // With 100 rows and 40 per page, the first page shows 40 rows and the label reports 3 pages.
    EXPECT_EQ(grid().ListItems().Count(), 40);
    EXPECT_EQ(window->Label1->text(), QStringLiteral("记录总数：100\r\n\r\n全部页数：3"));

    // Clicking a cell opens the Text1 editor box over it; clicking another cell saves the edit,
    // here writing row 0, n = 1.
    clickCell(0, 1);
    ASSERT_TRUE(window->Text1->isVisible());
    window->Text1->setText(QStringLiteral("第一"));
    clickCell(1, 1);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(seenByAnotherUser("select label from Numbers where n = 1"), QStringList{"第一"});

    // Another user changes the next cell meanwhile: the save is refused and reported.
    Connection other;
    other.Open(server.connectionString());
    // This changes the row behind grid row 1 after the window read it, so the window's save
    // conflicts with the other user's change.
    other.Execute("UPDATE Numbers SET label = 'theirs' WHERE n = 2");
    window->Text1->setText(QStringLiteral("mine"));
    clickCell(2, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("数据保存错误！")});
    EXPECT_EQ(seenByAnotherUser("select label from Numbers where n = 2"), QStringList{"theirs"});
}

TEST_F(SqlServerWindow, TheDesignViewChangesADefaultAndCompactionIsRefused)
{
    selectTable("Customers");
    window->editab_Click();
    // In the design view each grid row is a column of the table; sub item 3 holds its default in
    // the parenthesised form the server stores.
    const int visits = rowNamed("visits");
    const int city = rowNamed("city");
    ASSERT_GE(visits, 0);
    EXPECT_EQ(grid().ListItems().item(visits + 1).SubItems(3), "(0)");
    clickCell(visits, 3);
    ASSERT_TRUE(window->Text1->isVisible());
    window->Text1->setText("9");
    // Clicking the city row commits the visits edit as a new default.
    clickCell(city, 3);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(seenByAnotherUser("select d.definition from sys.default_constraints d join sys.columns c on "
                                "c.default_object_id = d.object_id where c.name = 'visits'"),
              QStringList{"(9)"});

    window->zipdata_Click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("不支持SQL数据库的压缩")});
    EXPECT_TRUE(window->st.connectionOpen());
}

TEST_F(SqlServerWindow, AConnectionThatDropsIsReportedAndTheWindowKeepsWorking)
{
    selectTable("Numbers");
    ASSERT_EQ(grid().ListItems().Count(), 40);
    // The server dies after the first page loaded, so the next table selection meets a dropped
    // connection.
    server.kill();
    selectTable("Customers");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("connection to SQL Server has been lost")) << messages[0].toStdString();
    clickCell(0, 0);  // the grid still answers

    // A reopen with nothing listening fails and leaves the window with no open connection.
    window->opendat(server.connectionString());  // nothing listens any more
    EXPECT_EQ(messages.last(), QStringLiteral("数据打开错误"));
    EXPECT_FALSE(window->st.connectionOpen());
}
