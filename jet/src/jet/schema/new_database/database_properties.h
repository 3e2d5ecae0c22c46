// The properties of the database object (MSysDb's LvProp) in a new ACE file:
// what Access stamps on a database it creates to say which Access made it
// and in which file format. A Jet 4 file made by the Jet provider has none.
#pragma once

#include <vector>

#include "jet/rows/value.h"
#include "jet/storage/file_format.h"

namespace morvik::jet {

// The LvProp blob of MSysDb; empty for Jet 4.
Bytes newDatabaseProperties(const FileFormat& format);

}  // namespace morvik::jet
