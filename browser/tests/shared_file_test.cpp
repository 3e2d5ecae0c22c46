// A database file that Access has open elsewhere, met on the main window: it
// opens for reading only with one message that says who has it, edits are
// refused, and once Access lets go the same file opens for writing again.
#include "main_window_fixture.h"
#include "written_file.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <fcntl.h>
#include <unistd.h>

using namespace morvik;
using namespace morvik::testing;

namespace {

// Access's mark on the file: its lock file, with a record for PC-ANNA's
// Admin, and a byte-range lock on it held by another open of the file.
class AccessElsewhere {
public:
    explicit AccessElsewhere(const QString& lockFile) : path_(lockFile)
    {
        QByteArray record(64, '\0');
        record.replace(0, 7, "PC-ANNA");
        record.replace(32, 5, "Admin");
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly))
            file.write(record);
        file.close();
        descriptor_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CLOEXEC);
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0x10000001;
        range.l_len = 1;
        locked_ = descriptor_ >= 0 && ::fcntl(descriptor_, F_OFD_SETLK, &range) == 0;
    }
    ~AccessElsewhere() { quit(); }

    bool locked() const { return locked_; }
    // Access closes the database: it lets go of the lock file and removes it.
    void quit()
    {
        if (descriptor_ < 0)
            return;
        QFile::remove(path_);
        ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    QString path_;
    int descriptor_ = -1;
    bool locked_ = false;
};

class SharedFile : public MainWindowFixture {};

}  // namespace

TEST_F(SharedFile, AFileAccessHasOpenIsOnlyShownUntilAccessLetsGo)
{
    const QString path = copyOf("delTestV2000.mdb");
    const QString lockFile = QFileInfo(path).path() + "/delTestV2000.ldb";
    const QList<Record> records = readBack(path, "Table");
    ASSERT_EQ(records.size(), 2);
    const QByteArray unchanged = fileBytes(path);

    AccessElsewhere access(lockFile);
    ASSERT_TRUE(access.locked());
    openFile(path);
    EXPECT_EQ(messages, QStringList({"此数据库正由其他程序使用（计算机 PC-ANNA，用户 Admin），只能查看"}));
    EXPECT_EQ(window->List1->count(), 1);

    // The records are shown; an edit and a deletion are refused with the usual messages.
    selectTable("Table");
    EXPECT_EQ(grid().ListItems().Count(), 2);
    messages.clear();
    editCell(0, 1, "changed");
    clickCell(1, 0);
    EXPECT_EQ(messages, QStringList({"数据保存错误！"}));
    messages.clear();
    clickCell(1, 1, Qt::RightButton);
    ASSERT_TRUE(window->editmenu->isVisible());
    window->delh->trigger();
    window->editmenu->hide();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("删除错误")) << messages[0].toStdString();
    EXPECT_EQ(fileBytes(path), unchanged);

    // Closing leaves Access's lock file alone.
    const QByteArray accessRecord = fileBytes(lockFile);
    window->closedata->trigger();
    EXPECT_EQ(fileBytes(lockFile), accessRecord);

    // Access ends; the file opens for writing, without a message, and the edit reaches the file.
    access.quit();
    messages.clear();
    openFile(path);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(lockFile));
    selectTable("Table");
    editCell(0, 1, "changed");
    clickCell(1, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    window->closedata->trigger();
    EXPECT_FALSE(QFile::exists(lockFile));
    QList<Record> expected = records;
    expected[0].insert("b", "changed");
    EXPECT_EQ(readBack(path, "Table"), expected);
}
