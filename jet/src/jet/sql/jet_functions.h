// The Jet (VBA) functions users type in queries, as SQLite functions on a
// connection: Now, Date, Time, Year, Month, Day, Len, Left, Right, Mid,
// UCase, LCase, Trim, LTrim, RTrim, InStr, Nz, Val, CStr, CLng, CDbl. IIf is
// SQLite's own iif. Dates are Jet day counts (jet_dates.h); text positions
// count characters, not bytes.
#pragma once

#include <sqlite3.h>

namespace morvik::jet::sql {

void registerJetFunctions(sqlite3* db);

}  // namespace morvik::jet::sql
