#pragma once

#include "db_value.h"

#include "jet/complex/complex_values.h"

#include <QString>
#include <cstdint>

namespace morvik {

// The text the grid shows for a complex field: attachments as
// "name (size)", multi-value fields as their values, each list joined by
// "; "; a memo's version history as its newest text, which is the memo's
// current text as Access shows it; a field of an unknown kind as its values,
// or as their count ("(2 项)") when they are of a type this program does not
// read or none has a text. Null when the field holds nothing.
DbValue complexFieldText(jet::ComplexKind kind, const jet::ComplexEntries& entries);

// A file size for people: "38 B", "12.3 KB", "4 MB" (1 KB = 1024 bytes).
QString fileSizeText(std::uint64_t bytes);

}  // namespace morvik
