#pragma once

namespace morvik {

class ConnectionString;

// Whether the connection string's Mode asks for reading only, as ADO's
// ConnectModeEnum does: names joined by '|' ("Read", "ReadWrite|Share Deny
// None") or the enum's number. Share modes are accepted and change nothing:
// one writer at a time is the rule whatever they ask. No Mode means read and
// write. Throws DbError for a value that is no mode.
bool asksForReadingOnly(const ConnectionString& connectionString);

}  // namespace morvik
