// A physical index built at once over the rows a table holds, for the
// design changes that need a new one (CREATE INDEX, the foreign key of a
// relationship): the key of every live row is built, checked against the
// index's rules, sorted and written as a tree by compaction's builder on
// pages from the free-page map, listed in a new page map of the index.
#pragma once

#include <cstdint>
#include <string>

#include "jet/storage/page_transaction.h"
#include "jet/catalog/stored_definition.h"
#include "jet/table.h"

namespace morvik::jet {

// Appends the index to the stored definition (the caller writes it) and
// returns its number. `real` gives the columns and flags; its pages are
// filled in. Refused (Unsupported, nothing written that the caller keeps)
// for rows that break its rules: a null in a required column, a key twice in
// a unique index (rows whose key columns are all null never clash); `where`
// names the index in the message.
uint32_t addRealIndex(PageTransaction& pages, const Table& table, StoredDefinition& stored, const RealIndex& real,
                      const std::string& where);

}  // namespace morvik::jet
