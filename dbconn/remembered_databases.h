#pragma once

#include <QString>
#include <QStringList>

namespace morvik {

// The databases opened before, kept per user so that the open dialog can offer them
// again: application "Morvik", section "Database", one value per kind of database
// (key "Access" for Access files, "MsSql" for SQL Server), holding the entries in the
// order they were first opened, joined by CR LF. Entries are never removed.

// "Access" for a string that names an Access file, "MsSql" for any other.
QString rememberedKey(const QString& connectionString);

// The stored value under the key; empty when there is none.
QString storedDatabases(const QString& key);

// The stored value split at CR LF, without empty pieces, in stored order.
QStringList rememberedEntries(const QString& key);

// The value after remembering the entry: the entry alone when nothing is stored;
// unchanged when an equal entry (whole, same case) is stored or the entry is empty;
// otherwise the stored value, CR LF and the entry.
QString withEntryAdded(const QString& stored, const QString& entry);

// Stores withEntryAdded of the stored value. Throws std::runtime_error when the
// store cannot be written.
void rememberDatabase(const QString& key, const QString& entry);

}  // namespace morvik
