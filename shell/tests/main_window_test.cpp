/*
 * Checks the main window against its fixed form layout. The tests cover pixel geometry at 96 DPI,
 * a fixed-size centred frame, the starting texts and tooltips, menu contents, tab order, and
 * Ctrl+Q from every control. They also check that a background click shows the connection string
 * and that only the table list accepts dropped files. Each test builds a fresh shown window and
 * deletes it afterwards.
 */
#include "browser/list_view.h"
#include "dbconn/message_box.h"
#include "shell/data_window.h"
#include "shell/table_list.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace morvik;

namespace {

// Held in a QPointer so TearDown copes with a window that closed and deleted itself during the
// test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = new Data;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { delete window.data(); }

    QPointer<Data> window;
};

// Separators become "-", so menu checks also pin where the separators stand.
QStringList captions(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

}  // namespace

TEST_F(MainWindowTest, ControlsStandAtTheirPixelRectanglesAt96Dpi)
{
    // The expected rectangles are raw pixels, so the test only holds at 96 logical DPI and stops
    // otherwise.
    ASSERT_DOUBLE_EQ(window->screen()->logicalDotsPerInchX(), 96.0);
    struct Case {
        QWidget* control;
        QRect expected;
    };
    const Case cases[] = {
        {window->List1, {8, 0, 121, 376}},    {window->Combo1, {8, 384, 121, 20}},
        {window->Text2, {8, 408, 121, 18}},   {window->Label1, {8, 440, 105, 41}},
        {window->Label2, {8, 488, 105, 17}},  {window->HS1, {8, 512, 113, 17}},
        {window->ListView1, {136, 0, 657, 540}}, {window->Text1, {728, 504, 57, 18}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->geometry(), c.expected) << c.control->objectName().toStdString();
        // Every control sits in clientArea, so its coordinates count from the top of that area,
        // which starts right under the menu bar.
        EXPECT_EQ(c.control->parentWidget(), window->clientArea());
    }
    EXPECT_EQ(window->clientArea()->size(), QSize(801, 546));
    EXPECT_EQ(window->clientArea()->y(), window->menuBar()->height());
}

TEST_F(MainWindowTest, WindowHasFixedBorderNoMinMaxAndItsCaption)
{
    EXPECT_EQ(window->windowTitle(), "Tavrel");
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    const QIcon icon = window->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().value(0), QSize(32, 32));
    // Centred on its screen.
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // A tolerance of one pixel allows for rounding in the halving. For example, a screen at x 0
    // that is 1920 wide with an 807-wide frame gives (1920 - 807) / 2 = 556.
    EXPECT_LE(std::abs(frame.x() - (screen.x() + (screen.width() - frame.width()) / 2)), 1);
    EXPECT_LE(std::abs(frame.y() - (screen.y() + (screen.height() - frame.height()) / 2)), 1);
}

TEST_F(MainWindowTest, ControlsStartEmptyWithTheirTextsAndTooltips)
{
    EXPECT_EQ(window->List1->count(), 0);
    EXPECT_EQ(window->ListView1->ListItems().Count(), 0);
    EXPECT_EQ(window->ListView1->ColumnHeaders().Count(), 0);
    EXPECT_EQ(window->Combo1->currentText(), "列名");
    EXPECT_EQ(window->Combo1->count(), 0);
    EXPECT_EQ(window->Combo1->toolTip(), "输入查询内容再选择");
    EXPECT_EQ(window->Text2->text(), "0");
    EXPECT_EQ(window->Text2->toolTip(), "自定义条件如：vip>5 and name='quxo'");
    EXPECT_EQ(window->Label1->text(), "记录总数");
    EXPECT_EQ(window->Label2->text(), "当前");
    EXPECT_EQ(window->Text1->text(), "Text1");
    EXPECT_FALSE(window->Text1->isVisible());
    EXPECT_EQ(window->HS1->minimum(), 1);
    EXPECT_EQ(window->HS1->value(), 1);
    EXPECT_EQ(window->HS1->singleStep(), 1);
    EXPECT_EQ(window->HS1->pageStep(), 5);
    EXPECT_EQ(window->Tag(), "");
    // Other code and tests look these controls up by object name, so the names must exist.
    for (const char* name : {"List1", "ListView1", "Text1", "Text2", "Combo1", "HS1", "Label1", "Label2"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(MainWindowTest, TotalsLabelShowsThreeLinesWithoutClipping)
{
    for (QLabel* label : {window->Label1, window->Label2}) {
        // These are the longest texts expected: a seven-digit record count, with a blank line
        // between it and a five-digit page count, making three lines.
        const QString text = label == window->Label1
                                 ? QStringLiteral("记录总数：1000000\r\n\r\n全部页数：25000")
                                 : QStringLiteral("当前页数：25000");
        // The text is measured with the label's own contents rect and alignment, so wrapping and
        // placement match what the label draws.
        const QRect needed = label->fontMetrics().boundingRect(label->contentsRect(), label->alignment(), text);
        EXPECT_LE(needed.height(), label->contentsRect().height()) << label->objectName().toStdString();
        EXPECT_LE(needed.width(), label->contentsRect().width()) << label->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, MenusCarryTheirItemsInOrderAndFunctionsStaysOffTheBar)
{
    EXPECT_EQ(captions(window->menuBar()->actions()), QStringList({"文件", "编辑", "工具"}));
    EXPECT_EQ(captions(window->filemenu->actions()), QStringList({"打开数据库", "关闭数据库", "-", "退出&X"}));
    EXPECT_EQ(captions(window->editmenu->actions()), QStringList({"添加行", "删除行"}));
    EXPECT_EQ(captions(window->sysmenu->actions()), QStringList({"压缩数据库", "备份数据库"}));
    EXPECT_EQ(captions(window->vimenu->actions()), QStringList({"设计表", "删除表"}));
    EXPECT_EQ(window->vimenu->title(), "功能");
    // The 功能 menu exists for popups only and must not appear on the menu bar.
    EXPECT_FALSE(window->menuBar()->actions().contains(window->vimenu->menuAction()));
    EXPECT_EQ(window->exitmenu->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QMenu* menu : {window->filemenu, window->editmenu, window->sysmenu, window->vimenu})
        for (QAction* a : menu->actions())
            EXPECT_TRUE(a->isEnabled() && a->isVisible() && !a->isCheckable());
}

TEST_F(MainWindowTest, EditMenuPopsUpAsAContextMenu)
{
    window->editmenu->popup(window->ListView1->mapToGlobal(QPoint(50, 50)));
    EXPECT_TRUE(window->editmenu->isVisible());
    window->editmenu->hide();
}

TEST_F(MainWindowTest, TabMovesFocusInLayoutOrder)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->List1->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    // Four Tab presses from List1 give five entries in visited.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box hands its focus to its line edit.
        if (focus && focus->parentWidget() == window->Combo1)
            focus = window->Combo1;
        visited << (focus ? focus->objectName() : QString());
    }
    EXPECT_EQ(visited, QStringList({"List1", "HS1", "ListView1", "Combo1", "Text2"}));
}

TEST_F(MainWindowTest, CtrlQClosesTheWindowWhicheverControlHasTheFocus)
{
    // Each Ctrl+Q destroys the window, so a new one is built whenever the QPointer has gone null.
    for (const char* name : {"List1", "HS1", "ListView1", "Combo1", "Text2", "Text1"}) {
        if (!window) {
            window = new Data;
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        QWidget* control = window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr);
        control->show();  // the editor box takes the focus only while shown
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        control->setFocus();
        QWidget* receiver = QApplication::focusWidget();
        ASSERT_NE(receiver, nullptr) << name;
        QTest::keyClick(receiver, Qt::Key_Q, Qt::ControlModifier);
        // Pending deferred deletes are flushed so a closed window is destroyed and the QPointer
        // clears before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "Ctrl+Q did not close the window from " << name;
        // Deletes the window only if Ctrl+Q failed to close it, so the next control starts from a
        // fresh window.
        delete window.data();
    }
}

TEST_F(MainWindowTest, ClickOnTheBackgroundShowsTheConnectionStringButNotOnAControl)
{
    QStringList shown;
    const MessageSink previous = setMessageSink([&](QWidget*, const QString& text) { shown << text; });
    // At (400, 543) the click is below ListView1, which ends at y 540, and left of Text1, which
    // starts at x 728, so it lands on the background. The Label1 click must show nothing.
    QTest::mouseClick(window->clientArea(), Qt::LeftButton, {}, QPoint(400, 543));
    QTest::mouseClick(window->Label1, Qt::LeftButton, {}, QPoint(5, 5));
    setMessageSink(previous);
    // Exactly one message appears, and with no database open the connection string is empty.
    EXPECT_EQ(shown, QStringList({""}));
}

TEST_F(MainWindowTest, OnlyTheTableListTakesDroppedFiles)
{
    QSignalSpy drops(window->List1, &TableList::filesDropped);
    // Sends a drag-enter and then a drop to the target, and reports whether the drop was accepted.
    auto drop = [](QWidget* target, QPoint at) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/tmp/a.mdb"), QUrl::fromLocalFile("/tmp/b.mdb")});
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &dropEvent);
        return dropEvent.isAccepted();
    };
    // The window outside the table list refuses the drop and emits nothing.
    EXPECT_FALSE(drop(window, QPoint(400, 300)));
    EXPECT_EQ(drops.count(), 0);
    EXPECT_TRUE(drop(window->List1->viewport(), QPoint(10, 10)));
    ASSERT_EQ(drops.count(), 1);
    // The signal carries every dropped path, in the order dropped.
    EXPECT_EQ(drops[0][0].toStringList(), QStringList({"/tmp/a.mdb", "/tmp/b.mdb"}));
}

TEST_F(MainWindowTest, CloseDatabaseClearsTheTableList)
{
    // Items are added directly, without any open, to see that closing clears them anyway.
    window->List1->addItems({"Orders", "Customers"});
    window->closedata->trigger();
    EXPECT_EQ(window->List1->count(), 0);
}
