#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace morvik {

// The Jet engine's own services beside connections.
class JetEngine {
public:
    // Hears, between steps of a long operation, how much of it is done.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    // Writes a compacted copy of the source database to the destination file,
    // which must not exist; the source stays unchanged. Both are Access
    // connection strings. The copy appears under the destination's name only
    // once it is complete. An encrypted source opens with the source string's
    // `Jet OLEDB:Database Password`, and its copy keeps the encryption and the
    // password. Throws DbError.
    void CompactDatabase(const QString& source, const QString& destination, const Progress& progress = {});
};

}  // namespace morvik
