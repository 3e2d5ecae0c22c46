/*
 * Drives Data::opendat against writable copies of the fixture databases. Each test checks the
 * table list, Tag, connection state and remembered paths. Messages go to a sink, so a test can
 * assert exactly which errors appeared. The cases cover every fixture, failed opens, a failure
 * after a successful open, opening by drop, and the background click.
 */
#include "dbconn/connection.h"
#include "dbconn/database_entry.h"
#include "dbconn/message_box.h"
#include "fixture_copies.h"
#include "opendlg/tests/scratch_settings.h"
#include "opendlg/tests/qt_printers.h"
#include "shell/data_window.h"
#include "shell/open_dialog_host.h"
#include "shell/table_list.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace morvik;

namespace {

// Texts of the table list in display order.
QStringList tables(const Data& window)
{
    QStringList out;
    for (int i = 0; i < window.List1->count(); ++i)
        out << window.List1->item(i)->text();
    return out;
}

// The window is never shown; the tests call its open methods directly.
class OpenDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousSink = setMessageSink([this](QWidget*, const QString& text) { messages << text; });
        window = new Data;
    }
    void TearDown() override
    {
        delete window.data();
        setMessageSink(previousSink);
    }

    ScratchSettings settings;
    FixtureCopies fixtures;
    QPointer<Data> window;
    QStringList messages;
    MessageSink previousSink;
};

TEST_F(OpenDatabaseTest, EveryFixtureListsItsUserTablesInCatalogOrder)
{
    MORVIK_NEEDS_FIXTURES();
    struct Case {
        const char* file;
        QStringList tables;
    };
    const Case cases[] = {
        {"adox_jet4.mdb", {}},
        {"compIndexTestV2000.mdb", {"Table1"}},
        {"delTestV2000.mdb", {"Table"}},
        {"fixedNumericTestV2000.mdb", {"test"}},
        {"indexTestV2000.mdb", {"Table1", "Table2", "Table3"}},
        {"overflowTestV2000.mdb", {"Table1"}},
        {"test2V2000.mdb", {"MSP_PROJECTS"}},
        {"testUnicodeCompV2003.mdb", {"Table"}},
        {"testV2000.mdb", {"Table1", "Table2", "Table3", "Table4"}},
        // Access 2007, 2010, 2016 and 2019 files.
        {"accdb/empty2007.accdb", {}},
        {"accdb/indexTestV2010.accdb", {"Table1", "Table2", "Table3"}},
        {"accdb/empty2016.accdb", {}},
        {"accdb/extDateTestV2019.accdb", {"Table1"}},
    };
    QStringList opened;
    for (const Case& c : cases) {
        // Copies the fixture on first use, so the original files are never opened.
        const QString path = fixtures.path(c.file);
        const QString connectionString = accessConnectionString(path);
        window->opendat(connectionString);
        EXPECT_EQ(tables(*window), c.tables) << c.file;
        // Tag holds the connection string of the last open that succeeded.
        EXPECT_EQ(window->Tag(), connectionString) << c.file;
        EXPECT_TRUE(window->st.connectionOpen()) << c.file;
        opened << path;
    }
    EXPECT_EQ(messages, QStringList());
    // Each file is remembered once, by its path, in the order opened.
    window->opendat(accessConnectionString(fixtures.path("testV2000.mdb")));
    EXPECT_EQ(settings.get("Access"), opened.join("\r\n"));
    EXPECT_EQ(settings.get("MsSql"), "");
}

TEST_F(OpenDatabaseTest, AFailedOpenKeepsThePreviousTablesAndRemembersNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const QString good = accessConnectionString(fixtures.path("indexTestV2000.mdb"));
    window->opendat(good);
    ASSERT_EQ(tables(*window), QStringList({"Table1", "Table2", "Table3"}));
    const QString remembered = settings.get("Access");

    QFile notADatabase(fixtures.folder() + "/notes.mdb");
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' give a file named like a database that is not one.
    notADatabase.write(QByteArray(8192, 'x'));
    notADatabase.close();
    // The four failures are a garbage file, a missing file, a folder, and an SQL Server instance
    // that does not exist.
    const QString failures[] = {
        accessConnectionString(notADatabase.fileName()),
        accessConnectionString(fixtures.folder() + "/missing.mdb"),
        accessConnectionString(fixtures.folder()),
        sqlServerConnectionString("NOSUCHINSTANCE$sales"),
    };
    for (const QString& connectionString : failures) {
        messages.clear();
        window->opendat(connectionString);
        EXPECT_EQ(messages, QStringList({"数据打开错误"})) << connectionString.toStdString();
        // The earlier list stays, but the connection behind it is no longer open.
        EXPECT_EQ(tables(*window), QStringList({"Table1", "Table2", "Table3"}));
        EXPECT_EQ(window->Tag(), good);
        EXPECT_FALSE(window->st.connectionOpen());
    }
    // A failed open leaves the remembered list as it was.
    EXPECT_EQ(settings.get("Access"), remembered);
    EXPECT_EQ(settings.get("MsSql"), "");

    // Closing then leaves the list empty and the last good string in Tag.
    window->closedata->trigger();
    EXPECT_EQ(tables(*window), QStringList());
    EXPECT_EQ(window->Tag(), good);
}

TEST_F(OpenDatabaseTest, AFailureAfterTheOpenLeavesTheNewDatabaseOpenAndListed)
{
    MORVIK_NEEDS_FIXTURES();
    // The remembered list cannot be written: a folder stands where its file belongs.
    ASSERT_TRUE(QDir().mkpath(settings.file()));
    const QString connectionString = accessConnectionString(fixtures.path("indexTestV2000.mdb"));
    window->opendat(connectionString);
    // The error is shown, yet the open that succeeded stands.
    EXPECT_EQ(messages, QStringList({"数据打开错误"}));
    EXPECT_TRUE(window->st.connectionOpen());
    EXPECT_EQ(window->Tag(), connectionString);
    EXPECT_EQ(tables(*window), QStringList({"Table1", "Table2", "Table3"}));
}

TEST_F(OpenDatabaseTest, TheFirstFileDroppedOnTheTableListOpensAndIsRememberedByItsPath)
{
    MORVIK_NEEDS_FIXTURES();
    const QString first = fixtures.path("testV2000.mdb");
    QMimeData mime;
    // Two files are dropped; only the first is opened.
    mime.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(fixtures.path("delTestV2000.mdb"))});
    QWidget* viewport = window->List1->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_TRUE(drop.isAccepted());

    // QTRY_COMPARE polls, so the open may finish after the drop event returns.
    QTRY_COMPARE(tables(*window), QStringList({"Table1", "Table2", "Table3", "Table4"}));
    EXPECT_EQ(window->Tag(), accessConnectionString(first));
    EXPECT_EQ(settings.get("Access"), first);
    // Opening by drop needs no open dialog.
    EXPECT_EQ(OpenDialogHost::instance().dialog(), nullptr);

    // An empty drop changes nothing and shows no error.
    window->List1_OLEDragDrop({});
    EXPECT_EQ(tables(*window), QStringList({"Table1", "Table2", "Table3", "Table4"}));
    EXPECT_EQ(messages, QStringList());

    // An Access 2010 file opens the same way and joins the remembered list.
    const QString accdb = fixtures.path("accdb/indexTestV2010.accdb");
    QMimeData accdbMime;
    accdbMime.setUrls({QUrl::fromLocalFile(accdb)});
    QDragEnterEvent accdbEnter(QPoint(5, 5), Qt::CopyAction, &accdbMime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &accdbEnter);
    ASSERT_TRUE(accdbEnter.isAccepted());
    QDropEvent accdbDrop(QPointF(5, 5), Qt::CopyAction, &accdbMime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &accdbDrop);
    QTRY_COMPARE(tables(*window), QStringList({"Table1", "Table2", "Table3"}));
    // The new path is appended after the first, separated by "\r\n".
    EXPECT_EQ(settings.get("Access"), first + "\r\n" + accdb);
    EXPECT_EQ(messages, QStringList());
}

TEST_F(OpenDatabaseTest, TheBackgroundClickShowsTheOpenConnectionsString)
{
    MORVIK_NEEDS_FIXTURES();
    const QString connectionString = accessConnectionString(fixtures.path("delTestV2000.mdb"));
    window->opendat(connectionString);
    // Called directly, so no click position has to avoid the controls.
    window->Form_Click();
    EXPECT_EQ(messages, QStringList({window->st.cn->ConnectionString()}));
    EXPECT_TRUE(messages.value(0).contains("delTestV2000.mdb"));
}

}  // namespace
