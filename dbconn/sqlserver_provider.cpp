/*
 * Connects to SQL Server from an OLE DB style connection string and serves the record access layer
 * over one TdsSession that it owns. The constructor turns the string into a login and resolves the
 * port first, so a failed lookup or login ends construction with a DbError. openSource decides
 * whether the text is a table name, which opens a SqlServerTableSource that reads and writes that
 * table, or a statement whose rows are copied into memory. Schema requests go to a
 * SqlServerCatalog made on demand over the same session. execute passes statements through, except
 * the SET DEFAULT form that changeDefault carries out.
 */
#include "sqlserver_provider.h"

#include "ado_types.h"
#include "connection_string.h"
#include "db_error.h"
#include "sql_identifier.h"
#include "sqlserver_address.h"
#include "sqlserver_catalog.h"
#include "sqlserver_table_source.h"
#include "tds_session.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace morvik {

namespace {

// Keys are tried in the order given, and the first one present wins even if its value is empty;
// when none is present the result is an empty string.
QString value(const ConnectionString& cs, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (const auto v = cs.value(QString::fromLatin1(key)))
            return *v;
    return {};
}

bool isIntegratedLogin(const QString& setting)
{
    const QString s = setting.trimmed().toLower();
    return s == "sspi" || s == "true" || s == "yes";
}

TdsSession::Login loginOf(const ConnectionString& cs)
{
    // Data Source, Server and Address are synonyms, checked in that order.
    const QString dataSource = value(cs, {"Data Source", "Server", "Address"});
    if (dataSource.trimmed().isEmpty())
        throw DbError("the connection string names no Data Source");
    const SqlServerAddress address = parseDataSource(dataSource);
    TdsSession::Login login;
    login.host = address.host;
    // resolvePort may ask the SQL Server Browser over the network here, before any login is tried.
    login.port = resolvePort(address);
    login.database = value(cs, {"Initial Catalog", "Database"});
    login.user = value(cs, {"User ID", "UID"});
    login.password = value(cs, {"Password", "PWD"});
    // A User ID means a SQL login with its password. Without one, Integrated Security or
    // Trusted_Connection must be SSPI, true or yes, compared without case.
    if (login.user.isEmpty()) {
        if (!isIntegratedLogin(value(cs, {"Integrated Security", "Trusted_Connection"})))
            throw DbError("the connection string names neither Integrated Security=SSPI nor a User ID");
        login.integrated = true;
        // Kerberos names the server's service by its host name, which an
        // address of this machine does not give.
        if (address.local)
            login.host = QSysInfo::machineHostName();
    }
    return login;
}

// A name as a statement writes it: in brackets (with "]]" for "]") or bare.
const QString kName = QStringLiteral("(\\[(?:[^\\]]|\\]\\])+\\]|[^\\s\\[\\]]+)");

// Only a name that both opens and closes with a bracket is unwrapped: "[a]]b]" becomes "a]b", and
// a bare name comes back as is.
QString unbracketed(const QString& name)
{
    if (name.startsWith('[') && name.endsWith(']'))
        return name.mid(1, name.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
    return name;
}

}  // namespace

bool isSqlServerProviderName(const QString& provider)
{
    const QString p = provider.trimmed();
    return p.startsWith(QStringLiteral("SQLOLEDB"), Qt::CaseInsensitive) ||
           p.startsWith(QStringLiteral("SQLNCLI"), Qt::CaseInsensitive) ||
           p.startsWith(QStringLiteral("MSOLEDBSQL"), Qt::CaseInsensitive);
}

SqlServerProvider::SqlServerProvider(const ConnectionString& cs)
    : session_(std::make_unique<TdsSession>(loginOf(cs)))
{
}

SqlServerProvider::~SqlServerProvider() = default;

std::unique_ptr<RowSource> SqlServerProvider::openSource(const QString& source, long& recordsAffected)
{
    // Stays 0 unless the text runs as a statement that returns no rows.
    recordsAffected = 0;
    const QString trimmed = source.trimmed();
    // A table's or view's name, bare or in brackets, opens its records.
    if (QRegularExpression(QStringLiteral("^") + kName + QStringLiteral("$")).match(trimmed).hasMatch()) {
        const QString name = unbracketed(trimmed);
        if (SqlServerCatalog(*session_).hasTable(name))
            return std::make_unique<SqlServerTableSource>(*session_, name);
        // A bare single word may still be a statement ("COMMIT"); a bracketed one is a name.
        if (trimmed.startsWith('['))
            throw DbError(("there is no table named " + name).toStdString());
    }
    // Rows come back in full and are moved into a MemoryRowSource whose fields come from the
    // result's column metadata. A statement without a result set returns null and reports its
    // affected count, with a negative count clamped to 0.
    TdsResult result = session_->runAsTyped(source);
    if (!result.hasRows) {
        recordsAffected = std::max(0L, result.rowsAffected);
        return nullptr;
    }
    std::vector<FieldInfo> fields;
    for (const TdsColumn& c : result.columns) {
        FieldInfo info;
        info.name = c.name;
        info.type = c.adoType;
        info.nullable = c.nullable;
        info.autoIncrement = c.autoIncrement;
        info.definedSize = c.size;
        info.precision = c.precision;
        info.scale = c.scale;
        fields.push_back(std::move(info));
    }
    auto rows = std::make_unique<MemoryRowSource>(std::move(fields));
    for (auto& row : result.rows)
        rows->addRow(std::move(row));
    return rows;
}

std::unique_ptr<RowSource> SqlServerProvider::schemaTables()
{
    return SqlServerCatalog(*session_).tables();
}

std::unique_ptr<RowSource> SqlServerProvider::schemaColumns(const QString& table)
{
    return SqlServerCatalog(*session_).columnsRowset(table);
}

long SqlServerProvider::execute(const QString& statement)
{
    // Groups 1 and 2 take the table and column names, and group 3 the optional expression; case is
    // ignored and the expression may span lines. "ALTER TABLE [T] ALTER COLUMN c SET DEFAULT 0"
    // gives table T, column c and expression 0.
    static const QRegularExpression defaultChange(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+") + kName + QStringLiteral("\\s+ALTER\\s+(?:COLUMN\\s+)?") + kName +
            QStringLiteral("\\s+SET\\s+DEFAULT(?:\\s+(.*))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = defaultChange.match(statement); m.hasMatch()) {
        changeDefault(unbracketed(m.captured(1)), unbracketed(m.captured(2)), m.captured(3).trimmed());
        return 0;
    }
    return std::max(0L, session_->runAsTyped(statement).rowsAffected);
}

void SqlServerProvider::changeDefault(const QString& table, const QString& column, const QString& expression)
{
    // The old constraint is found and dropped, and the new one added, inside one transaction, so a
    // failed ADD leaves the old default in place after the rollback.
    session_->run(QStringLiteral("BEGIN TRANSACTION"));
    try {
        const auto existing = SqlServerCatalog(*session_).defaultConstraint(table, column);
        if (existing)
            session_->run(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2")
                              .arg(bracketedName(table), bracketedName(*existing)));
        // The expression goes in as the user typed it, as a default is written.
        if (!expression.isEmpty())
            session_->runAsTyped(QStringLiteral("ALTER TABLE %1 ADD DEFAULT (%2) FOR %3")
                              .arg(bracketedName(table), expression, bracketedName(column)));
        session_->run(QStringLiteral("COMMIT TRANSACTION"));
    } catch (...) {
        // No ROLLBACK is sent over a lost connection; either way the original exception is
        // rethrown.
        if (!session_->lost()) {
            try {
                session_->run(QStringLiteral("ROLLBACK TRANSACTION"));
            } catch (...) {
                // The failure that brought us here is the one to report.
            }
        }
        throw;
    }
}

}  // namespace morvik
