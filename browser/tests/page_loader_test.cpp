/*
 * Drives the main window through table selection, the page bar, filters and header clicks on
 * copies of fixture databases, then checks the totals label, the page label, the bar's range and
 * the grid's rows by their tags. Tags count records from 1 across pages, so a page of 40 rows
 * shows which slice of the table was loaded: of 512 records, page 13 holds tags 481 to 512.
 */
#include "main_window_fixture.h"

#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/recordset.h"

#include <algorithm>

using namespace morvik;
using namespace morvik::testing;

namespace {

class PageLoader : public MainWindowFixture {};

// Builds the expected Label1 text: the record count, a blank line, then the page count, joined
// with CRLF pairs.
QString totals(long records, long pages)
{
    return QString("记录总数：%1\r\n\r\n全部页数：%2").arg(records).arg(pages);
}

// The CD_AGENTE value at or below which exactly n records lie, read from the
// data (of a copy: a fixture is never opened where it lies).
QString cutPassing(int n)
{
    // Sorts the non-null values and returns the n-th smallest. The check that the next value is
    // strictly larger makes "<= value" admit exactly n records, with no tie pulling in another. n
    // must stay below the count of non-null values, or at() throws. Example: n = 41 returns
    // values[40].
    Connection cn;
    cn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
            QString::fromStdString(jet::testing::copyFixture("compIndexTestV2000.mdb").string()));
    Recordset rs;
    rs.Open("Table1", cn);
    std::vector<long> values;
    for (; !rs.Eof(); rs.MoveNext())
        if (!rs.field("CD_AGENTE").isNull())
            values.push_back(rs.field("CD_AGENTE").text().toLong());
    std::sort(values.begin(), values.end());
    EXPECT_LT(values.at(size_t(n - 1)), values.at(size_t(n)));
    return QString::number(values.at(size_t(n - 1)));
}

}  // namespace

TEST_F(PageLoader, TableSelectionShowsPageOneWithTotalsColumnsAndFilterEntries)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("compIndexTestV2000.mdb");
    selectTable("Table1");
    EXPECT_EQ(window->st.mode, browse);
    EXPECT_EQ(window->Label1->text(), totals(512, 13));
    EXPECT_EQ(window->Label2->text(), "当前页数：1");
    EXPECT_EQ(window->HS1->maximum(), 13);
    EXPECT_EQ(window->HS1->value(), 1);
    EXPECT_EQ(grid().ColumnHeaders().Count(), 3);
    // Pages hold 40 rows, so 512 records make 13 pages: 12 × 40 = 480, which leaves 32 rows for
    // the last page.
    EXPECT_EQ(tags(), range(1, 40));
    EXPECT_EQ(column(0).first(), "19 ");
    QStringList entries;
    for (int i = 0; i < window->Combo1->count(); ++i)
        entries << window->Combo1->itemText(i);
    EXPECT_EQ(entries, QStringList({"..自定义", "取消筛选", "SQL语句", "CD_AGENTE", "RS_AGENTE", "DC_AGENTE"}));
    EXPECT_EQ(window->Combo1->currentText(), "");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PageLoader, PageMovesShowTheRecordsOfThatPage)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("compIndexTestV2000.mdb");
    selectTable("Table1");
    movePageBar(13);
    EXPECT_EQ(tags(), range(481, 512));
    EXPECT_EQ(window->Label2->text(), "当前页数：13");
    EXPECT_EQ(window->Label1->text(), totals(512, 13));
    movePageBar(2);
    EXPECT_EQ(tags(), range(41, 80));
}

TEST_F(PageLoader, PagesFollowFilteredCounts)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("compIndexTestV2000.mdb");
    selectTable("Table1");
    struct Case {
        int records;
        int pages;
        QList<qint32> lastPage;
    };
    // Each case gives a record count and the tags its last page should hold. 41 records put one
    // row, tag 41, on page 2, and 85 records leave tags 81 to 85 on page 3.
    for (const Case& c : {Case{40, 1, range(1, 40)}, Case{41, 2, {41}}, Case{85, 3, range(81, 85)}}) {
        choose("..自定义", "CD_AGENTE <= " + cutPassing(c.records));
        ASSERT_EQ(window->Label1->text(), totals(c.records, c.pages)) << c.records;
        EXPECT_EQ(window->Label2->text(), "当前页数：1");
        movePageBar(c.pages);
        EXPECT_EQ(tags(), c.lastPage) << c.records;
    }
    // When no record matches, the labels show zero pages and the grid is empty but keeps its
    // columns. Moving the bar to 1 then loads nothing.
    choose("..自定义", "CD_AGENTE < 0");
    EXPECT_EQ(window->Label1->text(), totals(0, 0));
    EXPECT_EQ(grid().ListItems().Count(), 0);
    EXPECT_EQ(grid().ColumnHeaders().Count(), 3);
    movePageBar(1);
    EXPECT_EQ(grid().ListItems().Count(), 0);
    choose("取消筛选", "");
    EXPECT_EQ(window->Label1->text(), totals(512, 13));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(PageLoader, AnotherTableAfterPageFiveStartsAtPageOne)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("compIndexTestV2000.mdb");
    selectTable("Table1");
    movePageBar(5);
    ASSERT_EQ(window->Label2->text(), "当前页数：5");
    // Opening another file resets the page bar. testV2000's Table1 has only two records.
    openCopy("testV2000.mdb");
    selectTable("Table1");
    EXPECT_EQ(window->HS1->value(), 1);
    EXPECT_EQ(window->Label2->text(), "当前页数：1");
    EXPECT_EQ(tags(), range(1, 2));
}

TEST_F(PageLoader, NullsLeaveCellsEmptyAndFirstColumnCarriesABlank)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("overflowTestV2000.mdb");
    selectTable("Table1");
    EXPECT_EQ(column(0).first(), "row1col1 ");
    EXPECT_EQ(column(1).first(), "");
    EXPECT_EQ(column(1).value(1), "row2col3");
}

TEST_F(PageLoader, HeaderClicksSortTheRowsShownInTurnDescendingThenAscending)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("testUnicodeCompV2003.mdb");
    selectTable("Table");
    const QList<qint32> stored = tags();
    // The first header click sorts descending (SortOrder 1) and shows the loaded rows reversed. A
    // second click on the same column brings back their stored order.
    clickHeader(0);
    EXPECT_EQ(grid().SortOrder(), 1);
    QList<qint32> descending = stored;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(tags(), descending);
    clickHeader(0);
    EXPECT_EQ(grid().SortOrder(), 0);
    EXPECT_EQ(tags(), stored);
    clickHeader(1);  // another column: the direction flips again
    EXPECT_EQ(grid().SortOrder(), 1);
    // Sorting reorders only the rows shown, and the totals still count every record on one page.
    EXPECT_EQ(window->Label1->text(), totals(stored.size(), 1));
}

TEST_F(PageLoader, FocusOnTheTableListOpensNoTable)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("testV2000.mdb");
    // The window must be active for focus changes to land. Focus moving onto the table list
    // without a click loads no table and leaves the window in design mode.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->HS1->setFocus();
    window->List1->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid().ColumnHeaders().Count(), 0);
    EXPECT_EQ(window->st.mode, design);
}
