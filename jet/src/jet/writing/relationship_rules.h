// The relationships that enforce referential integrity, as one table's
// writer keeps them. Jet stores each such relationship as a foreign-key
// index on both tables: on the referencing table over its referencing
// columns, on the referenced table over the key they refer to, each naming
// the other table and its index. The rules:
//
//   - a row of the referencing table whose referencing columns all hold a
//     value must find a record with that key in the referenced table (a row
//     with any of them null refers to nothing and is not checked);
//   - a record of the referenced table that rows still refer to may not be
//     deleted, nor its key changed, unless the relationship cascades: then
//     the referring rows are deleted with it, or set to null ("cascade to
//     null"), or take the new key.
//
// Lookups go through the indexes inside the operation's page transaction,
// so they see the operation's own changes. A cascade writes through the
// other table's writer and follows that table's rules in turn.
#pragma once

#include <string>
#include <vector>

#include "jet/storage/page_transaction.h"
#include "jet/rows/row_id.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

class TableWriters;

class RelationshipRules {
public:
    // writers: reaches the other tables; without it a table that takes part
    // in such a relationship is refused (Unsupported), since its rows could
    // not be checked.
    RelationshipRules(PageTransaction& pages, const TableDefinition& table, std::string tableName,
                      TableWriters* writers);

    // Rows are values by position in the definition's columns (at least the
    // columns of the table's indexes, which include every related column).
    void checkReferences(const std::vector<Value>& row) const;
    void checkChangedReferences(const std::vector<Value>& before, const std::vector<Value>& after) const;
    // Refuses a change of a referenced key that rows still refer to, unless
    // the relationship cascades updates; cascadeKeyChange then gives those
    // rows the new key (after the record itself changed).
    void checkKeyChange(const std::vector<Value>& before, const std::vector<Value>& after) const;
    void cascadeKeyChange(const std::vector<Value>& before, const std::vector<Value>& after);
    // Before the record `id` goes: refuses, or deletes or nulls the rows that
    // refer to it, as each relationship says.
    void deleteReferringRows(RowId id, const std::vector<Value>& row);

private:
    struct Relationship {
        const IndexDefinition* own = nullptr;  // this table's foreign-key index
        std::vector<size_t> columns;           // its columns, by position in this table
    };
    struct OtherSide;

    OtherSide otherSide(const Relationship& relationship) const;
    // The rows of the other table whose index holds the key made of this
    // table's values of the relationship's columns.
    std::vector<RowId> matchingRows(const Relationship& relationship, const std::vector<Value>& row) const;
    bool changed(const Relationship& relationship, const std::vector<Value>& before,
                 const std::vector<Value>& after) const;
    bool anyNull(const Relationship& relationship, const std::vector<Value>& row) const;
    void checkReference(const Relationship& relationship, const std::vector<Value>& row) const;

    PageTransaction& pages_;
    const TableDefinition& table_;
    std::string name_;
    TableWriters* writers_;
    std::vector<Relationship> referencing_;  // this table refers to another
    std::vector<Relationship> referenced_;   // another table refers to this one
};

}  // namespace morvik::jet
