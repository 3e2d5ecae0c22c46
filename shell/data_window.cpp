/*
 * The main window: builds its controls from layout rectangles given in twips, builds its menus,
 * and hands both to the table browser, the design view and the file tools. These three share the
 * connection state st. Most handlers here only forward an event to one of them.
 */
#include "data_window.h"

#include "browser/accessible_combo_box.h"
#include "browser/screen_placement.h"
#include "browser/list_view.h"
#include "browser/screen_reader_text.h"
#include "browser/table_browser.h"
#include "design/design_view.h"
#include "design/file_tools.h"
#include "dbconn/connection.h"
#include "dbconn/message_box.h"
#include "main_layout.h"
#include "table_list.h"
#include "ui_font.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>

// Resources of a static library are registered by hand.
static void initShellResources()
{
    // Runs outside namespace morvik, as Q_INIT_RESOURCE requires; it must run before any ":/icons"
    // path is loaded.
    Q_INIT_RESOURCE(icons);
}

namespace morvik {

// CustomizeWindowHint shows only the listed decorations: a title, the system menu and a close
// button, with no minimise or maximise buttons.
Data::Data(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    initShellResources();
    installAccessibleComboBoxes();
    setObjectName(QStringLiteral("Data"));
    // Closing deletes the window, and with it the helpers it owns through unique_ptr.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tavrel"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/morvik.xpm")));
    setFont(uiFont());
    // Files may be dropped anywhere on the window, but only the table list acts on them.
    setAcceptDrops(true);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    // The filter lets a click on the bare client area reach Form_Click.
    client_->installEventFilter(this);
    setCentralWidget(client_);

    createControls();
    createMenus();
    // The helpers are made after createControls and createMenus because BrowserControls carries
    // the control and menu pointers. design_ takes *browser_, so it must come after browser_.
    browser_ = std::make_unique<TableBrowser>(
        BrowserControls{this, List1, Combo1, Text2, Label1, Label2, HS1, ListView1, Text1, editmenu}, st);
    design_ = std::make_unique<DesignView>(
        BrowserControls{this, List1, Combo1, Text2, Label1, Label2, HS1, ListView1, Text1, editmenu}, st, *browser_,
        vimenu);
    // The lambda reads Tag() each time it is called, so the file tools see the connection string
    // set by the latest open rather than the value at construction.
    fileTools_ = std::make_unique<FileTools>(this, st, [this] { return Tag(); });
    // Connected only after the helpers exist, since every slot forwards to browser_, design_ or
    // fileTools_.
    connectHandlers();
    setTabOrder();
    // Runs after createMenus, because the window height includes the menu bar's height.
    fixWindowSize();
}

Data::~Data() = default;

void Data::createControls()
{
    // The twips-per-pixel ratio is taken once for this window, and each rectangle is converted
    // with it.
    const TwipsPerPixel tpp = twipsPerPixel(this);
    auto place = [&](QWidget* w, const char* name, const TwipsRect& r) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(toPixels(r, tpp));
    };

    // Controls are children of client_, so their positions are relative to the area below the menu
    // bar.
    List1 = new TableList(client_);
    place(List1, "List1", main_layout::List1);
    nameForScreenReader(List1, QStringLiteral("表列表"),
                        QStringLiteral("当前数据库的表。选中一个表即显示它的记录；右键菜单可设计或删除表；"
                                       "把Access数据库文件（MDB或ACCDB）拖到这里即可打开它"));

    Combo1 = new QComboBox(client_);
    Combo1->setEditable(true);
    // NoInsert keeps typed text as query text instead of adding it to the list of choices.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setEditText(QStringLiteral("列名"));
    Combo1->setToolTip(QStringLiteral("输入查询内容再选择"));
    place(Combo1, "Combo1", main_layout::Combo1);
    nameForScreenReader(Combo1, QStringLiteral("筛选方式"),
                        QStringLiteral("输入查询内容再选择：先在筛选条件中输入，再选择一个字段名（按它的值筛选）、"
                                       "..自定义、取消筛选或SQL语句"));

    Text2 = new QLineEdit(QStringLiteral("0"), client_);
    Text2->setToolTip(QStringLiteral("自定义条件如：vip>5 and name='quxo'"));
    place(Text2, "Text2", main_layout::Text2);
    nameForScreenReader(Text2, QStringLiteral("筛选条件"),
                        QStringLiteral("要查找的值、自定义条件（如：vip>5 and name='quxo'）或SQL语句，"
                                       "输入后在筛选方式中选择"));

    Label1 = new QLabel(QStringLiteral("记录总数"), client_);
    Label2 = new QLabel(QStringLiteral("当前"), client_);
    for (QLabel* label : {Label1, Label2}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setMargin(0);
        label->setIndent(0);
    }
    place(Label1, "Label1", main_layout::Label1);
    place(Label2, "Label2", main_layout::Label2);
    // A label is announced by what it shows: the totals and the position change as
    // the user moves through the records.
    describeForScreenReader(Label1, QStringLiteral("记录总数与全部页数"));
    describeForScreenReader(Label2, QStringLiteral("当前页数或当前记录的位置"));

    HS1 = new QScrollBar(Qt::Horizontal, client_);
    // The range is 1..1 until a table is loaded; page step 5 moves five pages at a time.
    HS1->setMinimum(1);
    HS1->setMaximum(1);
    HS1->setValue(1);
    HS1->setSingleStep(1);
    HS1->setPageStep(5);
    // A page is loaded once the user lets go of the thumb, not for every page passed.
    HS1->setTracking(false);
    HS1->setFocusPolicy(Qt::StrongFocus);
    place(HS1, "HS1", main_layout::HS1);
    nameForScreenReader(HS1, QStringLiteral("页码"), QStringLiteral("移动滑块即翻到那一页，每页40条记录"));

    ListView1 = new ListView(client_);
    place(ListView1, "ListView1", main_layout::ListView1);
    nameForScreenReader(ListView1, QStringLiteral("数据表格"),
                        QStringLiteral("当前表的记录或表的设计。点击单元格即可编辑；点击列标题按该列排序；"
                                       "右键菜单可添加或删除行"));
    nameForScreenReader(ListView1->header(), QStringLiteral("列标题"), QStringLiteral("点击列标题按该列排序"));

    Text1 = new QLineEdit(QStringLiteral("Text1"), client_);
    place(Text1, "Text1", main_layout::Text1);
    nameForScreenReader(Text1, QStringLiteral("单元格编辑框"),
                        QStringLiteral("编辑所点单元格的内容；点击表格的别处即保存"));
    // Hidden until a cell is edited.
    Text1->hide();
}

void Data::createMenus()
{
    QMenuBar* bar = menuBar();
    // Each menu is owned by the window and is announced by its own caption.
    auto menu = [&](const char* name, const QString& caption) {
        auto* m = new QMenu(caption, this);
        m->setObjectName(QString::fromLatin1(name));
        nameForScreenReader(m, caption);
        return m;
    };
    auto item = [&](QMenu* m, const char* name, const QString& caption) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    filemenu = menu("filemenu", QStringLiteral("文件"));
    opendata = item(filemenu, "opendata", QStringLiteral("打开数据库"));
    closedata = item(filemenu, "closedata", QStringLiteral("关闭数据库"));
    sep1 = filemenu->addSeparator();
    sep1->setObjectName(QStringLiteral("sep1"));
    exitmenu = item(filemenu, "exitmenu", QStringLiteral("退出&X"));
    exitmenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The shortcut works whichever control of the window has the focus.
    exitmenu->setShortcutContext(Qt::WindowShortcut);

    editmenu = menu("editmenu", QStringLiteral("编辑"));
    addh = item(editmenu, "addh", QStringLiteral("添加行"));
    delh = item(editmenu, "delh", QStringLiteral("删除行"));

    sysmenu = menu("sysmenu", QStringLiteral("工具"));
    zipdata = item(sysmenu, "zipdata", QStringLiteral("压缩数据库"));
    bakdata = item(sysmenu, "bakdata", QStringLiteral("备份数据库"));

    // vimenu is built here but never added to the bar; it is handed to the design view.
    vimenu = menu("vimenu", QStringLiteral("功能"));
    editab = item(vimenu, "editab", QStringLiteral("设计表"));
    deltab = item(vimenu, "deltab", QStringLiteral("删除表"));

    // The two context menus say where they pop up; 功能 is never on the menu bar.
    describeForScreenReader(editmenu, QStringLiteral("也是数据表格的右键菜单"));
    describeForScreenReader(vimenu, QStringLiteral("表列表的右键菜单"));
    nameForScreenReader(bar, QStringLiteral("菜单栏"));

    bar->addMenu(filemenu);
    bar->addMenu(editmenu);
    bar->addMenu(sysmenu);
    // A menu's actions only fire from the keyboard when the window holds them.
    addAction(exitmenu);
}

void Data::connectHandlers()
{
    // Clearing the list sets the current row to -1, so clearing it in opendat or closedata
    // triggers no browser load.
    connect(List1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            List1_Click();
    });
    connect(List1, &TableList::MouseUp, this, &Data::List1_MouseUp);
    // Queued: the drop completes first, so the program that dragged the file is not
    // kept waiting while the database opens or its failure is shown.
    connect(List1, &TableList::filesDropped, this, &Data::List1_OLEDragDrop, Qt::QueuedConnection);

    connect(ListView1, &ListView::MouseDown, this, &Data::ListView1_MouseDown);
    connect(ListView1, &ListView::MouseUp, this, &Data::ListView1_MouseUp);
    connect(ListView1, &ListView::ColumnClick, this, &Data::ListView1_ColumnClick);
    connect(ListView1, &ListView::AfterLabelEdit, this, &Data::ListView1_AfterLabelEdit);

    connect(Text1, &QLineEdit::textChanged, this, &Data::Text1_Change);
    // Because tracking is off, valueChanged fires when the thumb is released, and also on any
    // setValue that changes the value.
    connect(HS1, &QScrollBar::valueChanged, this, &Data::HS1_Change);
    // activated fires on a user's choice, even of the same item again, but not on changes made in
    // code.
    connect(Combo1, &QComboBox::activated, this, &Data::Combo1_Click);

    connect(opendata, &QAction::triggered, this, &Data::opendata_Click);
    connect(closedata, &QAction::triggered, this, &Data::closedata_Click);
    connect(exitmenu, &QAction::triggered, this, &Data::exitmenu_Click);
    connect(addh, &QAction::triggered, this, &Data::addh_Click);
    connect(delh, &QAction::triggered, this, &Data::delh_Click);
    connect(zipdata, &QAction::triggered, this, &Data::zipdata_Click);
    connect(bakdata, &QAction::triggered, this, &Data::bakdata_Click);
    connect(editab, &QAction::triggered, this, &Data::editab_Click);
    connect(deltab, &QAction::triggered, this, &Data::deltab_Click);
}

void Data::setTabOrder()
{
    // Tab order runs List1, HS1, ListView1, Text1, Combo1, Text2; the labels never take focus.
    QWidget::setTabOrder(List1, HS1);
    QWidget::setTabOrder(HS1, ListView1);
    QWidget::setTabOrder(ListView1, Text1);
    QWidget::setTabOrder(Text1, Combo1);
    QWidget::setTabOrder(Combo1, Text2);
    for (QLabel* label : {Label1, Label2})
        label->setFocusPolicy(Qt::NoFocus);
}

void Data::fixWindowSize()
{
    const TwipsPerPixel tpp = twipsPerPixel(this);
    // The client area is fixed to the layout's twips size, and the window adds the menu bar's
    // hinted height. For example, a 600×400-pixel client with a 22-pixel bar gives a 600×422
    // window.
    const QSize client(twipsToPixels(main_layout::clientWidth, tpp.x),
                       twipsToPixels(main_layout::clientHeight, tpp.y));
    client_->setFixedSize(client);
    setFixedSize(client.width(), client.height() + menuBar()->sizeHint().height());
}

void Data::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Centres only on the first show, so a later show keeps where the user moved the window.
    if (centred_)
        return;
    centred_ = true;
    centreOnScreen(this);
}

bool Data::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the client area itself, not on one of its controls.
    if (watched == client_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && client_->rect().contains(mouse->position().toPoint()) &&
            !client_->childAt(mouse->position().toPoint())) {
            Form_Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Data::dragEnterEvent(QDragEnterEvent* event)
{
    // Every drag is accepted so the cursor allows a drop anywhere; the table list raises its own
    // filesDropped signal.
    event->acceptProposedAction();
}

void Data::dropEvent(QDropEvent* event)
{
    // Outside the table list a dropped file means nothing.
    event->ignore();
}

void Data::closeEvent(QCloseEvent* event)
{
    // Closing is always accepted once the connection is closed.
    Form_Unload();
    event->accept();
}

void Data::Form_Unload()
{
    // An edit still pending in the editor box is not saved.
    st.closeConnection();
}

void Data::Form_Click()
{
    // Shows the current connection's string as the connection object holds it.
    showMessage(this, st.connection().ConnectionString());
}

void Data::closedata_Click()
{
    // The list is cleared after the connection is closed; its row becomes -1, so no table load
    // follows.
    st.closeConnection();
    List1->clear();
}

void Data::exitmenu_Click()
{
    // Goes through closeEvent, so Form_Unload still runs.
    close();
}

// The table browser's events.
void Data::List1_Click()
{
    // Each wrapper below keeps the window's handler name and passes the call on unchanged.
    browser_->List1_Click();
}

void Data::HS1_Change()
{
    browser_->HS1_Change();
}

void Data::ListView1_ColumnClick(int headerIndex)
{
    browser_->ListView1_ColumnClick(headerIndex);
}

void Data::ListView1_MouseDown(int button, int shift, double x, double y)
{
    browser_->ListView1_MouseDown(button, shift, x, y);
}

// The browser needs no position or button for a release.
void Data::ListView1_MouseUp(int, int, double, double)
{
    browser_->ListView1_MouseUp();
}

void Data::ListView1_AfterLabelEdit(const QString& newText)
{
    browser_->ListView1_AfterLabelEdit(newText);
}

void Data::Text1_Change()
{
    browser_->Text1_Change();
}

void Data::Combo1_Click()
{
    browser_->Combo1_Click();
}

void Data::addh_Click()
{
    browser_->addh_Click();
}

void Data::delh_Click()
{
    browser_->delh_Click();
}

// The design view and the file tools.
void Data::List1_MouseUp(int button, QPoint globalPos)
{
    // Right-click handling on the table list belongs to the design view.
    design_->List1_MouseUp(button, globalPos);
}

void Data::editab_Click()
{
    design_->editab_Click();
}

void Data::deltab_Click()
{
    design_->deltab_Click();
}

// The reference is valid only while this window lives, since the window owns the file tools.
FileTools& Data::fileTools()
{
    return *fileTools_;
}

void Data::bakdata_Click()
{
    fileTools_->bakdata_Click();
}

void Data::zipdata_Click()
{
    fileTools_->zipdata_Click();
}

}  // namespace morvik
