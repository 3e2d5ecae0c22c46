/*
 * Tests the path helpers and copyReplacing directly, then drives the backup and compaction actions
 * of a main window over copies of fixture databases. The cases check the messages shown, the bytes
 * of the source and its copy, and whether the connection is open afterwards. Compacted copies are
 * also checked for structure, format version and table contents. A zero-interval timer watches the
 * progress dialog while a compaction runs.
 */
#include "browser/tests/main_window_fixture.h"
#include "browser/tests/written_file.h"
#include "design/file_tools.h"

#include "jet/database.h"
#include "jet/indexes/index_key.h"
#include "jet/structure_check.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>

using namespace morvik;
using namespace morvik::testing;

TEST(FileToolPaths, FollowTheConnectionString)
{
    const QString access = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/shop.mdb";
    EXPECT_TRUE(isAccessConnection(access));
    // Only the case of the provider name differs from the string above, and the match is
    // case-sensitive.
    EXPECT_FALSE(isAccessConnection("Provider=microsoft.jet.oledb.4.0;Data Source=/a.mdb"));
    EXPECT_FALSE(isAccessConnection(""));
    EXPECT_EQ(databaseFilePath(access), "/data/shop.mdb");
    EXPECT_EQ(backupFilePath(access), "/data/shop.mdb.bak");
    // The whole connection string is rewritten, so the provider part stays and only the file name
    // gains _bak.
    EXPECT_EQ(compactionTarget(access), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/shop_bak.mdb");
    // The copy keeps an .accdb extension as written; other names lose four characters, whatever they are.
    const struct {
        const char* file;
        const char* target;
    } names[] = {
        {"/d/a.accdb", "/d/a_bak.accdb"},
        {"/d/A.ACCDB", "/d/A_bak.ACCDB"},
        {"/d/a.accde", "/d/a.a_bak.mdb"},
        {"/d/a.md", "/d/_bak.mdb"},
        {"/d/x.accdb.mdb", "/d/x.accdb_bak.mdb"},
    };
    // Each name is wrapped in a connection string, and the file part of the compaction target is
    // compared.
    for (const auto& n : names)
        EXPECT_EQ(databaseFilePath(compactionTarget(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                                    QString::fromUtf8(n.file))),
                  QString::fromUtf8(n.target))
            << n.file;
}

TEST(FileToolPaths, CopyReplacingLeavesTheOldTargetWhenTheSourceIsMissing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("t.bak");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The missing source throws before anything is written, so the target must still read "old".
    EXPECT_THROW(copyReplacing(dir.filePath("missing"), target), std::runtime_error);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

namespace {
class BackupAndCompaction : public MainWindowFixture {};

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The engine's structure check passes and every table reads.
void expectSoundDatabase(const QString& path)
{
    // Any exception from opening or checking is recorded as a failure rather than ending the test.
    try {
        auto db = jet::Database::open(path.toStdString());
        jet::checkStructure(*db);
    } catch (const std::exception& e) {
        ADD_FAILURE() << path.toStdString() << ": " << e.what();
    }
}
}  // namespace

TEST_F(BackupAndCompaction, BackupCopiesTheFileBesideItAndReopens)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("delTestV2000.mdb");
    const QString file = databaseFilePath(window->Tag());
    window->bakdata->trigger();
    EXPECT_EQ(messages, QStringList({"备份完成！"}));
    EXPECT_EQ(contents(file + ".bak"), contents(file));
    EXPECT_TRUE(window->st.connectionOpen());
    // A second backup replaces the first.
    QFile::resize(file + ".bak", 10);
    window->bakdata->trigger();
    EXPECT_EQ(contents(file + ".bak"), contents(file));
    // After the database was closed, the backup still works on the file opened last.
    window->closedata->trigger();
    // The tag still names the file opened last, so the backup reopens it, while the table list
    // stays empty.
    window->bakdata->trigger();
    EXPECT_TRUE(window->st.connectionOpen());
    EXPECT_EQ(window->List1->count(), 0);
}

TEST_F(BackupAndCompaction, BackupOfAMissingFileSaysSoAndCopiesNothing)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("delTestV2000.mdb");
    const QString file = databaseFilePath(window->Tag());
    // The connection is closed and the file removed. The backup then shows one message, writes no
    // .bak file and leaves the database closed.
    window->st.closeConnection();
    ASSERT_TRUE(QFile::remove(file));
    window->bakdata->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("数据库文件不存在")) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(file + ".bak"));
    EXPECT_FALSE(window->st.connectionOpen());
}

TEST_F(BackupAndCompaction, CompactionWritesACheckedCopyBesideAndReopens)
{
    MORVIK_NEEDS_FIXTURES();
    // An .accdb file's copy keeps its extension and its version.
    const struct {
        const char* fixture;
        const char* copyName;
        const char* table;
    } cases[] = {
        {"testV2000.mdb", "testV2000_bak.mdb", "Table1"},
        {"accdb/test2V2007.accdb", "test2V2007_bak.accdb", "MSP_PROJECTS"},
        {"accdb/test2V2010.accdb", "test2V2010_bak.accdb", "MSP_PROJECTS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        messages.clear();
        openCopy(c.fixture);
        const QString tag = window->Tag();
        const QString file = databaseFilePath(tag);
        const QByteArray before = contents(file);
        const QString target = QFileInfo(file).path() + "/" + c.copyName;
        window->zipdata->trigger();
        EXPECT_EQ(contents(file), before);
        EXPECT_TRUE(window->st.connectionOpen());
        EXPECT_EQ(window->Tag(), tag);
        // Whether the engine can write the source's text sort order decides which of the two
        // outcomes is expected.
        if (!jet::canEncodeTextSortOrder(jet::Database::open(file.toStdString())->header())) {
            // The catalog's keys, renumbered in the copy, are in a sort order the
            // engine does not write: the compaction says so and leaves no copy.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("压缩失败")) << messages[0].toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
            continue;
        }
        EXPECT_EQ(messages, QStringList({"压缩成功!存放于" + target}));
        // The compacted copy may not be larger than its source.
        EXPECT_LE(QFileInfo(target).size(), QFileInfo(file).size());
        expectSoundDatabase(target);
        EXPECT_EQ(jet::Database::open(target.toStdString())->format().versionByte,
                  jet::Database::open(file.toStdString())->format().versionByte);
        // The records read back from the copy must equal those the engine reads from the source
        // table.
        EXPECT_EQ(readBack(target, c.table), engineRecords(file, c.table));

        // A second compaction replaces the first copy, also after the database was closed.
        QFile::resize(target, 10);
        window->closedata->trigger();
        window->zipdata->trigger();
        EXPECT_EQ(messages.size(), 2);
        EXPECT_EQ(messages.back(), "压缩成功!存放于" + target);
        expectSoundDatabase(target);
        EXPECT_TRUE(window->st.connectionOpen());
        EXPECT_EQ(window->List1->count(), 0);
    }
}

TEST_F(BackupAndCompaction, ALargeCompactionShowsItsProgressOverTheMainWindow)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("testV2000.mdb");
    // A threshold of 0 makes even this small fixture show the progress dialog.
    window->fileTools().setProgressThreshold(0);
    // Events run between the steps of the compaction, so a timer fires while it works.
    QList<int> valuesSeen;
    bool modalOverWindow = false;
    QTimer watcher;
    // Each tick records the value of any visible progress dialog and whether it is window-modal
    // with the main window as its parent.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QProgressDialog* dialog : window->findChildren<QProgressDialog*>())
            if (dialog->isVisible()) {
                valuesSeen << dialog->value();
                modalOverWindow = dialog->windowModality() == Qt::WindowModal && dialog->parentWidget() == window.data();
            }
    });
    // An interval of 0 fires whenever the event loop runs, which the progress callback's
    // processEvents lets happen during the compaction.
    watcher.start(0);
    window->zipdata->trigger();
    watcher.stop();
    EXPECT_FALSE(valuesSeen.isEmpty());
    EXPECT_TRUE(modalOverWindow);
    // The values seen must never decrease.
    EXPECT_TRUE(std::is_sorted(valuesSeen.begin(), valuesSeen.end()));
    EXPECT_EQ(messages.size(), 1);
    for (QProgressDialog* dialog : window->findChildren<QProgressDialog*>())
        EXPECT_FALSE(dialog->isVisible()) << "the progress dialog stays after the compaction";
}

TEST_F(BackupAndCompaction, AFailedCompactionLeavesNoCopy)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("testV2000.mdb");
    const QString file = databaseFilePath(window->Tag());
    const QString target = QFileInfo(file).path() + "/testV2000_bak.mdb";
    window->st.closeConnection();
    // Halving the closed file leaves the engine a truncated source, which must fail without
    // leaving a copy.
    QFile::resize(file, QFileInfo(file).size() / 2);
    window->zipdata->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages[0].startsWith("压缩失败"));
    EXPECT_FALSE(QFileInfo::exists(target));
    window->st.closeConnection();  // the reopened database's lock file goes with it
    // Afterwards only the source file is left in its folder: no copy, backup or lock file.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList({"testV2000.mdb"}));
}

TEST_F(BackupAndCompaction, CompactionOfANonAccessDatabaseIsRefusedAndBackupDoesNothing)
{
    // The window's tag holds no Jet connection string here. So the backup returns silently, and
    // the only message is the compaction's refusal.
    window->bakdata->trigger();
    window->zipdata->trigger();
    EXPECT_EQ(messages, QStringList({"不支持SQL数据库的压缩"}));
}
