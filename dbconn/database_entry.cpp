#include "database_entry.h"

namespace morvik {

namespace {
const QString accessPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
// Ends in a backslash: the instance name follows it, possibly empty.
const QString sqlServerPrefix = QStringLiteral("Provider=SQLOLEDB;Integrated Security=SSPI;Data Source=(local)\\");
const QString catalogKey = QStringLiteral(";Initial Catalog=");
const QString dataSourceKey = QStringLiteral("Data Source=");
}  // namespace

QString accessConnectionString(const QString& path)
{
    return accessPrefix + path;
}

QString sqlServerConnectionString(const QString& entry)
{
    QString catalogs = entry;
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

QString entryOfConnectionString(const QString& connectionString)
{
    if (connectionString.startsWith(sqlServerPrefix)) {
        QString entry = connectionString.mid(sqlServerPrefix.size());
        return entry.replace(catalogKey, QStringLiteral("$"));
    }
    // The path is the whole rest: a file name may itself hold ';' or '='.
    if (connectionString.startsWith(accessPrefix))
        return connectionString.mid(accessPrefix.size());
    if (isAccessConnectionString(connectionString)) {
        const qsizetype at = connectionString.indexOf(dataSourceKey, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return connectionString.mid(at + dataSourceKey.size());
    }
    return connectionString;
}

}  // namespace morvik
