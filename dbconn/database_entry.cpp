/*
 * Converts between remembered database entries and the connection strings built from them, by
 * adding or removing fixed prefixes and keys. The password functions insert or remove the Jet
 * password pair. entryOfConnectionString removes that pair first, because for an Access string the
 * pair sits inside the prefix and would stop it from matching.
 */
#include "database_entry.h"

namespace morvik {

namespace {
const QString accessPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
// Ends in a backslash: the instance name follows it, possibly empty.
const QString sqlServerPrefix = QStringLiteral("Provider=SQLOLEDB;Integrated Security=SSPI;Data Source=(local)\\");
const QString catalogKey = QStringLiteral(";Initial Catalog=");
const QString dataSourceKey = QStringLiteral("Data Source=");
const QString passwordKey = QStringLiteral("Jet OLEDB:Database Password=");
}  // namespace

QString accessConnectionString(const QString& path)
{
    return accessPrefix + path;
}

QString withDatabasePassword(const QString& connectionString, const QString& password)
{
    QString quoted = password;
    // Inner quotes are doubled: the password a"b gives Jet OLEDB:Database Password="a""b";
    const QString pair = passwordKey + '"' + quoted.replace('"', QStringLiteral("\"\"")) + "\";";
    // Any pair already present is removed first, so exactly one remains.
    QString result = withoutDatabasePassword(connectionString);
    const qsizetype at = result.indexOf(dataSourceKey, 0, Qt::CaseInsensitive);
    if (at < 0)
        return result + (result.endsWith(';') || result.isEmpty() ? QString() : QStringLiteral(";")) + pair;
    // Inserting at Data Source keeps it last. For an accessConnectionString result the pair lands
    // right after "Microsoft.Jet.OLEDB.4.0;".
    return result.insert(at, pair);
}

QString withoutDatabasePassword(const QString& connectionString)
{
    const qsizetype start = connectionString.indexOf(passwordKey, 0, Qt::CaseInsensitive);
    if (start < 0)
        return connectionString;
    qsizetype end = start + passwordKey.size();
    if (end < connectionString.size() && connectionString[end] == '"') {
        // A quoted value ends at a lone quote; a doubled one stands for a quote.
        for (++end; end < connectionString.size(); ++end) {
            if (connectionString[end] != '"')
                continue;
            if (end + 1 < connectionString.size() && connectionString[end + 1] == '"')
                ++end;
            else
                break;
        }
    }
    // The removal runs from the key through the next ';' after the value, or to the end of the
    // string when there is none, as with an unclosed quote.
    end = connectionString.indexOf(';', end);
    QString result = connectionString;
    return result.remove(start, end < 0 ? result.size() - start : end + 1 - start);
}

QString sqlServerConnectionString(const QString& entry)
{
    QString catalogs = entry;
    // The copy is needed because replace changes the string it is called on.
    return sqlServerPrefix + catalogs.replace(QLatin1Char('$'), catalogKey);
}

QString instanceListingConnectionString(const QString& instance)
{
    return sqlServerPrefix + instance + catalogKey + QStringLiteral("master");
}

bool isAccessConnectionString(const QString& connectionString)
{
    return connectionString.contains(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseSensitive);
}

QString entryOfConnectionString(const QString& withPassword)
{
    const QString connectionString = withoutDatabasePassword(withPassword);
    // The prefix must match exactly, case included. Any other SQL Server string falls through and
    // is its own entry.
    if (connectionString.startsWith(sqlServerPrefix)) {
        QString entry = connectionString.mid(sqlServerPrefix.size());
        return entry.replace(catalogKey, QStringLiteral("$"));
    }
    // The path is the whole rest: a file name may itself hold ';' or '='.
    if (connectionString.startsWith(accessPrefix))
        return connectionString.mid(accessPrefix.size());
    // For other Jet strings the path is everything after the first Data Source=, found ignoring
    // case.
    if (isAccessConnectionString(connectionString)) {
        const qsizetype at = connectionString.indexOf(dataSourceKey, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return connectionString.mid(at + dataSourceKey.size());
    }
    return connectionString;
}

}  // namespace morvik
