#include "open_dialog.h"

#include "browser/accessible_combo_box.h"
#include "browser/screen_placement.h"
#include "browser/screen_reader_text.h"
#include "browser/twips.h"
#include "dbconn/connection.h"
#include "dbconn/database_entry.h"
#include "dbconn/db_error.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/remembered_databases.h"
#include "instance_listing.h"
#include "open_dialog_layout.h"
#include "open_target.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace morvik {

namespace {
const QString choosePrompt = QStringLiteral("请选择数据库");

QRect pixelRect(const open_dialog_layout::Rect& r, TwipsPerPixel f)
{
    return QRect(twipsToPixels(r.left, f.x), twipsToPixels(r.top, f.y), twipsToPixels(r.width, f.x),
                 twipsToPixels(r.height, f.y));
}

// A drive path as typed on Windows, or an absolute path here.
bool isFilePath(const QString& text)
{
    return text.contains(QStringLiteral(":\\")) || text.startsWith(QLatin1Char('/'));
}

QString firstLocalFile(const QMimeData* mime)
{
    if (!mime)
        return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}
}  // namespace

Opend::Opend(OpenTarget& target)
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      target_(target)
{
    installAccessibleComboBoxes();
    setObjectName(QStringLiteral("Opend"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("打开数据库"));
    describeForScreenReader(this, QStringLiteral("选择或输入要打开的数据库"));
    setAcceptDrops(true);
    createControls();
    Form_Load();
}

Opend::~Opend() = default;

void Opend::createControls()
{
    const TwipsPerPixel tpp = twipsPerPixel(this);
    auto place = [&](QWidget* w, const char* name, const open_dialog_layout::Rect& r) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(pixelRect(r, tpp));
    };

    // Created in tab order, so the database box comes first and has the focus.
    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    place(Combo1, "Combo1", open_dialog_layout::Combo1);
    nameForScreenReader(Combo1, QStringLiteral("数据库"),
                        QStringLiteral("实例名$数据库名、实例名或Access数据库文件（MDB或ACCDB）的路径，也可从列表中选择记住的数据库"));

    Cmd = new QPushButton(QStringLiteral("打开"), this);
    // Enter in the box does not press it.
    Cmd->setAutoDefault(false);
    Cmd->setDefault(false);
    place(Cmd, "Cmd", open_dialog_layout::Cmd);
    nameForScreenReader(Cmd, QStringLiteral("打开"),
                        QStringLiteral("打开框中的数据库；只有实例名时列出该实例的所有数据库"));

    Label1 = new QLabel(QStringList({QStringLiteral("拖曳MDB文件进来可直接打开Access"),
                                     QStringLiteral("输入实例名$数据库名可连接MsSql"),
                                     QStringLiteral("实例名可以为空，如$master"),
                                     QStringLiteral("不含$符号时则会列出所有库名"),
                                     QStringLiteral("选择库名即可连接SQL数据库")})
                            .join(QStringLiteral("\r\n")),
                        this);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setMargin(0);
    Label1->setIndent(0);
    place(Label1, "Label1", open_dialog_layout::Label1);
    describeForScreenReader(Label1, QStringLiteral("使用说明"));

    // Siblings with the same parent: exactly one of the two is selected.
    Option1 = new QRadioButton(QStringLiteral("MsSql"), this);
    Option1->setChecked(true);
    place(Option1, "Option1", open_dialog_layout::Option1);
    nameForScreenReader(Option1, QStringLiteral("MsSql数据库"), QStringLiteral("连接本机SQL Server实例中的数据库"));
    Option2 = new QRadioButton(QStringLiteral("Access"), this);
    place(Option2, "Option2", open_dialog_layout::Option2);
    nameForScreenReader(Option2, QStringLiteral("Access数据库"), QStringLiteral("打开Access数据库文件（MDB或ACCDB）"));

    QWidget::setTabOrder(Combo1, Cmd);
    QWidget::setTabOrder(Cmd, Option1);
    QWidget::setTabOrder(Option1, Option2);
    Combo1->setFocus();

    setFixedSize(twipsToPixels(open_dialog_layout::clientWidth, tpp.x),
                 twipsToPixels(open_dialog_layout::clientHeight, tpp.y));

    connect(Option1, &QRadioButton::clicked, this, &Opend::Option1_Click);
    connect(Option2, &QRadioButton::clicked, this, &Opend::Option2_Click);
    connect(Cmd, &QPushButton::clicked, this, &Opend::Cmd_Click);
}

void Opend::Form_Load()
{
    ofn.title = QStringLiteral("打开文件");
    // Access 2007 and later write .accdb files; the first entry, selected at
    // first, shows them beside the .mdb files of earlier versions.
    ofn.filters = QStringList({QStringLiteral("Access数据库 (*.mdb *.accdb)"), QStringLiteral("MDB文件 (*.mdb *.adp)"),
                               QStringLiteral("所有文件 (*)")});
    ofn.filterIndex = 1;
    ofn.initialName = QStringLiteral("*.mdb");
    ofn.maxPathLength = 255;
    Option1_Click();
}

void Opend::fillBox(const QString& key, const QString& text)
{
    inst = storedDatabases(key);
    Combo1->clear();
    if (!inst.isEmpty())
        Combo1->addItems(inst.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    // Adding to an empty list selects the first entry; the box's text is ours to set.
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(text);
}

void Opend::Option1_Click()
{
    fillBox(QStringLiteral("MsSql"), QStringLiteral("SQLEXPRESS"));
}

void Opend::Option2_Click()
{
    fillBox(QStringLiteral("Access"), QString());
}

void Opend::Cmd_Click()
{
    const QString text = Combo1->currentText();
    if (Option1->isChecked()) {
        if (text == choosePrompt)
            return;
        if (text.contains(QLatin1Char('$'))) {
            target_.opendat(sqlServerConnectionString(text));
            finish();
        } else if (isFilePath(text)) {
            openFilePath(text);
        } else {
            listDatabases(text);
        }
        return;
    }
    if (isFilePath(text)) {
        openFilePath(text);
        return;
    }
    const QString path = chooseFile(this, ofn);
    chosen = !path.isEmpty();
    if (chosen) {
        Combo1->setEditText(path);
        target_.opendat(accessConnectionString(Combo1->currentText()));
    }
    finish();
}

void Opend::openFilePath(const QString& path)
{
    // A typed path that names no file is taken as a slip: nothing happens.
    if (!QFileInfo(path).isFile())
        return;
    target_.opendat(accessConnectionString(path));
    finish();
}

void Opend::listDatabases(const QString& instance)
{
    inst = instance;
    QStringList entries;
    try {
        entries = listInstanceDatabases(inst, cn_, rs_);
    } catch (const std::exception& error) {
        // The box keeps what it held, so the user can correct the name or pick an entry.
        showMessage(this, QStringLiteral("无法列出实例“%1”的数据库：\n%2").arg(inst, QString::fromStdString(error.what())));
        return;
    }
    Combo1->clear();
    Combo1->addItems(entries);
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(choosePrompt);
}

void Opend::opendrop(const QString& path)
{
    target_.opendat(accessConnectionString(path));
    finish();
}

void Opend::finish()
{
    target_.showMainWindow();
    close();
}

void Opend::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    centreOnScreen(this);
}

void Opend::keyPressEvent(QKeyEvent* event)
{
    // A dialog takes Escape for "cancel" and goes away. This one has no cancel: it
    // closes by its close box or once it has opened something, and the shown dialog
    // is what keeps the program alive after the main window closed.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Opend::dragEnterEvent(QDragEnterEvent* event)
{
    if (!firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Opend::dragMoveEvent(QDragMoveEvent* event)
{
    if (!firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Opend::dropEvent(QDropEvent* event)
{
    const QString path = firstLocalFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop completes first: the program that dragged the file is not kept
    // waiting while the database opens or its failure is shown.
    QTimer::singleShot(0, this, [this, path] { opendrop(path); });
}

}  // namespace morvik
