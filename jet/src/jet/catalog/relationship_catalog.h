// The rows that record a relationship in the engine's own tables, as Access
// writes them: one MSysRelationships row per pair of related columns, a
// catalog row in MSysObjects (Type 8, in the Relationships container, with a
// made-up id from the range Jet uses for objects without a page) and the
// permissions the Relationships container passes on, in MSysACEs.
#pragma once

#include <string_view>

#include "jet/schema/create_relationship.h"
#include "jet/database.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

// Whether a relationship of the database has this name (case-insensitive).
bool relationshipExists(Database& database, std::string_view name);

// `relationship` names the tables and columns as the database spells them;
// `flags` is the rows' grbit.
void writeRelationshipRows(PageTransaction& pages, Database& database, const NewRelationship& relationship,
                           int32_t flags, double now);

}  // namespace morvik::jet
