// What a screen reader is told about the program: the main window and the open
// dialog walked through Qt's accessibility interfaces from the application down,
// as the AT-SPI bridge walks them for Orca. Each control must be found by its role
// and a Chinese name that says what it is for, and keep its numbered object name.
#include "browser/list_view.h"
#include "dbconn/database_entry.h"
#include "dbconn/message_box.h"
#include "fixture_copies.h"
#include "opendlg/open_dialog.h"
#include "opendlg/tests/qt_printers.h"
#include "opendlg/tests/scratch_settings.h"
#include "shell/app_lifetime.h"
#include "shell/data_window.h"
#include "shell/main_windows.h"
#include "shell/open_dialog_host.h"
#include "shell/table_list.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace morvik;

namespace {

QString nameOf(QAccessibleInterface* node)
{
    return node->text(QAccessible::Name);
}

QObject* objectOf(QAccessibleInterface* node)
{
    return node ? node->object() : nullptr;
}

// Every interface below `root`, depth first, in the order a screen reader meets them.
QList<QAccessibleInterface*> below(QAccessibleInterface* root)
{
    QList<QAccessibleInterface*> out;
    QList<QAccessibleInterface*> pending{root};
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeLast();
        for (int i = node->childCount() - 1; i >= 0; --i) {
            if (QAccessibleInterface* child = node->child(i)) {
                out << child;
                pending << child;
            }
        }
    }
    return out;
}

// The one interface below `root` with this role and name; null, with a failure
// that lists what was there, when there is none or more than one.
QAccessibleInterface* find(QAccessibleInterface* root, QAccessible::Role role, const QString& name)
{
    QList<QAccessibleInterface*> matches;
    QStringList seen;
    for (QAccessibleInterface* node : below(root)) {
        if (node->role() == role && nameOf(node) == name)
            matches << node;
        seen << QStringLiteral("%1:%2").arg(int(node->role()), 0, 16).arg(nameOf(node));
    }
    if (matches.size() != 1) {
        ADD_FAILURE() << matches.size() << " matches of role 0x" << std::hex << int(role) << " named \""
                      << name.toStdString() << "\" among " << seen.join(QStringLiteral(" | ")).toStdString();
        return nullptr;
    }
    return matches.first();
}

// A window as the application lists it: its top-level windows are its children.
QAccessibleInterface* topLevel(QAccessible::Role role, const QString& name)
{
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* found = nullptr;
    for (int i = 0; i < app->childCount(); ++i) {
        QAccessibleInterface* window = app->child(i);
        if (window && window->role() == role && nameOf(window) == name) {
            EXPECT_EQ(found, nullptr) << "two windows named " << name.toStdString();
            found = window;
        }
    }
    return found;
}

struct Control {
    QAccessible::Role role;
    QString name;
    QWidget* widget;
    QString description;  // a part of it, empty when there is none to check
};

// Finds each control by role and name and checks it is the widget meant, under its
// numbered object name, with the description that tells more.
void expectControls(QAccessibleInterface* window, const QList<Control>& controls)
{
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface* node = find(window, c.role, c.name);
        if (!node)
            continue;
        EXPECT_EQ(node->object(), c.widget) << c.widget->objectName().toStdString();
        EXPECT_TRUE(node->text(QAccessible::Description).contains(c.description))
            << node->text(QAccessible::Description).toStdString();
    }
}

// A screen reader names a control by its accessible name, and a label by its text.
// Every control of ours, those with numbered object names, must have one of them.
void expectEveryControlNamed(QWidget* window)
{
    static const QRegularExpression numbered(QStringLiteral("^[A-Za-z]+[0-9]*$"));
    for (QWidget* control : window->findChildren<QWidget*>()) {
        const QString objectName = control->objectName();
        if (!numbered.match(objectName).hasMatch() || objectName == QLatin1String("client"))
            continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(node, nullptr) << objectName.toStdString();
        EXPECT_FALSE(nameOf(node).isEmpty()) << objectName.toStdString();
        if (control->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << objectName.toStdString() << " is named by its value";
        }
    }
}

class AccessibilityTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLifetime::install();
        previousSink = setMessageSink([this](QWidget*, const QString& text) { messages << text; });
        window = newMainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        delete OpenDialogHost::instance().dialog();
        delete window.data();
        setMessageSink(previousSink);
        EXPECT_EQ(messages, QStringList());
    }

    void openTable(const char* fixture, const QString& table)
    {
        window->opendat(accessConnectionString(fixtures.path(QString::fromLatin1(fixture))));
        const auto found = window->List1->findItems(table, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(window->List1->viewport(), Qt::LeftButton, {},
                          window->List1->visualItemRect(found.first()).center());
        ASSERT_GT(window->ListView1->ListItems().Count(), 0);
    }

    void clickCell(int row, int column)
    {
        const QRect cell = window->ListView1->visualRect(window->ListView1->model()->index(row, column));
        QTest::mouseClick(window->ListView1->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QStringList headers() const
    {
        QStringList out;
        for (int c = 0; c < window->ListView1->columnCount(); ++c)
            out << window->ListView1->headerItem()->text(c);
        return out;
    }

    ScratchSettings settings;
    FixtureCopies fixtures;
    QPointer<Data> window;
    QStringList messages;
    MessageSink previousSink;
};

}  // namespace

TEST_F(AccessibilityTree, TheMainWindowAndItsControlsAreFoundByRoleAndName)
{
    MORVIK_NEEDS_FIXTURES();
    openTable("testV2000.mdb", QStringLiteral("Table1"));
    clickCell(0, 1);
    ASSERT_TRUE(window->Text1->isVisible());

    QAccessibleInterface* data = topLevel(QAccessible::Window, QStringLiteral("Tavrel"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->object(), window.data());

    expectControls(data, {
        {QAccessible::List, "表列表", window->List1, "右键菜单可设计或删除表"},
        {QAccessible::ComboBox, "筛选方式", window->Combo1, "输入查询内容再选择"},
        {QAccessible::EditableText, "筛选条件", window->Text2, "vip>5 and name='quxo'"},
        {QAccessible::StaticText, window->Label1->text(), window->Label1, "记录总数与全部页数"},
        {QAccessible::StaticText, window->Label2->text(), window->Label2, "当前页数"},
        {QAccessible::ScrollBar, "页码", window->HS1, "翻到那一页"},
        {QAccessible::Tree, "数据表格", window->ListView1, "点击单元格即可编辑"},
        {QAccessible::EditableText, "单元格编辑框", window->Text1, "点击表格的别处即保存"},
        {QAccessible::MenuBar, "菜单栏", window->menuBar(), ""},
    });
    // The labels are announced by what they show: the totals, the record clicked.
    EXPECT_TRUE(window->Label1->text().startsWith("记录总数：")) << window->Label1->text().toStdString();
    EXPECT_EQ(window->Label2->text(), "1");

    // What the lists hold is announced too: the tables, and the grid's columns by
    // the names on their headers.
    QAccessibleInterface* tableList = QAccessible::queryAccessibleInterface(window->List1);
    for (int i = 0; i < window->List1->count(); ++i)
        EXPECT_NE(find(tableList, QAccessible::ListItem, window->List1->item(i)->text()), nullptr);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(window->ListView1);
    ASSERT_FALSE(headers().isEmpty());
    for (const QString& header : headers())
        EXPECT_NE(find(grid, QAccessible::ColumnHeader, header), nullptr);
    const QList<QAccessibleInterface*> cells = below(grid);
    const QString firstCell = window->ListView1->ListItems().item(1).Text();
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [&](QAccessibleInterface* node) {
        return node->role() == QAccessible::TreeItem && nameOf(node) == firstCell;
    })) << firstCell.toStdString();
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(window->ListView1->header());
    EXPECT_EQ(nameOf(header), "列标题");
    EXPECT_TRUE(header->text(QAccessible::Description).contains("排序"));

    // The filter chooser says what it is for; what it holds is its value.
    QAccessibleInterface* chooser = find(data, QAccessible::ComboBox, "筛选方式");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->text(QAccessible::Value), window->Combo1->currentText());
    EXPECT_TRUE(chooser->state().editable);
    EXPECT_EQ(objectOf(find(chooser, QAccessible::EditableText, "筛选方式")), window->Combo1->lineEdit());

    // The user picks an entry: the box keeps its name and announces the entry as
    // its value; the totals label announces the new totals.
    const int entry = window->Combo1->findText("取消筛选");
    ASSERT_GE(entry, 0);
    window->Combo1->setCurrentIndex(entry);
    emit window->Combo1->activated(entry);
    EXPECT_EQ(nameOf(chooser), "筛选方式");
    EXPECT_EQ(chooser->text(QAccessible::Value), "取消筛选");
    EXPECT_EQ(window->Label2->text(), "当前页数：1");
    EXPECT_EQ(objectOf(find(data, QAccessible::StaticText, window->Label2->text())), window->Label2);

    expectEveryControlNamed(window);
}

TEST_F(AccessibilityTree, MenusAndTheirItemsAreNamedByTheirCaptions)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->menuBar());
    struct MenuCase {
        QMenu* menu;
        QList<QAction*> items;
    };
    const MenuCase onTheBar[] = {
        {window->filemenu, {window->opendata, window->closedata, window->exitmenu}},
        {window->editmenu, {window->addh, window->delh}},
        {window->sysmenu, {window->zipdata, window->bakdata}},
    };
    for (const MenuCase& m : onTheBar) {
        SCOPED_TRACE(m.menu->objectName().toStdString());
        QAccessibleInterface* title = find(bar, QAccessible::MenuItem, m.menu->title());
        ASSERT_NE(title, nullptr);
        QAccessibleInterface* popup = find(title, QAccessible::PopupMenu, m.menu->title());
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->object(), m.menu);
        for (QAction* item : m.items) {
            // The name is the caption without its access-key marker.
            EXPECT_EQ(objectOf(find(popup, QAccessible::MenuItem, item->text().remove('&'))), item);
        }
    }

    // 功能 is not on the bar; it is the table list's context menu, and says so.
    for (QAccessibleInterface* node : below(bar))
        EXPECT_NE(nameOf(node), "功能");
    QAccessibleInterface* functions = QAccessible::queryAccessibleInterface(window->vimenu);
    EXPECT_EQ(functions->role(), QAccessible::PopupMenu);
    EXPECT_EQ(nameOf(functions), "功能");
    EXPECT_EQ(functions->text(QAccessible::Description), "表列表的右键菜单");
    EXPECT_EQ(objectOf(find(functions, QAccessible::MenuItem, "设计表")), window->editab);
    EXPECT_EQ(objectOf(find(functions, QAccessible::MenuItem, "删除表")), window->deltab);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->editmenu)->text(QAccessible::Description),
              "也是数据表格的右键菜单");
}

TEST_F(AccessibilityTree, TheDesignViewIsAnnouncedByItsColumnsAndItsEditorBox)
{
    MORVIK_NEEDS_FIXTURES();
    openTable("testV2000.mdb", QStringLiteral("Table1"));
    window->editab->trigger();
    ASSERT_EQ(headers(), QStringList({"字段", "类型", "标志位", "默认值", "说明", "精度", "允许空"}));
    // The default value is edited in the same editor box, under the same name.
    clickCell(0, 3);
    ASSERT_TRUE(window->Text1->isVisible());

    QAccessibleInterface* data = topLevel(QAccessible::Window, QStringLiteral("Tavrel"));
    ASSERT_NE(data, nullptr);
    QAccessibleInterface* grid = find(data, QAccessible::Tree, "数据表格");
    ASSERT_NE(grid, nullptr);
    for (const QString& header : headers())
        EXPECT_NE(find(grid, QAccessible::ColumnHeader, header), nullptr);
    // Each column of the table is a row, announced by the column's name.
    EXPECT_NE(find(grid, QAccessible::TreeItem, window->ListView1->ListItems().item(1).Text()), nullptr);

    QAccessibleInterface* editor = find(data, QAccessible::EditableText, "单元格编辑框");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->state().invisible);
    EXPECT_EQ(editor->text(QAccessible::Value), window->Text1->text());
}

TEST_F(AccessibilityTree, TheOpenDialogIsADialogNamedByItsCaptionBesideTheMainWindow)
{
    window->opendata->trigger();
    Opend* dialog = OpenDialogHost::instance().dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    // A screen reader lists both windows, and announces the dialog as one.
    QAccessibleInterface* opend = topLevel(QAccessible::Dialog, QStringLiteral("打开数据库"));
    ASSERT_NE(opend, nullptr);
    EXPECT_EQ(opend->object(), dialog);
    EXPECT_TRUE(opend->text(QAccessible::Description).contains("要打开的数据库"));
    EXPECT_NE(topLevel(QAccessible::Window, QStringLiteral("Tavrel")), nullptr);

    expectControls(opend, {
        {QAccessible::RadioButton, "MsSql数据库", dialog->Option1, "SQL Server"},
        {QAccessible::RadioButton, "Access数据库", dialog->Option2, "MDB或ACCDB"},
        {QAccessible::ComboBox, "数据库", dialog->Combo1, "实例名$数据库名"},
        {QAccessible::EditableText, "数据库", dialog->Combo1->lineEdit(), "实例名$数据库名"},
        {QAccessible::Button, "打开", dialog->Cmd, "列出该实例的所有数据库"},
        {QAccessible::StaticText, dialog->Label1->text(), dialog->Label1, "使用说明"},
    });
    expectEveryControlNamed(dialog);

    // Choosing Access: the option says it is checked, the box keeps its name and
    // announces its new, empty text as its value.
    QTest::mouseClick(dialog->Option2, Qt::LeftButton);
    QAccessibleInterface* access = find(opend, QAccessible::RadioButton, "Access数据库");
    QAccessibleInterface* msSql = find(opend, QAccessible::RadioButton, "MsSql数据库");
    ASSERT_TRUE(access && msSql);
    EXPECT_TRUE(access->state().checked);
    EXPECT_FALSE(msSql->state().checked);
    QAccessibleInterface* box = find(opend, QAccessible::ComboBox, "数据库");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Value), "");

    // Closed by its close box, it leaves the application's list of windows.
    QPointer<Opend> closing = dialog;
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(topLevel(QAccessible::Dialog, QStringLiteral("打开数据库")), nullptr);
}
