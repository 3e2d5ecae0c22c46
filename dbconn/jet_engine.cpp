#include "jet_engine.h"

#include "connection_string.h"
#include "db_error.h"
#include "jet_provider.h"

namespace morvik {

void JetEngine::CompactDatabase(const QString& source, const QString& destination)
{
    for (const QString& cs : {source, destination}) {
        if (!isJetProviderName(ConnectionString::parse(cs).value(QStringLiteral("Provider")).value_or(QString())))
            throw DbError("compaction works on Access databases only");
    }
    throw DbError("the engine cannot compact databases yet");
}

}  // namespace morvik
