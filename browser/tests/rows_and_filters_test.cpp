/*
 * Checks how a field name and a typed value become a filter clause. Then, on testV2000's Table1,
 * it checks how field filters, rejected criteria, failing statements and the add and delete
 * actions change the grid, the labels and the window's mode.
 */
#include "main_window_fixture.h"

#include "browser/table_browser.h"

#include <QAction>
#include <QMenu>

using namespace morvik;
using namespace morvik::testing;

TEST(FilterText, NumbersGoInBareOtherValuesQuotedAndFieldNamesBracketed)
{
    struct Case {
        const char* field;
        const char* value;
        const char* filter;
    };
    // Numbers go in trimmed and bare. Other text is quoted with each apostrophe doubled, and a ']'
    // in a field name is doubled inside its brackets.
    const Case cases[] = {
        {"vip", "5", "[vip]=5"},           {"vip", " -1.5e3 ", "[vip]=-1.5e3"},
        {"name", "abc", "[name]='abc'"},   {"name", "", "[name]=''"},
        {"name", "O'Brien", "[name]='O''Brien'"}, {"first name", "1.2.3", "[first name]='1.2.3'"},
        {"a]b", "x", "[a]]b]='x'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldFilter(c.field, c.value), c.filter) << c.field << " " << c.value;
    // These are accepted: a sign, a leading or trailing dot, an exponent and surrounding blanks. A
    // second dot, a bare exponent, a doubled sign, a thousands separator and hex are not.
    for (const char* text : {"5", "+5", "-5", "5.", ".5", "1e10", "1.5E-3", " 7 "})
        EXPECT_TRUE(isNumericText(text)) << text;
    for (const char* text : {"", " ", "abc", "1.2.3", "1e", "--1", "1,000", "0x10"})
        EXPECT_FALSE(isNumericText(text)) << text;
}

namespace {

class RowsAndFilters : public MainWindowFixture {
protected:
    // Asks for the fixtures before the window is made, then loads Table1, whose two rows every
    // test starts from.
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openCopy("testV2000.mdb");
        selectTable("Table1");
    }
};

}  // namespace

TEST_F(RowsAndFilters, FilterByFieldValueQuotesTheValue)
{
    choose("A", "abcdefg");
    EXPECT_EQ(tags(), QList<qint32>({1}));
    // The apostrophe is doubled, so the filter runs without a message and matches nothing.
    choose("A", "it's");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(grid().ListItems().Count(), 0);
    choose("C", "2");
    EXPECT_EQ(column(0), QStringList({"abcdefg "}));
    EXPECT_EQ(window->Label2->text(), "当前页数：1");
}

TEST_F(RowsAndFilters, RejectedCriteriaKeepLabelsBarAndGrid)
{
    const QString totals = window->Label1->text();
    choose("..自定义", "C >");
    EXPECT_EQ(messages, QStringList({"你输入的条件有误！"}));
    EXPECT_EQ(window->Label1->text(), totals);
    EXPECT_EQ(grid().ListItems().Count(), 2);
}

TEST_F(RowsAndFilters, AddedRowStaysUntilNamedAndAddhWorksOnlyInBrowse)
{
    // Adding appends a row named New that is selected and current at 3, counted from 1. A second
    // trigger adds no other row.
    window->addh->trigger();
    EXPECT_EQ(window->st.mode, adding);
    ASSERT_EQ(grid().ListItems().Count(), 3);
    EXPECT_EQ(grid().ListItems().item(3).Text(), "New");
    EXPECT_TRUE(grid().ListItems().item(3).Selected());
    EXPECT_EQ(window->st.currow, 3);
    window->addh->trigger();
    EXPECT_EQ(grid().ListItems().Count(), 3);
    // Leaving the row while it still reads "New" writes nothing and keeps adding.
    clickCell(0, 1);
    EXPECT_EQ(window->st.mode, adding);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(window->st.curpos, 0);
    window->delh->trigger();  // nothing while adding
    EXPECT_EQ(grid().ListItems().Count(), 3);
    // A load gives the unwritten row up; no loaded row is taken for it.
    choose("取消筛选", "");
    EXPECT_EQ(window->st.mode, browse);
    EXPECT_EQ(grid().ListItems().Count(), 2);
}

TEST_F(RowsAndFilters, AStatementThatFailsShowsTheBoxMessage)
{
    choose("SQL语句", "select from where");
    EXPECT_EQ(messages, QStringList({"你输入的条件有误！"}));
    EXPECT_EQ(grid().ListItems().Count(), 2);
}
