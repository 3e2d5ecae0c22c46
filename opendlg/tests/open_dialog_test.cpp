/*
 * Drives the open dialog through its controls, keys and drops, using a RecordingTarget in place of
 * the main window. SetUp replaces the message sink and the file chooser with recorders so that no
 * modal box blocks, and creates one empty .mdb file for the existing-file cases; TearDown deletes
 * any dialog still alive and restores both. Each test opens a dialog with openDialog, acts through
 * press or sent events, then checks what the target received and, through dialogClosed, whether
 * the dialog deleted itself.
 */
#include "dbconn/database_entry.h"
#include "dbconn/message_box.h"
#include "opendlg/file_chooser.h"
#include "opendlg/open_dialog.h"
#include "opendlg/open_target.h"
#include "scratch_settings.h"
#include "qt_printers.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace morvik;

namespace {

// Expected starts of the SQL Server and Jet connection strings; each case adds the part that
// follows the box text.
const QString sqlPrefix = QStringLiteral("Provider=SQLOLEDB;Integrated Security=SSPI;Data Source=(local)\\");
const QString jetPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
// Files of Access 2007 and later (.accdb) are offered with the .mdb files, first.
const QStringList kFilters = {"Access数据库 (*.mdb *.accdb)", "MDB文件 (*.mdb *.adp)", "所有文件 (*)"};

// Stands for the main window: records what the dialog asks of it.
struct RecordingTarget : OpenTarget {
    QStringList opened;
    // The box text at the moment of each opendat, so a test can show whether opening changed the
    // box first.
    QStringList boxTextsWhenOpened;
    int shown = 0;
    // A QPointer reads null once the dialog deletes itself on close, so opendat never touches a
    // deleted box.
    QPointer<Opend> dialog;
    void opendat(const QString& connectionString) override
    {
        opened << connectionString;
        boxTextsWhenOpened << (dialog ? dialog->Combo1->currentText() : QString());
    }
    void showMainWindow() override { ++shown; }
};

// The control that takes the focus after this one, past the control's own parts.
QWidget* nextInTabOrder(QWidget* control)
{
    // An editable combo box puts its line edit in the focus chain right after itself; descendants
    // are skipped until the chain reaches a widget outside the control, or comes back to the
    // control itself.
    QWidget* next = control->nextInFocusChain();
    while (next != control && control->isAncestorOf(next))
        next = next->nextInFocusChain();
    return next;
}

class OpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorders keep message boxes and the chooser from blocking the test; the chooser
        // also checks that the dialog passes itself as the owner, and answers with chooserAnswer.
        previousSink = setMessageSink([this](QWidget*, const QString& text) { messages << text; });
        previousChooser = setFileChooser([this](QWidget* owner, const OpenFileRequest& request) {
            ++chooserRuns;
            lastRequest = request;
            EXPECT_EQ(owner, dialog.data());
            return chooserAnswer;
        });
        // An empty file is enough, because the dialog only asks whether the path names a file
        // before it hands the path on.
        const QString existing = files.filePath(QStringLiteral("sales.mdb"));
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        existingFile = existing;
    }
    void TearDown() override
    {
        // Deleting a null QPointer target does nothing, so this also works after a dialog has
        // closed itself.
        delete dialog.data();
        setFileChooser(previousChooser);
        setMessageSink(previousSink);
    }

    void openDialog()
    {
        // The dialog deletes itself on close, so its lifetime is followed through the QPointer in
        // both the fixture and the target.
        dialog = new Opend(target);
        target.dialog = dialog;
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    void press(const QString& boxText)
    {
        // Cmd_Click reads the box's current text, so setting the edit text is all a typed entry
        // needs.
        dialog->Combo1->setEditText(boxText);
        QTest::mouseClick(dialog->Cmd, Qt::LeftButton);
    }
    // Whether the dialog closed itself, after letting the deferred deletion run.
    bool dialogClosed()
    {
        // Closing only posts a deferred deletion; without delivering it here the QPointer would
        // still hold the dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }
    QStringList boxEntries() const
    {
        QStringList out;
        for (int i = 0; i < dialog->Combo1->count(); ++i)
            out << dialog->Combo1->itemText(i);
        return out;
    }

    // Text put under "MsSql" or "Access" here is what the dialog reads back as its stored entries.
    ScratchSettings settings;
    QTemporaryDir files;
    QString existingFile;
    RecordingTarget target;
    QPointer<Opend> dialog;
    QStringList messages;
    MessageSink previousSink;
    FileChooser previousChooser;
    QString chooserAnswer;
    int chooserRuns = 0;
    OpenFileRequest lastRequest;
};

TEST_F(OpenDialogTest, WindowControlsAndTabOrder)
{
    openDialog();
    // The expected rectangles assume 96 dpi, which is 1440 / 96 = 15 twips per pixel: Option1's
    // left of 600 twips gives 40 px, and the client size of 4110 by 3570 twips gives 274 by 238.
    ASSERT_DOUBLE_EQ(dialog->screen()->logicalDotsPerInchX(), 96.0);
    EXPECT_EQ(dialog->windowTitle(), "打开数据库");
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->windowType(), Qt::Tool);  // a tool window stays out of the task bar
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->minimumSize(), QSize(274, 238));
    EXPECT_EQ(dialog->maximumSize(), QSize(274, 238));
    EXPECT_NEAR(dialog->frameGeometry().center().x(), dialog->screen()->availableGeometry().center().x(), 1);
    EXPECT_NEAR(dialog->frameGeometry().center().y(), dialog->screen()->availableGeometry().center().y(), 1);

    struct Case {
        QWidget* control;
        QRect expected;
        QString text;
    };
    const Case cases[] = {
        {dialog->Option1, {40, 24, 57, 17}, "MsSql"},
        {dialog->Option2, {160, 24, 65, 17}, "Access"},
        {dialog->Combo1, {40, 56, 185, 20}, ""},
        {dialog->Cmd, {88, 96, 81, 25}, "打开"},
        {dialog->Label1, {40, 152, 209, 65}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->geometry(), c.expected) << c.control->objectName().toStdString();
        EXPECT_EQ(c.control->parentWidget(), dialog.data());
    }
    EXPECT_EQ(dialog->Option1->text(), "MsSql");
    EXPECT_EQ(dialog->Option2->text(), "Access");
    EXPECT_EQ(dialog->Cmd->text(), "打开");
    EXPECT_FALSE(dialog->Cmd->isDefault());
    EXPECT_FALSE(dialog->Cmd->autoDefault());
    EXPECT_EQ(dialog->Label1->text(),
              "拖曳MDB文件进来可直接打开Access\r\n输入实例名$数据库名可连接MsSql\r\n实例名可以为空，如$master\r\n"
              "不含$符号时则会列出所有库名\r\n选择库名即可连接SQL数据库");
    EXPECT_TRUE(dialog->Combo1->isEditable());

    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus may sit in the combo box's own line edit instead of on the box itself.
    EXPECT_TRUE(focus == dialog->Combo1 || focus->parentWidget() == dialog->Combo1);
    EXPECT_EQ(nextInTabOrder(dialog->Combo1), dialog->Cmd);
    // The focus chain holds every child, focusable or not, so the label created between the button
    // and the options sits there.
    EXPECT_EQ(nextInTabOrder(dialog->Cmd), dialog->Label1);
    EXPECT_EQ(nextInTabOrder(dialog->Label1), dialog->Option1);
    EXPECT_EQ(nextInTabOrder(dialog->Option1), dialog->Option2);
}

TEST_F(OpenDialogTest, EnterAndEscapeLeaveTheDialogShownUntilItsCloseBoxEndsIt)
{
    // A hidden dialog that still exists would keep nothing on screen yet stand in
    // for the main window; so no key may hide it, and Enter presses no button.
    openDialog();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    dialog->Combo1->setEditText("SQLEXPRESS$sales");
    for (QWidget* control : {static_cast<QWidget*>(dialog->Combo1), static_cast<QWidget*>(dialog->Cmd),
                             static_cast<QWidget*>(dialog->Option2)}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            const std::string what =
                control->objectName().toStdString() + " " + QKeySequence(key).toString().toStdString();
            control->setFocus();
            // The keypad Enter key arrives with KeypadModifier, so it is tried separately from
            // Return.
            QTest::keyClick(control, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            ASSERT_FALSE(dialogClosed()) << what;
            EXPECT_TRUE(dialog->isVisible()) << what;
        }
    }
    EXPECT_EQ(target.opened, QStringList());
    EXPECT_EQ(target.shown, 0);

    // The box still opens what it holds when the button is pressed.
    press("SQLEXPRESS$sales");
    EXPECT_EQ(target.opened, QStringList({sqlPrefix + "SQLEXPRESS;Initial Catalog=sales"}));
    EXPECT_TRUE(dialogClosed());

    // The close box ends a dialog for good.
    openDialog();
    dialog->close();
    EXPECT_TRUE(dialogClosed());
}

TEST_F(OpenDialogTest, OptionsListTheirStoredEntriesWithoutEmptyPieces)
{
    openDialog();
    EXPECT_TRUE(dialog->Option1->isChecked());
    EXPECT_EQ(boxEntries(), QStringList());
    EXPECT_EQ(dialog->Combo1->currentText(), "SQLEXPRESS");
    delete dialog.data();

    const QString crlf = QStringLiteral("\r\n");
    // Leading, doubled and trailing CRLF give empty pieces; only the two named entries may reach
    // the list.
    settings.put("MsSql", crlf + "SQLEXPRESS$a" + crlf + crlf + "$b" + crlf);
    settings.put("Access", "/d/x.mdb" + crlf + crlf + "/d/y.mdb");
    openDialog();
    EXPECT_EQ(boxEntries(), QStringList({"SQLEXPRESS$a", "$b"}));
    EXPECT_EQ(dialog->Combo1->currentText(), "SQLEXPRESS");

    QTest::mouseClick(dialog->Option2, Qt::LeftButton);
    EXPECT_TRUE(dialog->Option2->isChecked());
    EXPECT_FALSE(dialog->Option1->isChecked());
    EXPECT_EQ(boxEntries(), QStringList({"/d/x.mdb", "/d/y.mdb"}));
    EXPECT_EQ(dialog->Combo1->currentText(), "");
    // inst holds the stored text as read, empty pieces included, unlike the list built from it.
    EXPECT_EQ(dialog->inst, "/d/x.mdb" + crlf + crlf + "/d/y.mdb");

    QTest::mouseClick(dialog->Option1, Qt::LeftButton);
    EXPECT_EQ(boxEntries(), QStringList({"SQLEXPRESS$a", "$b"}));
    EXPECT_EQ(dialog->Combo1->currentText(), "SQLEXPRESS");
}

TEST_F(OpenDialogTest, OpenButtonWithMsSqlSelected)
{
    struct Case {
        const char* what;
        QString boxText;
        QString opened;  // empty: nothing opens and the dialog stays
    };
    const Case cases[] = {
        {"entry", "SQLEXPRESS$sales", sqlPrefix + "SQLEXPRESS;Initial Catalog=sales"},
        {"default instance", "$master", sqlPrefix + ";Initial Catalog=master"},
        {"every $ replaced", "i$a$b", sqlPrefix + "i;Initial Catalog=a;Initial Catalog=b"},
        {"$ wins over a drive path", "C:\\x$y", sqlPrefix + "C:\\x;Initial Catalog=y"},
        {"existing file", existingFile, jetPrefix + existingFile},
        {"missing file", files.filePath("missing.mdb"), ""},
        {"missing drive path", "C:\\db\\missing.mdb", ""},
        {"a folder is no file", files.path(), ""},
        {"the prompt", "请选择数据库", ""},
    };
    for (const Case& c : cases) {
        // Resetting the target also clears its dialog pointer, which openDialog sets again.
        target = {};
        openDialog();
        press(c.boxText);
        const bool opens = !c.opened.isEmpty();
        EXPECT_EQ(target.opened, opens ? QStringList({c.opened}) : QStringList()) << c.what;
        EXPECT_EQ(target.shown, opens ? 1 : 0) << c.what;
        EXPECT_EQ(dialogClosed(), opens) << c.what;
        // Cases where the dialog stayed open still leave it alive; it is deleted here so each case
        // starts fresh.
        delete dialog.data();
    }
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(chooserRuns, 0);
}

TEST_F(OpenDialogTest, OpenButtonWithAccessSelected)
{
    openDialog();
    QTest::mouseClick(dialog->Option2, Qt::LeftButton);
    // A typed path skips the chooser even with Access selected; a missing file leaves the dialog
    // open for a correction.
    press(files.filePath("missing.mdb"));
    EXPECT_EQ(target.opened, QStringList());
    EXPECT_FALSE(dialogClosed());

    press(existingFile);
    EXPECT_EQ(target.opened, QStringList({jetPrefix + existingFile}));
    EXPECT_EQ(target.shown, 1);
    EXPECT_TRUE(dialogClosed());
    EXPECT_EQ(chooserRuns, 0);
}

TEST_F(OpenDialogTest, WithoutAPathTheChooserDecides)
{
    struct Case {
        const char* what;
        QString typed;
        QString answer;
        bool opens;
    };
    // One slash and 254 letters make 255 characters, exactly the request's limit; the next case
    // adds one more.
    const QString longest = "/" + QString(254, QLatin1Char('d'));
    const Case cases[] = {
        {"chosen", "sales.mdb", "/data/chosen.mdb", true},
        {"cancelled", "", "", false},
        {"network path is not used", "\\\\server\\share\\a.mdb", "", false},
        {"255 characters fit", "", longest, true},
        {"256 characters do not", "", longest + "x", false},
    };
    for (const Case& c : cases) {
        target = {};
        chooserAnswer = c.answer;
        openDialog();
        QTest::mouseClick(dialog->Option2, Qt::LeftButton);
        press(c.typed);
        EXPECT_EQ(target.opened, c.opens ? QStringList({jetPrefix + c.answer}) : QStringList()) << c.what;
        EXPECT_EQ(dialog->chosen, c.opens) << c.what;
        // The box takes the chooser's answer only when a file was chosen; otherwise the typed text
        // stays.
        EXPECT_EQ(dialog->Combo1->currentText(), c.opens ? c.answer : c.typed) << c.what;
        // Chosen or not, the dialog finishes.
        EXPECT_EQ(target.shown, 1) << c.what;
        EXPECT_TRUE(dialogClosed()) << c.what;
    }
    EXPECT_EQ(lastRequest.title, "打开文件");
    EXPECT_EQ(lastRequest.filters, kFilters);
    EXPECT_EQ(lastRequest.filterIndex, 1);
    EXPECT_EQ(lastRequest.initialName, "*.mdb");
}

TEST_F(OpenDialogTest, ThePlatformChooserIsSetUpAsRequestedAndItsChoiceOpens)
{
    // Clearing the replacement makes chooseFile run the real QFileDialog, whose exec blocks until
    // the timer below answers it.
    setFileChooser({});
    const QString accdbFile = files.filePath("sales.accdb");
    for (const QString& other : {accdbFile, files.filePath("notes.txt")}) {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    openDialog();
    QTest::mouseClick(dialog->Option2, Qt::LeftButton);
    dialog->Combo1->setEditText("");
    bool seen = false;
    // A zero timer fires inside the file dialog's own event loop, where it is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        seen = true;
        EXPECT_EQ(chooser->windowTitle(), "打开文件");
        EXPECT_EQ(chooser->parentWidget(), dialog.data());
        EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(chooser->nameFilters(), kFilters);
        EXPECT_EQ(chooser->selectedNameFilter(), "Access数据库 (*.mdb *.accdb)");
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "*.mdb");
        // The first filter shows both kinds of Access file and nothing else.
        chooser->setDirectory(files.path());
        auto* list = chooser->findChild<QListView*>("listView");
        ASSERT_NE(list, nullptr);
        const auto offered = [list] {
            QStringList names;
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                const QModelIndex item = list->model()->index(row, 0, list->rootIndex());
                // Files that fail the filter may still be listed but disabled, so only enabled
                // rows count as offered.
                if (item.flags() & Qt::ItemIsEnabled)
                    names << item.data().toString();
            }
            names.sort();
            return names;
        };
        // The dialog's file list fills asynchronously, so the check waits until both Access files
        // are listed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return offered().size() >= 2; }));
        EXPECT_EQ(offered(), QStringList({"sales.accdb", "sales.mdb"}));
        // The user types the name of the file among those offered.
        name->setText("sales.accdb");
        // accept() ends exec() as accepted, and the typed name in the chosen folder becomes the
        // selected file.
        QMetaObject::invokeMethod(chooser, "accept");
    });
    QTest::mouseClick(dialog->Cmd, Qt::LeftButton);
    // Shows that the checks inside the timer ran at all, since a timer that never fired would fail
    // nothing.
    EXPECT_TRUE(seen);
    EXPECT_EQ(target.opened, QStringList({jetPrefix + accdbFile}));
    EXPECT_TRUE(dialogClosed());
}

TEST_F(OpenDialogTest, ListingFailureIsReportedAndTheDialogStaysUsable)
{
    settings.put("MsSql", "SQLEXPRESS$a");
    openDialog();
    // A name without '$' or a path is listed as an instance; listing an instance that does not
    // exist throws, and the test relies on that.
    press("NOSUCHINSTANCE");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("NOSUCHINSTANCE")) << messages[0].toStdString();
    EXPECT_EQ(dialog->inst, "NOSUCHINSTANCE");
    // After the failure the box keeps its stored entries and the text that was typed, so the user
    // can correct it.
    EXPECT_EQ(boxEntries(), QStringList({"SQLEXPRESS$a"}));
    EXPECT_EQ(dialog->Combo1->currentText(), "NOSUCHINSTANCE");
    EXPECT_FALSE(dialogClosed());
    EXPECT_EQ(target.opened, QStringList());

    // The dialog still opens what it is given next.
    press("SQLEXPRESS$a");
    EXPECT_EQ(target.opened, QStringList({sqlPrefix + "SQLEXPRESS;Initial Catalog=a"}));
}

bool dropOn(QWidget* target, const QList<QUrl>& urls, const QString& text = {})
{
    QMimeData mime;
    if (!urls.isEmpty())
        mime.setUrls(urls);
    if (!text.isEmpty())
        mime.setText(text);
    const QPoint at(5, 5);
    // A drop is only sent after an accepted enter, in the same order a real drag uses; false
    // reports which of the two steps was refused.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

TEST_F(OpenDialogTest, ADroppedFileOpensWithEitherOption)
{
    // A pointer to member runs the same steps with each option selected.
    for (QRadioButton* Opend::*option : {&Opend::Option1, &Opend::Option2}) {
        target = {};
        openDialog();
        QTest::mouseClick(dialog->*option, Qt::LeftButton);
        dialog->Combo1->setEditText("typed");
        EXPECT_TRUE(dropOn(dialog, {QUrl::fromLocalFile("/d/first.mdb"), QUrl::fromLocalFile("/d/second.mdb")}));
        // The dialog opens a dropped file from a zero timer, so the comparison is retried until
        // that has run.
        QTRY_COMPARE(target.opened, QStringList({jetPrefix + "/d/first.mdb"}));
        // Only the first of the two local files opens, and the box still holds the typed text when
        // it does.
        EXPECT_EQ(target.boxTextsWhenOpened, QStringList({"typed"}));
        EXPECT_EQ(target.shown, 1);
        EXPECT_TRUE(dialogClosed());
    }
}

TEST_F(OpenDialogTest, ADropWithoutAFileDoesNothing)
{
    openDialog();
    EXPECT_FALSE(dropOn(dialog, {}, "just text"));
    // A web address is not a local file, so the enter event is refused just as it is for plain
    // text.
    EXPECT_FALSE(dropOn(dialog, {QUrl("https://example.org/a.mdb")}));
    // Lets any deferred work run before checking that nothing opened.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.opened, QStringList());
    EXPECT_FALSE(dialogClosed());
}

}  // namespace
