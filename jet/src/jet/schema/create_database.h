// A new, empty Jet 4 database made by the engine itself, holding what the
// Jet provider puts in a database it creates: the header page (code page
// 1252, the General sort order, no password, the creation date), the
// free-page map, the system tables MSysObjects, MSysACEs, MSysQueries and
// MSysRelationships with their indexes, and the catalog and permission rows
// of the containers, the database object and the system tables.
//
//   createDatabase("orders.mdb");                      // throws jet::Error
//   auto editor = DatabaseEditor::open("orders.mdb");
//   editor->createTable("Customers", ...);
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace morvik::jet {

// Writes the new database under a temporary name beside `path`, syncs it and
// renames it to `path` only when complete. Refused (Error, Io) when `path`
// exists (it is left as it is) or its folder cannot take a new file; on any
// failure nothing is left behind.
void createDatabase(const std::filesystem::path& path);

// The bytes of a new empty database created at `now` (a Jet date, local
// time), as createDatabase writes them.
std::vector<uint8_t> emptyDatabaseImage(double now);

}  // namespace morvik::jet
