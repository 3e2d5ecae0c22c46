// A new, empty database made by the engine itself, holding what the Jet
// provider (a Jet 4 .mdb) or Access (an ACE .accdb) puts in a database it
// creates: the header page (code page 1252, the General sort order, no
// password, the creation date), the free-page map, the system tables with
// their indexes (system_tables.h), and the catalog and permission rows of the
// containers, the database object and the system tables.
//
// A 2010 or later file takes the General sort order of Access 2010 when the
// engine can write its index keys, and General - Legacy (which Access 2010
// on still offers for new databases) until then.
//
//   createDatabase("orders.mdb");                      // throws jet::Error
//   createDatabase("orders.accdb", kAce2016Format);
//   auto editor = DatabaseEditor::open("orders.mdb");
//   editor->createTable("Customers", ...);
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "jet/storage/file_format.h"

namespace morvik::jet {

// Writes the new database under a temporary name beside `path`, syncs it and
// renames it to `path` only when complete. Refused (Error, Io) when `path`
// exists (it is left as it is) or its folder cannot take a new file; on any
// failure nothing is left behind. `format`: Jet 4, or ACE as Access 2007,
// 2010 or 2016 make it (Unsupported for any other).
void createDatabase(const std::filesystem::path& path, const FileFormat& format = kJet4Format);

// The bytes of a new empty database created at `now` (a Jet date, local
// time), as createDatabase writes them.
std::vector<uint8_t> emptyDatabaseImage(double now, const FileFormat& format = kJet4Format);

// The sort order of a new database's text columns and header.
SortOrder newDatabaseSortOrder(const FileFormat& format);

}  // namespace morvik::jet
