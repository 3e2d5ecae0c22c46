#pragma once

#include "needs_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace morvik {

// Writable copies of the fixture databases in a folder of their own; the fixtures
// themselves are never opened. A test that asks for a copy asks for the
// fixtures first (MORVIK_NEEDS_FIXTURES).
class FixtureCopies {
public:
    // A fixture in a folder ("accdb/...") is copied under its file name alone.
    QString path(const QString& name)
    {
        const QString copy = dir_.filePath(QFileInfo(name).fileName());
        if (!QFile::exists(copy)) {
            QFile::copy(QString::fromStdString(jet::testing::fixture(name.toStdString()).string()), copy);
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
        return copy;
    }
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

}  // namespace morvik
