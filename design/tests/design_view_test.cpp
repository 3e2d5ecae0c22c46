/*
 * Checks the type-name table and the design view over a copy of testV2000.mdb. The cases cover the
 * headers and rows shown for Table1, that only the default column opens the cell editor, and that
 * the table list's context menu needs a selected table.
 */
#include "browser/tests/main_window_fixture.h"
#include "design/design_view.h"

#include <QAction>
#include <QMenu>

using namespace morvik;
using namespace morvik::testing;

TEST(TypeNames, EachOleDbTypeCodeHasItsText)
{
    // Codes 11, 131, 72, 0 and -1 are outside the table and must give the unknown-type text.
    const std::pair<int, const char*> cases[] = {
        {2, "整形"},   {3, "长整形"}, {4, "单精度"}, {5, "双精度"}, {6, "货币"},      {7, "日期"},
        {17, "字节"},  {128, "二进制"}, {129, "字符串"}, {130, "文本"}, {135, "日期"}, {11, "未知类型"},
        {131, "未知类型"}, {72, "未知类型"}, {0, "未知类型"}, {-1, "未知类型"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(typestr(code), QString::fromUtf8(text)) << code;
}

namespace {

class DesignViewTest : public MainWindowFixture {
protected:
    // The fixture check runs before the base SetUp. Every test then starts with a copy of
    // testV2000.mdb open and Table1 selected.
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openCopy("testV2000.mdb");
        selectTable("Table1");
    }

    // Rows here count from 1, with item(1) being column A. The text plus subitems 1 to 6 give the
    // seven cells.
    QStringList row(int i)
    {
        QStringList cells{grid().ListItems().item(i).Text()};
        for (int c = 1; c < 7; ++c)
            cells << grid().ListItems().item(i).SubItems(c);
        return cells;
    }

    void releaseRightButtonOnTableList()
    {
        QTest::mouseClick(window->List1->viewport(), Qt::RightButton, {}, QPoint(10, 40));
    }
};

}  // namespace

TEST_F(DesignViewTest, ShowsEachColumnWithTypeFlagsDefaultPrecisionAndNullability)
{
    window->editab->trigger();
    EXPECT_EQ(window->st.mode, design);
    QStringList headers;
    for (int c = 0; c < 7; ++c)
        headers << grid().headerItem()->text(c);
    EXPECT_EQ(headers, QStringList({"字段", "类型", "标志位", "默认值", "说明", "精度", "允许空"}));
    ASSERT_EQ(grid().ListItems().Count(), 9);
    EXPECT_EQ(row(1), QStringList({"A", "文本", "106", "", "", "50", "True"}));
    EXPECT_EQ(row(3), QStringList({"C", "字节", "122", "0", "", "3", "True"}));
    EXPECT_EQ(row(7).mid(0, 2), QStringList({"G", "日期"}));
    EXPECT_EQ(row(8).mid(0, 2), QStringList({"H", "货币"}));
    // Column I's type code is outside the table, and both precision texts are empty, so its
    // precision cell is empty.
    EXPECT_EQ(row(9), QStringList({"I", "未知类型", "90", "", "", "", "False"}));
    // The filter chooser keeps the fields of the table browsed before.
    EXPECT_GE(window->Combo1->findText("A"), 0);
    window->addh->trigger();
    EXPECT_EQ(grid().ListItems().Count(), 9);
    // A second design view closes the first schema and loads the columns again.
    window->editab->trigger();
    EXPECT_EQ(grid().ListItems().Count(), 9);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(DesignViewTest, OnlyTheDefaultColumnOpensTheEditor)
{
    window->editab->trigger();
    // clickCell counts rows from 0, so row 0 is column A. Clicking column 2 leaves the editor
    // hidden, and column 3 opens it with curpos at that row.
    clickCell(0, 2);
    EXPECT_FALSE(window->Text1->isVisible());
    clickCell(0, 3);
    EXPECT_TRUE(window->Text1->isVisible());
    EXPECT_EQ(window->st.curpos, 0);
}

TEST_F(DesignViewTest, TheContextMenuNeedsASelectedTableAndKeepsTheSelection)
{
    // With no current row and no selection, a right-button release must not open the menu.
    window->List1->setCurrentRow(-1);
    window->List1->clearSelection();
    releaseRightButtonOnTableList();
    EXPECT_FALSE(window->vimenu->isVisible());
    selectTable("Table1");
    const int selected = window->List1->currentRow();
    releaseRightButtonOnTableList();
    EXPECT_TRUE(window->vimenu->isVisible());
    EXPECT_EQ(window->List1->currentRow(), selected);
    window->vimenu->hide();
}
