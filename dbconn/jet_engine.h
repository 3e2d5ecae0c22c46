#pragma once

#include <QString>

namespace morvik {

// The Jet engine's own services beside connections.
class JetEngine {
public:
    // Writes a compacted copy of the source database to the destination file,
    // which must not exist; the source stays unchanged. Both are Access
    // connection strings. Throws DbError.
    void CompactDatabase(const QString& source, const QString& destination);
};

}  // namespace morvik
