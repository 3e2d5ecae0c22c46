/*
 * Drives the cell editor of the main window's grid with mouse and key events on a copy of
 * testV2000.mdb's Table1, which holds two records. The tests check where the editor box appears
 * and what it shows. They also check the current row, column and position kept in the window's
 * state, and when label editing is on. A refused value must be reported once and never written by
 * a later click. clickCell counts rows and columns from 0, while the state's row and the Label2
 * text count rows from 1.
 */
#include "main_window_fixture.h"

#include <QMenu>

using namespace morvik;
using namespace morvik::testing;

namespace {

// testV2000's Table1: A text, B text, C byte, D integer, E long, F double, G date,
// H currency, I yes/no; two records.
class CellEditor : public MainWindowFixture {
protected:
    // The ASSERT stops each test before any click if the grid did not load both records.
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openCopy("testV2000.mdb");
        selectTable("Table1");
        ASSERT_EQ(grid().ListItems().Count(), 2);
    }
};

}  // namespace

TEST_F(CellEditor, ALeftClickOnACellShowsTheEditorOverItWithTheCellsText)
{
    clickCell(0, 1);
    ASSERT_TRUE(window->Text1->isVisible());
    EXPECT_EQ(window->Text1->text(), "hijklmnop");
    EXPECT_EQ(window->Text1->selectedText(), "hijklmnop");
    EXPECT_TRUE(window->Text1->hasFocus());
    EXPECT_EQ(window->st.currow, 1);
    EXPECT_EQ(window->st.curcol, 1);
    EXPECT_EQ(window->st.curpos, 1);
    EXPECT_EQ(window->Label2->text(), "1");
    EXPECT_EQ(grid().LabelEdit(), 1);
    EXPECT_EQ(window->st.changed, flagFalse);
    EXPECT_EQ(window->st.filling, flagFalse);
    // The box covers the cell.
    const QRect cell = grid().visualRect(grid().model()->index(0, 1));
    // visualRect is in viewport pixels, while the editor box is placed in the window's client
    // area. Mapping the cell's corner makes the two comparable.
    const QRect cellInWindow(grid().viewport()->mapTo(window->clientArea(), cell.topLeft()), cell.size());
    const QRect box = window->Text1->geometry();
    // Only the height must match exactly. The top may be off by one pixel, and the width need only
    // exceed 8 pixels and start left of the cell's right edge.
    EXPECT_LE(std::abs(box.top() - cellInWindow.top()), 1);
    EXPECT_EQ(box.height(), cellInWindow.height());
    EXPECT_GT(box.width(), 8);
    EXPECT_LT(box.left(), cellInWindow.right());
}

TEST_F(CellEditor, TheMiddleButtonActsLikeTheLeftAndTheRightShowsTheEditMenuButNoEditor)
{
    clickCell(1, 2, Qt::MiddleButton);
    EXPECT_TRUE(window->Text1->isVisible());
    EXPECT_EQ(window->Text1->text(), "0");
    clickCell(0, 3, Qt::RightButton);
    EXPECT_FALSE(window->Text1->isVisible());
    EXPECT_TRUE(window->editmenu->isVisible());
    window->editmenu->hide();
    // The right click on grid row 0 still moves the current row to it (1 in the state), though no
    // editor opens.
    EXPECT_EQ(window->st.curpos, 1);
    EXPECT_EQ(window->st.currow, 1);
}

TEST_F(CellEditor, AClickBelowTheLastRowLeavesNoCurrentRow)
{
    clickCell(0, 1);
    clickBelowRows();
    EXPECT_FALSE(window->Text1->isVisible());
    EXPECT_EQ(window->st.currow, 0);
    EXPECT_EQ(window->st.curpos, 0);
    EXPECT_EQ(grid().LabelEdit(), 0);
}

TEST_F(CellEditor, AClickOnTheFirstColumnAllowsLabelEditingAndShowsNoEditor)
{
    clickCell(1, 0);
    EXPECT_FALSE(window->Text1->isVisible());
    EXPECT_EQ(grid().LabelEdit(), 0);
    EXPECT_EQ(window->st.curcol, 0);
    EXPECT_EQ(window->Label2->text(), "2");
}

TEST_F(CellEditor, ClickingAnotherCellWithoutTypingWritesNothing)
{
    clickCell(0, 1);
    clickCell(1, 1);
    EXPECT_TRUE(messages.isEmpty());
    // The user typed nothing, so no save runs and the first cell keeps its loaded text. The editor
    // now shows the second row's cell.
    EXPECT_EQ(column(1), QStringList({"hijklmnop", "b"}));
    EXPECT_EQ(window->Text1->text(), "b");
}

TEST_F(CellEditor, AValueTheFieldRefusesIsReportedAndTheCellShowsTheTypedText)
{
    clickCell(0, 2);  // C, a byte
    QTest::keyClicks(window->Text1, "abc");
    // Typing through the keyboard sets changed. The save runs on the next click, which is on a
    // different cell.
    EXPECT_EQ(window->st.changed, flagTrue);
    clickCell(1, 1);
    EXPECT_EQ(messages, QStringList({"数据保存错误！"}));
    // The grid keeps the typed text though the save failed, and changed is cleared, so the failed
    // edit is not tried again.
    EXPECT_EQ(column(2), QStringList({"abc", "0"}));
    EXPECT_EQ(window->st.changed, flagFalse);
    // The failed save is not stored by the next one either.
    messages.clear();
    clickCell(0, 1);
    // If the failed edit were still pending, this click would report the error a second time.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CellEditor, EnterAndEscapeInTheEditorNeitherWriteNorCancel)
{
    clickCell(0, 2);
    QTest::keyClicks(window->Text1, "7");
    QTest::keyClick(window->Text1, Qt::Key_Return);
    QTest::keyClick(window->Text1, Qt::Key_Escape);
    EXPECT_TRUE(messages.isEmpty());
    // Neither key clears changed, so the typed 7 is still pending and the box stays open.
    EXPECT_EQ(window->st.changed, flagTrue);
    EXPECT_TRUE(window->Text1->isVisible());
}
