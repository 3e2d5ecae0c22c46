#include "browser/tests/main_window_fixture.h"
#include "design/file_tools.h"

#include <QAction>
#include <QFileInfo>

using namespace morvik;
using namespace morvik::testing;

TEST(FileToolPaths, FollowTheConnectionString)
{
    const QString access = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/shop.mdb";
    EXPECT_TRUE(isAccessConnection(access));
    EXPECT_FALSE(isAccessConnection("Provider=microsoft.jet.oledb.4.0;Data Source=/a.mdb"));
    EXPECT_FALSE(isAccessConnection(""));
    EXPECT_EQ(databaseFilePath(access), "/data/shop.mdb");
    EXPECT_EQ(backupFilePath(access), "/data/shop.mdb.bak");
    EXPECT_EQ(compactionTarget(access), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/shop_bak.mdb");
    EXPECT_EQ(databaseFilePath(compactionTarget("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.accdb")),
              "/d/a.a_bak.mdb");
}

TEST(FileToolPaths, CopyReplacingLeavesTheOldTargetWhenTheSourceIsMissing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("t.bak");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    EXPECT_THROW(copyReplacing(dir.filePath("missing"), target), std::runtime_error);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

namespace {
class BackupAndCompaction : public MainWindowFixture {};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST_F(BackupAndCompaction, BackupCopiesTheFileBesideItAndReopens)
{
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
    window->bakdata->trigger();
    EXPECT_TRUE(window->st.connectionOpen());
    EXPECT_EQ(window->List1->count(), 0);
}

TEST_F(BackupAndCompaction, BackupOfAMissingFileSaysSoAndCopiesNothing)
{
    openCopy("delTestV2000.mdb");
    const QString file = databaseFilePath(window->Tag());
    window->st.closeConnection();
    ASSERT_TRUE(QFile::remove(file));
    window->bakdata->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("数据库文件不存在"));
    EXPECT_FALSE(QFileInfo::exists(file + ".bak"));
}

TEST_F(BackupAndCompaction, CompactionOfANonAccessDatabaseIsRefusedAndBackupDoesNothing)
{
    window->bakdata->trigger();
    window->zipdata->trigger();
    EXPECT_EQ(messages, QStringList({"不支持SQL数据库的压缩"}));
}
