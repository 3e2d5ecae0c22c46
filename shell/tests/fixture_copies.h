#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace morvik {

// Writable copies of the fixture databases in a folder of their own; the fixtures
// themselves are never opened.
class FixtureCopies {
public:
    QString path(const QString& name)
    {
        const QString copy = dir_.filePath(name);
        if (!QFile::exists(copy)) {
            QFile::copy(QStringLiteral(MORVIK_FIXTURES_DIR "/") + name, copy);
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
        return copy;
    }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

}  // namespace morvik
