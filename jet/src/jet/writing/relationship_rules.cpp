/*
 * Enforces a table's relationships when its rows change. The constructor sorts the table's
 * foreign-key indexes into referenced_ (those whose primaryTable is set) and referencing_, each
 * with the row positions of its columns. Every check finds the other table and its matching index
 * through TableWriters, builds a key in the other table's layout from this row's values, and looks
 * up rows with that key in the other table's index tree. Missing references, or key changes and
 * deletes that rows still depend on, are refused. Otherwise they are cascaded as updates, deletes
 * or nulls through the other table's TableWriter.
 */
#include "jet/writing/relationship_rules.h"

#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/indexes/index_tree.h"
#include "jet/writing/table_writers.h"

namespace morvik::jet {

// The other table of a relationship and its index over the related columns.
struct RelationshipRules::OtherSide {
    const TableDefinition* table = nullptr;
    const IndexDefinition* index = nullptr;
    std::string tableName;
    std::vector<size_t> columns;  // by position in the other table, in the index's order
};

namespace {

// A linear search by column number. An index naming a column the table lacks is treated as
// corruption.
size_t positionOf(const TableDefinition& table, uint16_t columnNumber, const std::string& tableName)
{
    for (size_t position = 0; position < table.columns.size(); ++position)
        if (table.columns[position].number == columnNumber)
            return position;
    throw Error(ErrorKind::Corrupt, "an index of table " + tableName + " names column " +
                                        std::to_string(columnNumber) + ", which the table does not have");
}

}  // namespace

RelationshipRules::RelationshipRules(PageTransaction& pages, const TableDefinition& table, std::string tableName,
                                     TableWriters* writers)
    : pages_(pages), table_(table), name_(std::move(tableName)), writers_(writers)
{
    for (const auto& index : table.indexes) {
        if (!index.foreignKey)
            continue;
        // Without writers the other table cannot be reached, so any relationship makes the table
        // refuse writes.
        if (!writers_)
            throw Error(ErrorKind::Unsupported, "table " + name_ + " takes part in the relationship " + index.name +
                                                    ", which can only be checked with the other table at hand");
        // Keeps a pointer into table.indexes, so the definition must outlive these rules.
        Relationship relationship{&index, {}};
        for (const auto& column : index.columns)
            relationship.columns.push_back(positionOf(table, column.columnNumber, name_));
        (index.foreignKey->primaryTable ? referenced_ : referencing_).push_back(std::move(relationship));
    }
}

RelationshipRules::OtherSide RelationshipRules::otherSide(const Relationship& relationship) const
{
    // Resolved again on each call; nothing about the other side is cached.
    const ForeignKeyReference& reference = *relationship.own->foreignKey;
    OtherSide other;
    other.table = &writers_->definitionAt(reference.otherTablePage);
    other.tableName = writers_->nameAt(reference.otherTablePage);
    // If several indexes share the number, the last one wins.
    for (const auto& index : other.table->indexes)
        if (int64_t(index.number) == reference.otherIndexNumber)
            other.index = &index;
    // The index must exist, cover as many columns as this side does, and name a real index within
    // range.
    if (!other.index || other.index->columns.size() != relationship.columns.size() ||
        other.index->realIndex >= other.table->realIndexes.size())
        throw Error(ErrorKind::Corrupt, "the relationship " + relationship.own->name + " of table " + name_ +
                                            " names an index of table " + other.tableName + " that does not match it");
    for (const auto& column : other.index->columns)
        other.columns.push_back(positionOf(*other.table, column.columnNumber, other.tableName));
    return other;
}

std::vector<RowId> RelationshipRules::matchingRows(const Relationship& relationship,
                                                   const std::vector<Value>& row) const
{
    OtherSide other = otherSide(relationship);
    // The other table's row is all nulls except for the related columns. For example, if this
    // side's positions 2 and 0 map to the other side's 1 and 3, then otherRow[1] = row[2] and
    // otherRow[3] = row[0].
    std::vector<Value> otherRow(other.table->columns.size(), Value(Null{}));
    for (size_t i = 0; i < relationship.columns.size(); ++i)
        otherRow[other.columns[i]] = row.at(relationship.columns[i]);
    const RealIndex& real = other.table->realIndexes[other.index->realIndex];
    std::vector<uint8_t> key = encodeIndexKey(*other.table, real, otherRow);
    // A tree of its own: it only reads, and the operation's pages are current.
    IndexTree tree(pages_, real.rootPage, real.ownedPagesPointer, other.table->page,
                   other.index->name + " of table " + other.tableName);
    return tree.rowsWithKey(key);
}

bool RelationshipRules::changed(const Relationship& relationship, const std::vector<Value>& before,
                                const std::vector<Value>& after) const
{
    for (size_t column : relationship.columns)
        if (before.at(column) != after.at(column))
            return true;
    return false;
}

bool RelationshipRules::anyNull(const Relationship& relationship, const std::vector<Value>& row) const
{
    for (size_t column : relationship.columns)
        if (row.at(column).isNull())
            return true;
    return false;
}

void RelationshipRules::checkReference(const Relationship& relationship, const std::vector<Value>& row) const
{
    // A key with any null column refers to nothing, so it passes without a lookup.
    if (anyNull(relationship, row) || !matchingRows(relationship, row).empty())
        return;
    throw Error(ErrorKind::Unsupported, "the row of table " + name_ + " refers to a record of table " +
                                            otherSide(relationship).tableName +
                                            " that does not exist (relationship " + relationship.own->name + ")");
}

void RelationshipRules::checkReferences(const std::vector<Value>& row) const
{
    for (const auto& relationship : referencing_)
        checkReference(relationship, row);
}

void RelationshipRules::checkChangedReferences(const std::vector<Value>& before,
                                               const std::vector<Value>& after) const
{
    for (const auto& relationship : referencing_)
        if (changed(relationship, before, after))
            checkReference(relationship, after);
}

void RelationshipRules::checkKeyChange(const std::vector<Value>& before, const std::vector<Value>& after) const
{
    for (const auto& relationship : referenced_) {
        // A change is refused only when the key changed, updates do not cascade, the old key has
        // no nulls, and some row still refers to it. Cascading relationships are left to
        // cascadeKeyChange.
        if (!changed(relationship, before, after) || relationship.own->foreignKey->cascadeUpdates ||
            anyNull(relationship, before) || matchingRows(relationship, before).empty())
            continue;
        OtherSide other = otherSide(relationship);
        throw Error(ErrorKind::Unsupported, "rows of table " + other.tableName + " refer to this record of table " +
                                                name_ + " (relationship " + other.index->name +
                                                "), so its key cannot change");
    }
}

void RelationshipRules::cascadeKeyChange(const std::vector<Value>& before, const std::vector<Value>& after)
{
    for (const auto& relationship : referenced_) {
        if (!changed(relationship, before, after) || !relationship.own->foreignKey->cascadeUpdates ||
            anyNull(relationship, before))
            continue;
        OtherSide other = otherSide(relationship);
        std::vector<ColumnValue> newKey;
        for (size_t i = 0; i < relationship.columns.size(); ++i)
            newKey.push_back({other.table->columns[other.columns[i]].name, after.at(relationship.columns[i])});
        TableWriter& referring = writers_->byDefinitionPage(other.table->page);
        // The referring rows are found by the old key before any of them is updated.
        for (RowId id : matchingRows(relationship, before))
            referring.update(id, newKey);
    }
}

void RelationshipRules::deleteReferringRows(RowId id, const std::vector<Value>& row)
{
    for (const auto& relationship : referenced_) {
        if (anyNull(relationship, row))
            continue;
        const ForeignKeyReference& rule = *relationship.own->foreignKey;
        OtherSide other = otherSide(relationship);
        const auto& deleting = writers_->deletions();
        std::vector<RowId> referring;
        for (RowId rowId : matchingRows(relationship, row))
            if (!(other.table->page == table_.page && rowId == id) && !deleting.count({other.table->page, rowId}))
                referring.push_back(rowId);
        if (referring.empty())
            continue;
        // With no cascade rule of either kind, any remaining referring row blocks the delete.
        if (!rule.cascadeDeletes && !rule.cascadeNull)
            throw Error(ErrorKind::Unsupported, "rows of table " + other.tableName +
                                                    " refer to this record of table " + name_ + " (relationship " +
                                                    other.index->name + "), so it cannot be deleted");
        TableWriter& writer = writers_->byDefinitionPage(other.table->page);
        for (RowId rowId : referring) {
            if (rule.cascadeDeletes) {
                writer.remove(rowId);  // passes over a row an earlier cascade took
            } else {
                std::vector<ColumnValue> nulls;
                // Only the relationship's columns are set to null; the rest of each referring row
                // stays.
                for (size_t column : other.columns)
                    nulls.push_back({other.table->columns[column].name, Value(Null{})});
                writer.update(rowId, nulls);
            }
        }
    }
}

}  // namespace morvik::jet
