// Compaction: a new Jet 4 file that holds everything the source holds and
// nothing else.
//
//   compactDatabase("orders.mdb", "orders_bak.mdb", [](const CompactionProgress& p) { ... });
//
// Every table the catalog lists (user and system tables) is copied with its
// definition byte for byte, its live rows in stored order and their long
// values, and its indexes built anew. Saved queries, relationships,
// permissions and properties are rows of the system tables and come along;
// the header page (code page, sort order, creation date and the other
// settings) is copied as it is. Deleted rows, moved-row pointers, free pages
// and unused room are left behind. A table's catalog id is the page of its
// definition, so tables get new ids, changed wherever the file holds them
// (compaction/catalog_id_columns.h, foreign keys in table definitions).
//
// The source is only read, under the writers' lock so no writer changes it
// meanwhile. The new file is written under a temporary name beside the
// target and renamed to it once complete and synced: a failed compaction
// leaves no target. The target must not exist.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace morvik::jet {

struct CompactionProgress {
    uint64_t done = 0;   // rows copied and index entries built so far
    uint64_t total = 0;  // both, as the source's definitions count them (done may pass it for stale counts)
    std::string table;   // the table being copied
};

using CompactionProgressCallback = std::function<void(const CompactionProgress&)>;

struct CompactionReport {
    size_t tables = 0;
    uint64_t rows = 0;
    uint64_t sourcePages = 0;
    uint64_t targetPages = 0;
};

struct CompactionOptions {
    std::string password;  // of an encrypted source; the copy is encrypted with it too
    // An encrypted source's copy in the clear instead (for readers that take
    // no password, such as mdbtools).
    bool decrypt = false;
};

// Throws Error: the source's own refusals (not a Jet 4 file, damaged, in
// use by a writer, PasswordRequired or WrongPassword), Io for a target that
// exists or cannot be written.
CompactionReport compactDatabase(const std::filesystem::path& source, const std::filesystem::path& target,
                                 const CompactionProgressCallback& progress = {},
                                 const CompactionOptions& options = {});

}  // namespace morvik::jet
