// The values of a complex column, read from its flat table once and then
// answered by the id a row's field holds.
//
//   for (const ComplexColumn& column : findComplexColumns(db, table)) {
//       ComplexValueReader values(db, column);
//       Value id = row.value(column.position);        // the field's id
//       values.of(id).files ...                      // that row's attachments
//   }
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jet/complex/complex_columns.h"
#include "jet/database.h"
#include "jet/rows/value.h"

namespace morvik::jet {

struct AttachedFile {
    std::string name;
    std::optional<uint64_t> size;  // of the file itself; nothing when its data is not readable
};

struct SavedVersion {
    std::string text;
    DateTime saved;
};

// What one field holds; only the list of the column's kind is filled.
struct ComplexEntries {
    std::vector<AttachedFile> files;      // Attachment, in stored order
    std::vector<Value> values;            // MultiValue and Unknown (the template's first column), in stored order
    std::vector<SavedVersion> versions;   // VersionHistory, oldest first

    size_t size() const { return files.size() + values.size() + versions.size(); }
};

class ComplexValueReader {
public:
    // Reads the whole flat table; throws Error as reading a table does.
    ComplexValueReader(Database& database, ComplexColumn column);

    const ComplexColumn& column() const { return column_; }
    // The entries of the field holding `id`: empty for a null field or an id
    // no value names.
    const ComplexEntries& of(const Value& id) const;

private:
    ComplexColumn column_;
    std::map<int32_t, ComplexEntries> byOwner_;
    ComplexEntries none_;
};

}  // namespace morvik::jet
