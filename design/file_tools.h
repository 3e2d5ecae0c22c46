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
// The string without its last four characters, followed by "_bak.mdb".
QString compactionTarget(const QString& connectionString);

// Backup and compaction of the Access database opened last. Both close the
// connection while they copy or write files and open it again afterwards.
class FileTools {
public:
    FileTools(QWidget* window, MainState& st, std::function<QString()> tag);

    void bakdata_Click();
    void zipdata_Click();

private:
    void reopen();

    QWidget* window_;
    MainState& st_;
    std::function<QString()> tag_;
};

// Copies a file by way of a temporary name in the target's folder, renamed over
// the target only once the copy is complete; throws std::runtime_error.
void copyReplacing(const QString& source, const QString& target);

}  // namespace morvik
