/*
 * Backs up and compacts the Jet database named by the connection string of the database opened
 * last, which the tag callback supplies on each call. Free functions derive the file, backup and
 * compaction paths from that string. Both click handlers close the shared connection, copy or
 * compact the file, report the outcome in a message box and then reopen the same string.
 * Compaction can pass the engine a progress callback that drives a window-modal dialog.
 */
#include "file_tools.h"

#include "dbconn/connection.h"
#include "dbconn/jet_engine.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace morvik {

bool isAccessConnection(const QString& connectionString)
{
    // The match is case-sensitive, so a provider name written in lower case does not count as a
    // Jet connection.
    return connectionString.contains(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseSensitive);
}

QString databaseFilePath(const QString& connectionString)
{
    // With no '=' lastIndexOf gives -1, so the whole string is returned.
    return connectionString.mid(connectionString.lastIndexOf(QLatin1Char('=')) + 1);
}

QString backupFilePath(const QString& connectionString)
{
    return databaseFilePath(connectionString) + QStringLiteral(".bak");
}

QString compactionTarget(const QString& connectionString)
{
    // An Access 2007+ file keeps its ".accdb" (as written), so the copy opens as
    // what it is; every other name loses its last four characters to "_bak.mdb".
    static const QString accdb = QStringLiteral(".accdb");
    if (connectionString.endsWith(accdb, Qt::CaseInsensitive)) {
        const qsizetype stem = connectionString.size() - accdb.size();
        return connectionString.left(stem) + QStringLiteral("_bak") + connectionString.mid(stem);
    }
    // A string ending '/d/a.md' ends '/d/_bak.mdb' instead. The max keeps a string shorter than
    // four characters from giving a negative length.
    return connectionString.left(std::max<qsizetype>(connectionString.size() - 4, 0)) + QStringLiteral("_bak.mdb");
}

void copyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    // The source opens before the target, so a missing source throws with the old target
    // untouched.
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(in.errorString().toStdString());
    // QSaveFile writes to a temporary file beside the target and renames it on commit.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(out.errorString().toStdString());
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw std::runtime_error(in.errorString().toStdString());
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            throw std::runtime_error(out.errorString().toStdString());
    }
    // Only commit replaces the target. If an exception comes first, the uncommitted temporary file
    // is discarded when the QSaveFile is destroyed.
    if (!out.commit())
        throw std::runtime_error(out.errorString().toStdString());
}

FileTools::FileTools(QWidget* window, MainState& st, std::function<QString()> tag)
    : window_(window), st_(st), tag_(std::move(tag))
{
}

void FileTools::reopen()
{
    try {
        // A failure becomes a message, not an exception, so both handlers finish normally after
        // calling this.
        st_.connection().Open(tag_());
    } catch (const std::exception& e) {
        showMessage(window_, QStringLiteral("数据库重新打开错误：") + QString::fromUtf8(e.what()));
    }
}

void FileTools::bakdata_Click()
{
    const QString tag = tag_();
    // A non-Jet connection returns without any message.
    if (!isAccessConnection(tag))
        return;
    // The connection closes before the existence check, so a missing file leaves the database
    // closed and it is not reopened.
    st_.closeConnection();
    const QString file = databaseFilePath(tag);
    // "备份完成！" only when a copy was made: a missing file is said to be missing.
    if (!QFileInfo::exists(file)) {
        showMessage(window_, QStringLiteral("数据库文件不存在，没有备份：") + file);
        return;
    }
    try {
        copyReplacing(file, backupFilePath(tag));
        showMessage(window_, QStringLiteral("备份完成！"));
    } catch (const std::exception& e) {
        showMessage(window_, QStringLiteral("备份失败：") + QString::fromUtf8(e.what()));
    }
    reopen();
}

// The engine calls back between steps; a large file shows a window-modal
// progress dialog over the main window, and events run between steps so it
// paints while the rest of the window takes no input.
void FileTools::compact(const QString& source, const QString& target)
{
    std::unique_ptr<QProgressDialog> dialog;
    // The source file's size decides, so a threshold of 0 shows the dialog for any file.
    if (QFileInfo(databaseFilePath(source)).size() >= progressThreshold_) {
        // A null cancel text gives a dialog with no cancel button, and the callback below fills
        // the range 0..1000.
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在压缩数据库……"), QString(), 0, 1000, window_);
        dialog->setWindowTitle(QStringLiteral("Morvik"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        // Without auto-close and auto-reset, reaching the maximum neither hides nor resets the
        // dialog. It goes only when the unique_ptr is destroyed on return.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setValue(0);
        QCoreApplication::processEvents();
    }
    JetEngine::Progress progress;
    if (dialog)
        progress = [&dialog](std::uint64_t done, std::uint64_t total) {
            // Progress is scaled to thousandths, so done 3 of total 12 sets 250. A total of 0
            // counts as 1, and a done above total is clamped to 1000.
            const std::uint64_t limit = std::max<std::uint64_t>(total, 1);
            dialog->setValue(int(std::min(done, limit) * 1000 / limit));
            QCoreApplication::processEvents();
        };
    JetEngine().CompactDatabase(source, target, progress);
}

void FileTools::zipdata_Click()
{
    const QString tag = tag_();
    if (!isAccessConnection(tag)) {
        showMessage(window_, QStringLiteral("不支持SQL数据库的压缩"));
        return;
    }
    const QString target = compactionTarget(tag);
    const QString targetPath = databaseFilePath(target);
    // An old copy is removed while the connection is still open. If the removal fails, nothing
    // else happens and the database stays open.
    if (QFileInfo::exists(targetPath) && !QFile::remove(targetPath)) {
        showMessage(window_, QStringLiteral("压缩失败：旧的压缩文件无法删除：") + targetPath);
        return;
    }
    st_.closeConnection();
    try {
        compact(tag, target);
        showMessage(window_, QStringLiteral("压缩成功!存放于") + targetPath);
    } catch (const std::exception& e) {
        showMessage(window_, QStringLiteral("压缩失败：") + QString::fromUtf8(e.what()));
    }
    // The source is reopened only when its file still exists.
    if (QFileInfo::exists(databaseFilePath(tag)))
        reopen();
}

}  // namespace morvik
