/*
 * Keeps the list of opened databases for each kind as one CR LF-joined string in the current
 * user's native settings store, which is opened afresh for each read or write. withEntryAdded
 * computes the new value, and rememberDatabase writes it only when it has changed.
 */
#include "remembered_databases.h"

#include "database_entry.h"

#include <QSettings>
#include <memory>
#include <stdexcept>

namespace morvik {

namespace {
const QString separator = QStringLiteral("\r\n");

// The current user's store only: values of other scopes or of the organisation as a
// whole are no databases this user opened.
std::unique_ptr<QSettings> openStore()
{
    auto store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Morvik"), QStringLiteral("Morvik"));
    store->setFallbacksEnabled(false);
    store->beginGroup(QStringLiteral("Database"));
    return store;
}
}  // namespace

QString rememberedKey(const QString& connectionString)
{
    return isAccessConnectionString(connectionString) ? QStringLiteral("Access") : QStringLiteral("MsSql");
}

QString storedDatabases(const QString& key)
{
    return openStore()->value(key).toString();
}

QStringList rememberedEntries(const QString& key)
{
    return storedDatabases(key).split(separator, Qt::SkipEmptyParts);
}

QString withEntryAdded(const QString& stored, const QString& entry)
{
    if (stored.isEmpty())
        return entry;
    // Example: with "x" and "y" stored, entry "y" changes nothing, while entry "z" gives all three
    // joined by CR LF.
    if (entry.isEmpty() || stored.split(separator).contains(entry, Qt::CaseSensitive))
        return stored;
    return stored + separator + entry;
}

void rememberDatabase(const QString& key, const QString& entry)
{
    const std::unique_ptr<QSettings> store = openStore();
    const QString stored = store->value(key).toString();
    const QString value = withEntryAdded(stored, entry);
    // A missing key is written even when the value is empty, so the key exists afterwards.
    if (value == stored && store->contains(key))
        return;
    store->setValue(key, value);
    store->sync();
    // sync flushes at once, so status reports a failed write here.
    if (store->status() != QSettings::NoError)
        throw std::runtime_error("the list of opened databases could not be saved");
}

}  // namespace morvik
