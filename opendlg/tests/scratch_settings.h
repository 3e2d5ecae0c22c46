#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace morvik {

// Points the per-user settings store at an empty folder of its own for as long as
// it lives, so tests never read or change the real user's remembered databases.
class ScratchSettings {
public:
    ScratchSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }

    // The file the store writes to.
    QString file() const { return dir_.path() + QStringLiteral("/Morvik/Morvik.conf"); }

    // Sets a value of section "Database" directly, as an earlier run left it.
    void put(const QString& key, const QString& value) const
    {
        QSettings store(file(), QSettings::IniFormat);
        store.setValue(QStringLiteral("Database/") + key, value);
    }

    QString get(const QString& key) const
    {
        QSettings store(file(), QSettings::IniFormat);
        return store.value(QStringLiteral("Database/") + key).toString();
    }

private:
    QTemporaryDir dir_;
};

}  // namespace morvik
