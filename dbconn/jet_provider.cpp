/*
 * openProvider picks a provider from the connection string's Provider value. When it may write,
 * JetProvider opens an Access file through an editor; otherwise it uses a plain Database. db_
 * points at whichever was opened, and readOnlyReason_ says why writing is off. A source text is
 * first looked up as a table name and otherwise run as SQL. Schema rowsets are built in memory
 * from the catalog. The editor pointer, which is null when reading only, is handed to every source
 * so their writes use the same editor.
 */
#include "jet_provider.h"

#include "ado_types.h"
#include "ansi_text.h"
#include "connection_mode.h"
#include "connection_string.h"
#include "db_error.h"
#include "jet_errors.h"
#include "jet_statement_source.h"
#include "jet_table_source.h"
#include "schema_rowsets.h"
#include "sqlserver_provider.h"

#include "jet/rows/column_facts.h"
#include "jet/catalog/catalog.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/storage/file_in_use.h"
#include "jet/sql/sql_session.h"

#include <QRegularExpression>

namespace morvik {

namespace {

DbValue text(const std::string& s)
{
    return DbValue(s);
}

// A missing value becomes a null DbValue rather than an empty string or zero.
DbValue optionalText(const std::optional<std::string>& s)
{
    return s ? DbValue(*s) : DbValue();
}

DbValue optionalNumber(const std::optional<std::uint32_t>& n)
{
    return n ? DbValue(std::int32_t(*n)) : DbValue();
}

// How a catalog object is listed among the tables; empty when it is not listed.
// Of the saved queries only select queries are views: action, crosstab and
// hidden queries carry flags.
std::string tableType(const jet::CatalogObject& object)
{
    if (object.kind == jet::ObjectKind::Query && object.flags != 0)
        return {};
    return jet::oleDbTableType(object);
}

}  // namespace

namespace {

// Runs a statement with the editor when the file is open for writing.
jet::sql::StatementResult runStatement(jet::Database& db, jet::DatabaseEditor* editor,
                                       const std::string& readOnlyReason, const QString& statement)
{
    try {
        if (editor)
            return jet::sql::SqlSession(*editor).run(statement.toStdString());
        return jet::sql::SqlSession(db).run(statement.toStdString());
    } catch (const jet::Error& error) {
        // A refusal to write on a read-only database gets the reason added, such as "Mode=Read" or
        // the lock holder's message. Any other engine error passes through as it is.
        if (!editor && std::string(error.what()) == jet::sql::kReadOnlyDatabase)
            throw DbError(std::string(error.what()) + ": " + readOnlyReason);
        throw DbError(error.what());
    }
}

// A single word is meant as a table's name, not as a statement.
void refuseUnknownTableName(const QString& source)
{
    // Only blanks inside the trimmed text count. "Orders" throws "there is no table named Orders",
    // while "SELECT * FROM Orders" contains a blank and goes on as a statement.
    if (!source.trimmed().contains(QRegularExpression("\\s")))
        throw DbError(("there is no table named " + source.trimmed()).toStdString());
}

}  // namespace

bool isJetProviderName(const QString& provider)
{
    return provider.trimmed().startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive);
}

JetProvider::JetProvider(const std::filesystem::path& file, JetAccess access, const std::string& password)
{
    const jet::OpenOptions options{password};
    // With Mode=Read the editor is never tried, so the file is never opened for writing.
    if (access == JetAccess::read) {
        readOnlyReason_ = "the connection asks for reading only (Mode=Read)";
    } else {
        try {
            editor_ = jet::DatabaseEditor::open(file, {}, options);
            db_ = &editor_->database();
            // On success db_ points into the editor and reader_ stays empty; returning here skips
            // opening the reader below.
            return;
        } catch (const jet::FileInUse& inUse) {
            readOnlyReason_ = inUse.what();
            // The emplace sets otherUsers_ even when the lock file lists no one. That tells
            // callers that others hold the file, and below it selects openUnchanged.
            otherUsers_.emplace();
            for (const jet::LockFileUser& user : inUse.users())
                otherUsers_->push_back({ansiText(user.computer), ansiText(user.user)});
        } catch (const jet::Error& error) {
            // A file we may not write (read-only, missing) may still be read.
            if (error.kind() != jet::ErrorKind::Io)
                throwDbError(error);
            readOnlyReason_ = error.what();
        }
    }
    // Reading only must leave the file as it is; a file nobody else uses gets
    // an interrupted write undone, as a writer would.
    const bool leaveAsItIs = access == JetAccess::read || otherUsers_;
    reader_ = translateJetErrors([&] {
        return leaveAsItIs ? jet::Database::openUnchanged(file, options) : jet::Database::open(file, options);
    });
    // db_ now points at reader_, which this provider owns; sources keep a pointer to *db_ and the
    // editor.
    db_ = reader_.get();
}

JetProvider::~JetProvider() = default;

std::unique_ptr<RowSource> JetProvider::openSource(const QString& source, long& recordsAffected)
{
    // The count is reset first, so tables and results that return rows report 0.
    recordsAffected = 0;
    const jet::CatalogObject* object = db_->catalog().findTable(source.trimmed().toStdString());
    // A trimmed name that matches a local table opens the table itself rather than going through
    // SQL.
    if (object && object->isLocalTable())
        return std::make_unique<JetTableSource>(*db_, *object, editor_.get(), readOnlyReason_);
    // A linked table is found by name but is refused here rather than run as a statement.
    if (object)
        throw DbError(("table " + source + " is linked to another database, which is not opened").toStdString());
    refuseUnknownTableName(source);
    jet::sql::StatementResult result = runStatement(*db_, editor_.get(), readOnlyReason_, source);
    // An action statement yields no source, only its count of changes.
    if (!result.returnsRows) {
        recordsAffected = long(result.changes);
        return nullptr;
    }
    return std::make_unique<JetStatementSource>(*db_, editor_.get(), readOnlyReason_, std::move(result));
}

std::unique_ptr<RowSource> JetProvider::schemaTables()
{
    auto rows = std::make_unique<MemoryRowSource>(tablesRowsetFields());
    translateJetErrors([&] {
        for (const jet::CatalogObject& object : db_->catalog().objects()) {
            const std::string type = tableType(object);
            if (type.empty())
                continue;
            DbValue description;
            if (object.isLocalTable())
                description = db_->properties(object).object.value("Description");
            // The first two columns, catalog and schema, are null; only local tables get a
            // Description, and every other object gets null.
            rows->addRow({DbValue(), DbValue(), text(object.name), text(type), description});
        }
    });
    return rows;
}

std::unique_ptr<RowSource> JetProvider::schemaColumns(const QString& tableName)
{
    auto rows = std::make_unique<MemoryRowSource>(columnsRowsetFields());
    translateJetErrors([&] {
        std::vector<const jet::CatalogObject*> tables;
        // An empty name lists the columns of every local table, in catalog order.
        if (tableName.isEmpty()) {
            for (const jet::CatalogObject& object : db_->catalog().objects())
                if (object.isLocalTable())
                    tables.push_back(&object);
        } else if (const jet::CatalogObject* object = db_->catalog().findTable(tableName.toStdString());
                   object && object->isLocalTable()) {
            tables.push_back(object);
        }
        // A name that is no table gives no rows, as a restriction that matches nothing.
        for (const jet::CatalogObject* object : tables) {
            const jet::Table table = db_->table(*object);
            const jet::ObjectProperties properties = db_->properties(*object);
            // Ordinals start at 1 for each table, because of the pre-increment below.
            std::int32_t ordinal = 0;
            for (const jet::ColumnDefinition& column : table.columns()) {
                const jet::ColumnFacts f =
                    jet::columnFacts(column, jet::readColumnProperties(properties.column(column.name)));
                // ADO type 130 is a wide string, stored as two bytes per character, so a text
                // column of length 50 reports 100 octets. Other types with a character length
                // report the same number for both.
                const auto octets = f.characterMaximumLength && f.dataType == 130
                                        ? std::optional<std::uint32_t>(*f.characterMaximumLength * 2)
                                        : f.characterMaximumLength;
                rows->addRow({DbValue(), DbValue(), text(object->name), text(column.name), DbValue(++ordinal),
                              DbValue(f.columnDefault.has_value()), optionalText(f.columnDefault),
                              DbValue(std::int32_t(f.columnFlags)), DbValue(f.isNullable),
                              DbValue(std::int16_t(f.dataType)), optionalNumber(f.characterMaximumLength),
                              optionalNumber(octets),
                              f.numericPrecision ? DbValue(std::int16_t(*f.numericPrecision)) : DbValue(),
                              f.numericScale ? DbValue(std::int16_t(*f.numericScale)) : DbValue(),
                              optionalText(f.description)});
            }
        }
    });
    return rows;
}

long JetProvider::execute(const QString& statement)
{
    // A name found as a table skips the single-word refusal and is passed to the SQL session as it
    // stands.
    if (!db_->catalog().findTable(statement.trimmed().toStdString()))
        refuseUnknownTableName(statement);
    return long(runStatement(*db_, editor_.get(), readOnlyReason_, statement).changes);
}

std::unique_ptr<Provider> openProvider(const ConnectionString& cs)
{
    const QString provider = cs.value(QStringLiteral("Provider")).value_or(QString());
    if (isJetProviderName(provider)) {
        const QString file = cs.value(QStringLiteral("Data Source")).value_or(QString());
        if (file.isEmpty())
            throw DbError("the connection string names no Data Source file");
        // Reading only is requested through the connection string's Mode, as checked by
        // asksForReadingOnly.
        const JetAccess access = asksForReadingOnly(cs) ? JetAccess::read : JetAccess::readWrite;
        const QString password = cs.value(kDatabasePasswordKey).value_or(QString());
        return std::make_unique<JetProvider>(std::filesystem::path(file.toStdString()), access, password.toStdString());
    }
    if (isSqlServerProviderName(provider))
        return std::make_unique<SqlServerProvider>(cs);
    // This test comes after the known provider names, so an empty name gets its own message rather
    // than "not available".
    if (provider.isEmpty())
        throw DbError("the connection string names no Provider");
    throw DbError(("the provider " + provider + " is not available").toStdString());
}

}  // namespace morvik
