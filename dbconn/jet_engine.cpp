/*
 * Compaction takes two connection strings and checks that each names the Jet provider. Each is
 * reduced to an Access file path, and both paths go to the engine's compaction along with the
 * source string's password. Engine errors come out as DbError. Each engine progress step is passed
 * to the caller's callback when one is given.
 */
#include "jet_engine.h"

#include "connection_string.h"
#include "db_error.h"
#include "jet/compaction/compaction.h"
#include "jet_errors.h"
#include "jet_provider.h"

#include <filesystem>

namespace morvik {

namespace {

ConnectionString accessString(const QString& connectionString)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    // A missing Provider counts as an empty name, which isJetProviderName rejects, so the error
    // states that compaction is limited to Access.
    if (!isJetProviderName(cs.value(QStringLiteral("Provider")).value_or(QString())))
        throw DbError("compaction works on Access databases only");
    return cs;
}

std::filesystem::path accessFile(const QString& connectionString)
{
    const ConnectionString cs = accessString(connectionString);
    const QString file = cs.value(QStringLiteral("Data Source")).value_or(QString());
    if (file.isEmpty())
        throw DbError("the connection string names no Data Source file");
    return std::filesystem::path(file.toStdString());
}

}  // namespace

void JetEngine::CompactDatabase(const QString& source, const QString& destination, const Progress& progress)
{
    const std::filesystem::path from = accessFile(source);
    const std::filesystem::path to = accessFile(destination);
    // An encrypted source's copy is encrypted with the same password.
    jet::CompactionOptions options;
    // Only the source string's password is read; any password in the destination string is
    // ignored, and the copy uses the source's.
    options.password = accessString(source).value(kDatabasePasswordKey).value_or(QString()).toStdString();
    translateJetErrors([&] {
        jet::compactDatabase(
            from, to,
            [&](const jet::CompactionProgress& step) {
                // An empty std::function is skipped, because calling it would throw
                // std::bad_function_call.
                if (progress)
                    progress(step.done, step.total);
            },
            options);
    });
}

}  // namespace morvik
