/*
 * Removes a named logical index from a table's stored definition within one page transaction.
 * dropIndex finds the index by case-insensitive name and asks refuseIfInRelationship whether a
 * relationship depends on it. It then deletes the logical entry. Only when no other logical index
 * rests on the same real index are that real index's pages released and its entry removed.
 * renumberAfter closes the gap in logical numbers and rewrites relationship entries that name a
 * shifted number. All edits go into a StoredDefinition that is written once at the end, before the
 * design change is recorded.
 */
#include <algorithm>
#include <map>
#include <set>

#include "jet/error.h"
#include "jet/indexes/index_changes.h"
#include "jet/storage/page_allocator.h"
#include "jet/schema/schema_changes.h"
#include "jet/catalog/stored_definition.h"
#include "jet/schema/table_storage.h"

namespace morvik::jet {

namespace {

// Marked noreturn so callers can use it as the last step of a branch without a return after it.
[[noreturn]] void refuse(const std::string& why)
{
    throw Error(ErrorKind::Unsupported, why);
}

// Linear scan of the catalog: a local table's catalog id is compared with the page number. Returns
// null when no local table matches, and callers must handle that.
const CatalogObject* tableAtPage(Database& database, PageNumber page)
{
    for (const CatalogObject& object : database.catalog().objects())
        if (object.isLocalTable() && object.id == int32_t(page))
            return &object;
    return nullptr;
}

// The relationship a foreign-key logical index stands for. Access names the
// index on the referencing side after the relationship; the referenced side
// carries an index with a made-up name that points at it.
std::string relationshipName(Database& database, const IndexDefinition& index)
{
    // Precondition: the index carries a foreign-key reference, because it is dereferenced
    // unchecked.
    const ForeignKeyReference& reference = *index.foreignKey;
    if (!reference.primaryTable)
        return index.name;
    // On the referenced side, the name comes from the other table's index whose number matches. If
    // that table or index cannot be found, it falls back to this index's own name.
    if (const CatalogObject* other = tableAtPage(database, reference.otherTablePage))
        for (const IndexDefinition& theirs : database.table(*other).definition().indexes)
            if (int64_t(theirs.number) == reference.otherIndexNumber)
                return theirs.name;
    return index.name;
}

void refuseIfInRelationship(Database& database, const std::string& tableName, const TableDefinition& table,
                            const IndexDefinition& index)
{
    const std::string why = "index " + index.name + " of table " + tableName + " belongs to the relationship ";
    if (index.foreignKey)
        refuse(why + relationshipName(database, index) + "; delete the relationship first");
    // The key another table's relationship refers to rests on the same real
    // index: the primary key stays, and so does the last other index on it.
    // A second name for the same key may go.
    for (const IndexDefinition& other : table.indexes) {
        // Looks only at referenced-side relationship entries that share the real index being
        // dropped.
        if (other.realIndex != index.realIndex || !other.foreignKey || !other.foreignKey->primaryTable)
            continue;
        // Example: real index 2 carries the primary key, a second key name "Alt" and a
        // relationship entry. Dropping "Alt" passes because the primary key remains. Dropping the
        // primary key is refused. Dropping "Alt" when it is the only non-relationship name is also
        // refused.
        const bool anotherKeyRemains =
            std::any_of(table.indexes.begin(), table.indexes.end(), [&](const IndexDefinition& key) {
                return &key != &index && key.realIndex == index.realIndex && !key.foreignKey;
            });
        if (index.isPrimaryKey() || !anotherKeyRemains)
            refuse(why + relationshipName(database, other) + "; delete the relationship first");
    }
}

void releaseRealIndex(PageTransaction& pages, const TableDefinition& table, const RealIndex& real)
{
    std::set<PageNumber> tree;
    // Gathers every page of the index tree from its root. The table's page is passed along with
    // it.
    collectIndexPages(pages, real.rootPage, table.page, tree);
    std::set<PageNumber> released;
    for (PageNumber page : tree)
        if (released.insert(page).second)
            releasePage(pages, page);
    // A zero pointer means there is no map row to update.
    if (real.ownedPagesPointer != 0)
        removeMapRow(pages, rowIdFromPointer(real.ownedPagesPointer), released);
}

// Logical index numbers stay 0..n-1, as in the files Access writes; a
// relationship names the index on its other side by number, so the other
// table's entries that point at a renumbered index follow it.
void renumberAfter(PageTransaction& pages, Database& database, const TableDefinition& table,
                   StoredDefinition& stored, uint32_t removed)
{
    // Maps each old logical number to its new one, for use by follow.
    std::map<int32_t, int32_t> renumbered;
    for (size_t position = 0; position < stored.logicalCount(); ++position) {
        const uint32_t number = stored.logicalNumber(position);
        // Only numbers above the removed one shift. Example: after removing 1, the numbers 2 and 3
        // become 1 and 2.
        if (number > removed) {
            stored.setLogicalNumber(position, number - 1);
            renumbered[int32_t(number)] = int32_t(number - 1);
        }
    }
    // follow rewrites the entries that point at this table and at a shifted number. It reports
    // whether it changed anything, so an unchanged definition is not written back.
    auto follow = [&](StoredDefinition& side) {
        bool changed = false;
        for (size_t position = 0; position < side.logicalCount(); ++position) {
            auto found = renumbered.find(side.logicalOtherIndex(position));
            if (side.logicalOtherTable(position) == table.page && found != renumbered.end()) {
                side.setLogicalOtherIndex(position, found->second);
                changed = true;
            }
        }
        return changed;
    };
    // Dropping the highest number shifts nothing, so no other table needs a rewrite.
    if (renumbered.empty())
        return;
    follow(stored);  // a relationship of the table with itself
    std::set<PageNumber> others;
    for (const IndexDefinition& index : table.indexes)
        if (index.foreignKey && index.foreignKey->otherTablePage != table.page)
            others.insert(index.foreignKey->otherTablePage);
    for (PageNumber page : others) {
        const CatalogObject* other = tableAtPage(database, page);
        // A referenced page with no local table in the catalog is skipped.
        if (!other)
            continue;
        StoredDefinition theirs(pages, database.table(*other).definition());
        if (follow(theirs))
            theirs.write(pages);
    }
}

}  // namespace

void dropIndex(PageTransaction& pages, Database& database, std::string_view tableName, std::string_view indexName,
               double now)
{
    // Resolves the table by name. The definition read here stays the pre-drop view used by every
    // check below.
    const CatalogObject object = changeableTable(database, tableName);
    const Table table = database.table(object);
    const TableDefinition& definition = table.definition();

    size_t position = 0;
    // The name match ignores case, and the first match wins.
    while (position < definition.indexes.size() && !equalsIgnoreCase(definition.indexes[position].name, indexName))
        ++position;
    if (position == definition.indexes.size())
        throw Error(ErrorKind::NotFound, "table " + object.name + " has no index named " + std::string(indexName));
    const IndexDefinition& index = definition.indexes[position];
    // Refusal happens before any edit, so a refused drop leaves the stored definition and the
    // pages untouched.
    refuseIfInRelationship(database, object.name, definition, index);

    StoredDefinition stored(pages, definition);
    stored.removeLogicalIndex(position);
    bool shared = false;
    // Shared when another logical entry, such as a relationship entry, uses the same real index.
    // In that case the real index and its pages must stay.
    for (const IndexDefinition& other : definition.indexes)
        shared = shared || (&other != &index && other.realIndex == index.realIndex);
    if (!shared) {
        // The range is checked before the pages are released, so a bad reference throws before
        // anything is freed.
        if (index.realIndex >= definition.realIndexes.size())
            throw Error(ErrorKind::Corrupt, "index " + index.name + " of table " + object.name +
                                                " refers to a missing physical index");
        releaseRealIndex(pages, definition, definition.realIndexes[index.realIndex]);
        stored.removeRealIndex(index.realIndex);
    }
    // Renumbering uses the index's logical number, not its position in the list. It runs after the
    // removal so that the removed number no longer appears.
    renumberAfter(pages, database, definition, stored, index.number);
    stored.write(pages);
    // Recorded only after the definition is written.
    recordDesignChange(pages, database, object, now);
}

}  // namespace morvik::jet
