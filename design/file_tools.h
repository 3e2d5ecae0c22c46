#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace morvik {

struct MainState;

// Paths derived from the connection string of the Access database opened last.
bool isAccessConnection(const QString& connectionString);
// The text after the last "=": the file of an Access connection string.
QString databaseFilePath(const QString& connectionString);
// The file path with ".bak" appended.
QString backupFilePath(const QString& connectionString);
// The string without its last four characters, followed by "_bak.mdb"; a
// string ending in ".accdb" gets "_bak" before that extension instead.
QString compactionTarget(const QString& connectionString);

// Backup and compaction of the Access database opened last. Both close the
// connection while they copy or write files and open it again afterwards.
class FileTools {
public:
    // Compactions of files at least this large show their progress.
    static constexpr qint64 kDefaultProgressThreshold = 4 * 1024 * 1024;

    FileTools(QWidget* window, MainState& st, std::function<QString()> tag);

    void bakdata_Click();
    void zipdata_Click();

    void setProgressThreshold(qint64 bytes) { progressThreshold_ = bytes; }

private:
    void reopen();
    void compact(const QString& source, const QString& target);

    QWidget* window_;
    MainState& st_;
    std::function<QString()> tag_;
    qint64 progressThreshold_ = kDefaultProgressThreshold;
};

// Copies a file by way of a temporary name in the target's folder, renamed over
// the target only once the copy is complete; throws std::runtime_error.
void copyReplacing(const QString& source, const QString& target);

}  // namespace morvik
