// A new relationship between two tables, written as Access stores one,
// inside the caller's page transaction (DatabaseEditor::applyChange), so it
// reaches the file completely or not at all:
//
//   - one MSysRelationships row per pair of related columns (ccolumn,
//     grbit, icolumn, szColumn, szObject, szReferencedColumn,
//     szReferencedObject, szRelationship);
//   - its catalog row in MSysObjects (in the Relationships container) and
//     its permissions in MSysACEs;
//   - when it enforces referential integrity, a foreign-key index in both
//     table definitions, each naming the other table and the other index:
//     on the referenced table one named ".rB" (".rC", … when taken) that
//     rests on the unique index of the referenced key, on the referencing
//     table one named after the relationship that rests on an index over the
//     referring columns (an existing one, else one built over the rows).
//     Those indexes are what the engine's writers enforce
//     (relationship_rules.h).
//
//   editor->applyChange([&](PageTransaction& pages) {
//       createRelationship(pages, editor->database(),
//                          {.referencedTable = "Customers", .referencedColumns = {"Id"},
//                           .referencingTable = "Orders", .referencingColumns = {"CustomerId"},
//                           .cascadeDeletes = true},
//                          now);
//   });
#pragma once

#include <string>
#include <vector>

#include "jet/database.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

struct NewRelationship {
    std::string name{};  // empty: the two table names, the referenced one first, as Access names it
    std::string referencedTable{};
    std::vector<std::string> referencedColumns{};
    std::string referencingTable{};
    std::vector<std::string> referencingColumns{};  // pairwise with referencedColumns
    bool enforceIntegrity = true;
    bool cascadeUpdates = false;  // only with integrity
    bool cascadeDeletes = false;  // only with integrity
};

// grbit of the relationship's MSysRelationships rows.
constexpr int32_t kRelationshipOneToOne = 0x1;
constexpr int32_t kRelationshipNoIntegrity = 0x2;
constexpr int32_t kRelationshipCascadeUpdates = 0x100;
constexpr int32_t kRelationshipCascadeDeletes = 0x1000;

// Returns the relationship's name. Refused (Unsupported; NotFound for a
// missing table or column), leaving nothing written, for: a name in use (by
// another relationship, or by an index of the referencing table) or not
// allowed; linked tables and the engine's own tables; a table related to
// itself; columns named twice, Memo or OLE Object, or pairs of different
// types; no columns, more than 10, or unequal counts;
// cascades without integrity; and, with integrity, a referenced key that no
// unique index (or primary key) covers in the order given, a table that
// already has 32 indexes, and rows of the referencing table that refer to
// no record (the message names the first such row and its values).
std::string createRelationship(PageTransaction& pages, Database& database, const NewRelationship& relationship,
                               double now);

}  // namespace morvik::jet
