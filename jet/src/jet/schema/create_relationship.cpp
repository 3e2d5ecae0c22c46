/*
 * Creates a relationship between two distinct tables. createRelationship checks the column counts
 * and cascade flags, resolves each table and its named columns into a Side, checks that paired
 * columns share a type, and picks a name. When integrity is enforced, writeForeignKeyIndexes finds
 * the unique real index over the referenced columns and checks every referencing row against it.
 * It then reuses or builds a real index over the referring columns and inserts two foreign-key
 * logical indexes that point at each other by logical number and definition page. Last, the
 * relationship rows are written with the flags from relationshipFlags.
 */
#include "jet/schema/create_relationship.h"

#include <algorithm>
#include <optional>

#include "jet/schema/create_table.h"
#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/indexes/index_tree.h"
#include "jet/indexes/real_index_builder.h"
#include "jet/catalog/relationship_catalog.h"
#include "jet/schema/schema_changes.h"
#include "jet/catalog/stored_definition.h"

namespace morvik::jet {

namespace {

// Throws Unsupported with the message; a column missing from a table is reported as NotFound
// directly instead.
[[noreturn]] void refuse(const std::string& why)
{
    throw Error(ErrorKind::Unsupported, why);
}

// One table of the relationship and its related columns, in pair order.
struct Side {
    // Catalog row of the table; its name is the spelling used in messages and stored in the
    // relationship in place of the caller's.
    CatalogObject object;
    Table table;
    std::vector<size_t> columns;  // positions in the definition's columns

    const TableDefinition& definition() const { return table.definition(); }
    // The i-th related column in pair order, so column(i) of the referenced side pairs with
    // column(i) of the referencing side.
    const ColumnDefinition& column(size_t i) const { return definition().columns[columns[i]]; }
    std::vector<std::string> columnNames() const
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < columns.size(); ++i)
            names.push_back(column(i).name);
        return names;
    }
    // Parenthesised list for messages, e.g. columns Id and Code give "(Id, Code)".
    std::string columnList() const
    {
        std::string list;
        for (const std::string& name : columnNames())
            list += (list.empty() ? "" : ", ") + name;
        return "(" + list + ")";
    }
};

// The table comes from changeableTable, which decides which tables may be changed. Each named
// column is looked up with findColumn and recorded in the order given, so the pairing follows the
// caller's column lists.
Side sideOf(Database& database, const std::string& tableName, const std::vector<std::string>& columnNames)
{
    CatalogObject object = changeableTable(database, tableName);
    Side side{object, database.table(object), {}};
    const TableDefinition& definition = side.definition();
    for (const std::string& name : columnNames) {
        const ColumnDefinition* column = definition.findColumn(name);
        if (!column)
            throw Error(ErrorKind::NotFound, "table " + object.name + " has no column " + name);
        if (isLongValueType(column->type))
            refuse("the Memo or OLE Object column " + column->name + " of table " + object.name +
                   " cannot take part in a relationship");
        // Recovered by pointer arithmetic, so findColumn must return a pointer into
        // definition.columns itself.
        const size_t position = size_t(column - definition.columns.data());
        if (std::find(side.columns.begin(), side.columns.end(), position) != side.columns.end())
            refuse("column " + column->name + " of table " + object.name + " is named twice");
        side.columns.push_back(position);
    }
    return side;
}

// Relies on both sides having equal counts, which createRelationship checks before building them.
// Types must match exactly, and Numeric pairs also need equal precision and scale: Decimal(18,2)
// against Decimal(18,4) is refused, while other types ignore those fields.
void checkPairs(const Side& referenced, const Side& referencing)
{
    for (size_t i = 0; i < referenced.columns.size(); ++i) {
        const ColumnDefinition& one = referenced.column(i);
        const ColumnDefinition& other = referencing.column(i);
        const bool sameDecimal = one.type != ColumnType::Numeric ||
                                 (one.precision == other.precision && one.scale == other.scale);
        if (one.type != other.type || !sameDecimal)
            refuse("column " + other.name + " of table " + referencing.object.name + " and column " + one.name +
                   " of table " + referenced.object.name + " have different types, so they cannot be related");
    }
}

// Matches by column number, not name, and needs the same count, the same order and every key
// column ascending; an index over (A, B) covers neither (B, A) nor (A).
bool coversInOrder(const RealIndex& real, const Side& side)
{
    if (real.columns.size() != side.columns.size())
        return false;
    for (size_t i = 0; i < real.columns.size(); ++i)
        if (real.columns[i].columnNumber != side.column(i).number || !real.columns[i].ascending)
            return false;
    return true;
}

// The real index over exactly the side's columns, in order and ascending;
// when `unique`, only a unique one.
std::optional<uint32_t> realIndexOver(const Side& side, bool unique)
{
    // Returns the position of the first match in realIndexes, which is what a foreign-key index
    // stores as its realIndex.
    const auto& reals = side.definition().realIndexes;
    for (uint32_t i = 0; i < reals.size(); ++i)
        if (coversInOrder(reals[i], side) && (!unique || (reals[i].flags & RealIndex::kUniqueFlag)))
            return i;
    return std::nullopt;
}

// The name Access gives the referenced table's index: ".rB", else ".rC", ….
std::string referencedIndexName(const TableDefinition& table)
{
    // Tries .rB through .rZ, comparing case-insensitively, so a table can take 25 such names
    // before this refuses.
    for (char letter = 'B'; letter <= 'Z'; ++letter) {
        const std::string name = std::string(".r") + letter;
        if (std::none_of(table.indexes.begin(), table.indexes.end(),
                         [&](const IndexDefinition& index) { return equalsIgnoreCase(index.name, name); }))
            return name;
    }
    refuse("table has no free name left for the index of another relationship");
}

uint32_t nextLogicalNumber(const TableDefinition& table)
{
    // One past the highest logical number in use, 0 for a table without indexes; gaps in the
    // numbering are not reused.
    uint32_t next = 0;
    for (const IndexDefinition& index : table.indexes)
        next = std::max(next, index.number + 1);
    return next;
}

std::string chosenName(Database& database, const NewRelationship& wanted, const Side& referenced,
                       const Side& referencing)
{
    // A name is taken if a relationship has it or an index of the referencing table has it,
    // because the referencing foreign-key index is given the relationship's name.
    auto inUse = [&](const std::string& name) {
        return relationshipExists(database, name) ||
               std::any_of(referencing.definition().indexes.begin(), referencing.definition().indexes.end(),
                           [&](const IndexDefinition& index) { return equalsIgnoreCase(index.name, name); });
    };
    if (!wanted.name.empty()) {
        checkObjectName(wanted.name, "a relationship name");
        if (inUse(wanted.name))
            refuse("the name " + wanted.name + " is taken by another relationship or by an index of table " +
                   referencing.object.name);
        return wanted.name;
    }
    // Customers and Orders give CustomersOrders, then CustomersOrders1, CustomersOrders2 and so on
    // while the earlier ones are taken.
    const std::string base = referenced.object.name + referencing.object.name;
    std::string name = base;
    for (int suffix = 1; inUse(name); ++suffix)
        name = base + std::to_string(suffix);
    // Checked only after choosing because the joined table names can pass the 64-character limit.
    checkObjectName(name, "a relationship name");
    return name;
}

// Every row of the referencing table whose related columns all hold a
// value must find its record through the referenced key's index.
void checkExistingRows(PageTransaction& pages, const Side& referenced, const RealIndex& key,
                       const Side& referencing, const std::string& name)
{
    // Refused up front when the key's columns cannot be encoded as index keys, since no row could
    // then be looked up.
    const std::string reason = indexKeyUnsupportedReason(referenced.definition(), key);
    if (!reason.empty())
        refuse("the relationship " + name + " cannot be checked: " + reason);
    IndexTree tree(pages, key.rootPage, key.ownedPagesPointer, referenced.definition().page,
                   "the key of table " + referenced.object.name);
    // Laid out like a row of the referenced table and Null except at the key positions, so
    // encodeIndexKey finds the key values where it expects them; each referencing row overwrites
    // those same positions.
    std::vector<Value> lookup(referenced.definition().columns.size(), Value(Null{}));
    for (RowId id : referencing.table.rowIds()) {
        const Row row = referencing.table.row(id);
        bool complete = true;
        std::string values;
        for (size_t i = 0; i < referencing.columns.size(); ++i) {
            lookup[referenced.columns[i]] = row.value(referencing.columns[i]);
            // A row with any Null in its related columns is left unchecked; a Null CustomerId is
            // accepted without a lookup.
            complete = complete && !lookup[referenced.columns[i]].isNull();
            values += (values.empty() ? "" : ", ") + referencing.column(i).name + " = " +
                      lookup[referenced.columns[i]].toText();
        }
        // Only the first row without a match is reported, since refuse throws.
        if (complete && !tree.containsKey(encodeIndexKey(referenced.definition(), key, lookup)))
            refuse("row " + id.toString() + " of table " + referencing.object.name + " (" + values +
                   ") refers to a record of table " + referenced.object.name +
                   " that does not exist, so the relationship " + name + " cannot enforce integrity");
    }
}

// Builds one half of the pair. number is its own logical number and realIndex the real index it
// rests on, while otherNumber and otherTable locate the matching logical index in the other table.
// primaryTable marks the referenced half, and both halves carry the same cascade flags.
IndexDefinition foreignKeyIndex(std::string name, uint32_t number, uint32_t realIndex, bool primaryTable,
                                uint32_t otherNumber, PageNumber otherTable, const NewRelationship& wanted)
{
    IndexDefinition index;
    index.name = std::move(name);
    index.number = number;
    index.realIndex = realIndex;
    index.kind = IndexKind::ForeignKey;
    ForeignKeyReference reference;
    reference.primaryTable = primaryTable;
    reference.otherIndexNumber = int32_t(otherNumber);
    reference.otherTablePage = otherTable;
    reference.cascadeUpdates = wanted.cascadeUpdates;
    reference.cascadeDeletes = wanted.cascadeDeletes;
    index.foreignKey = reference;
    return index;
}

void writeForeignKeyIndexes(PageTransaction& pages, const Side& referenced, const Side& referencing,
                            const NewRelationship& wanted, const FormatLimits& limits)
{
    // Only a unique real index over the referenced columns in the given order can serve, as each
    // referring value must match one record.
    const std::optional<uint32_t> key = realIndexOver(referenced, true);
    if (!key)
        refuse("table " + referenced.object.name + " has no primary key or unique index over " +
               referenced.columnList() + ", which a relationship that enforces integrity refers to");
    // Each table receives one more logical index, so a table already at limits.maxIndexes is
    // refused.
    for (const Side* side : {&referenced, &referencing})
        if (side->definition().indexes.size() >= limits.maxIndexes)
            refuse("table " + side->object.name + " already has " + std::to_string(limits.maxIndexes) +
                   " indexes, as many as Jet allows");
    // Existing rows are checked before any index is added or any definition is rewritten here.
    checkExistingRows(pages, referenced, referenced.definition().realIndexes[*key], referencing, wanted.name);

    // The referring columns rest on any index over them (its rules do not
    // matter); without one, a plain index is built over the rows.
    StoredDefinition referringStored(pages, referencing.definition());
    uint32_t referringReal = 0;
    if (auto existing = realIndexOver(referencing, false)) {
        referringReal = *existing;
    } else {
        RealIndex real;
        for (size_t i = 0; i < referencing.columns.size(); ++i)
            real.columns.push_back({referencing.column(i).number, referencing.column(i).name, true});
        // Built with only the Access flag, not unique, so repeated referring values on the many
        // side are allowed.
        real.flags = RealIndex::kAccessFlag;
        const std::string reason = indexKeyUnsupportedReason(referencing.definition(), real);
        if (!reason.empty())
            refuse("the relationship " + wanted.name + " cannot be kept: " + reason);
        // Passed referringStored, the same store that later takes the logical index, so both go
        // into one stored definition.
        referringReal = addRealIndex(pages, referencing.table, referringStored, real,
                                     "the index of relationship " + wanted.name);
    }

    // Both numbers are taken before either insert because each half stores the other's; tables
    // with indexes numbered 0 to 2 and 0 to 4 give 3 and 5.
    const uint32_t referencedNumber = nextLogicalNumber(referenced.definition());
    const uint32_t referringNumber = nextLogicalNumber(referencing.definition());
    StoredDefinition referencedStored(pages, referenced.definition());
    const IndexDefinition referencedIndex =
        foreignKeyIndex(referencedIndexName(referenced.definition()), referencedNumber, *key, true, referringNumber,
                        referencing.definition().page, wanted);
    // Placed where logicalIndexPositionByName puts the new name among the table's logical indexes.
    referencedStored.insertLogicalIndex(logicalIndexPositionByName(referenced.definition(), referencedIndex.name),
                                        referencedIndex);
    referringStored.insertLogicalIndex(logicalIndexPositionByName(referencing.definition(), wanted.name),
                                       foreignKeyIndex(wanted.name, referringNumber, referringReal, false,
                                                       referencedNumber, referenced.definition().page, wanted));
    // Both definitions are written only after both halves are inserted.
    referencedStored.write(pages);
    referringStored.write(pages);
}

int32_t relationshipFlags(const NewRelationship& wanted, const Side& referenced, const Side& referencing)
{
    // Without integrity the flags are just kRelationshipNoIntegrity, as cascades were already
    // refused for that case.
    if (!wanted.enforceIntegrity)
        return kRelationshipNoIntegrity;
    int32_t flags = 0;
    if (wanted.cascadeUpdates)
        flags |= kRelationshipCascadeUpdates;
    if (wanted.cascadeDeletes)
        flags |= kRelationshipCascadeDeletes;
    // One-to-one when both sides have a unique real index exactly over their related columns, e.g.
    // a primary key on Id in each table.
    if (realIndexOver(referenced, true) && realIndexOver(referencing, true))
        flags |= kRelationshipOneToOne;
    return flags;
}

}  // namespace

std::string createRelationship(PageTransaction& pages, Database& database, const NewRelationship& relationship,
                               double now)
{
    const FormatLimits& limits = database.format().limits;
    // The count limit comes from the database format, and the message quotes it.
    if (relationship.referencedColumns.empty() || relationship.referencedColumns.size() > limits.maxIndexColumns ||
        relationship.referencedColumns.size() != relationship.referencingColumns.size())
        refuse("a relationship pairs 1 to " + std::to_string(limits.maxIndexColumns) +
               " columns of one table with as many of the other");
    if (!relationship.enforceIntegrity && (relationship.cascadeUpdates || relationship.cascadeDeletes))
        refuse("only a relationship that enforces integrity can cascade updates or deletes");
    const Side referenced = sideOf(database, relationship.referencedTable, relationship.referencedColumns);
    const Side referencing = sideOf(database, relationship.referencingTable, relationship.referencingColumns);
    // Compared by definition page, which identifies a table whatever spelling of its name was
    // given.
    if (referenced.definition().page == referencing.definition().page)
        refuse("relating table " + referenced.object.name + " to itself is not supported");
    checkPairs(referenced, referencing);

    // The stored copy carries the catalog spelling of table and column names and the chosen name,
    // so the written rows and the returned name can differ from the input.
    NewRelationship stored = relationship;
    stored.name = chosenName(database, relationship, referenced, referencing);
    stored.referencedTable = referenced.object.name;
    stored.referencingTable = referencing.object.name;
    stored.referencedColumns = referenced.columnNames();
    stored.referencingColumns = referencing.columnNames();

    // Flags come from the indexes as they stand before any index is built for the relationship.
    const int32_t flags = relationshipFlags(stored, referenced, referencing);
    if (stored.enforceIntegrity) {
        writeForeignKeyIndexes(pages, referenced, referencing, stored, limits);
        // Both tables record a design change because each definition gained a foreign-key index.
        recordDesignChange(pages, database, referenced.object, now);
        recordDesignChange(pages, database, referencing.object, now);
    }
    // Relationship rows are written whether or not integrity is enforced.
    writeRelationshipRows(pages, database, stored, flags, now);
    return stored.name;
}

}  // namespace morvik::jet
