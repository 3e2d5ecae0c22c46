/*
 * Adds a logical index to an existing table. createIndex makes every check first: the table is
 * changeable, the name is new (ignoring case), there is only one primary key, and the table has
 * not hit the format's index limit. realIndexFor then checks the columns and builds the real index
 * wanted. An existing real index with the same columns, directions and rules is reused; otherwise
 * addRealIndex builds a new tree. The logical index is then inserted into a StoredDefinition, the
 * definition is written back, and the table's design change is recorded.
 */
#include <algorithm>
#include <optional>

#include "jet/schema/create_table.h"
#include "jet/error.h"
#include "jet/indexes/index_changes.h"
#include "jet/indexes/index_key.h"
#include "jet/indexes/real_index_builder.h"
#include "jet/schema/schema_changes.h"
#include "jet/catalog/stored_definition.h"

namespace morvik::jet {

namespace {

// Only these rule flags decide whether a real index can be shared; kAccessFlag is left out of the
// comparison.
constexpr uint8_t kRuleFlags = RealIndex::kUniqueFlag | RealIndex::kIgnoreNullsFlag | RealIndex::kRequiredFlag;

[[noreturn]] void refuse(const std::string& why)
{
    throw Error(ErrorKind::Unsupported, why);
}

RealIndex realIndexFor(const TableDefinition& table, const std::string& tableName, const NewIndex& index,
                       const FormatLimits& limits)
{
    const std::string where = "index " + index.name + " of table " + tableName;
    // An index needs at least one column and no more than the format's maxIndexColumns.
    if (index.columns.empty() || index.columns.size() > limits.maxIndexColumns)
        refuse(where + " needs 1 to " + std::to_string(limits.maxIndexColumns) + " columns");
    RealIndex real;
    for (const NewIndexColumn& key : index.columns) {
        const ColumnDefinition* column = table.findColumn(key.name);
        if (!column)
            refuse(where + " names column " + key.name + ", which the table does not have");
        if (isLongValueType(column->type))
            refuse(where + " cannot use the Memo or OLE Object column " + column->name +
                   " (Jet does not index them)");
        for (const IndexColumn& other : real.columns)
            if (other.columnNumber == column->number)
                refuse(where + " names column " + column->name + " twice");
        // Columns are kept in the order given, each with its own direction, and a column may
        // appear only once.
        real.columns.push_back({column->number, column->name, key.ascending});
    }
    // A primary key is always unique and required, whatever the NewIndex flags say.
    const bool unique = index.unique || index.primaryKey;
    const bool required = index.required || index.primaryKey;
    real.flags = uint8_t(RealIndex::kAccessFlag | (unique ? RealIndex::kUniqueFlag : 0) |
                         (index.ignoreNulls ? RealIndex::kIgnoreNullsFlag : 0) |
                         (required ? RealIndex::kRequiredFlag : 0));
    // An empty reason means the index keys of these columns can be built; any other reason refuses
    // the index.
    const std::string reason = indexKeyUnsupportedReason(table, real);
    if (!reason.empty())
        refuse(where + ": " + reason);
    return real;
}

// The real index a new logical index can rest on: same columns in the same
// order and direction, same rules. Jet shares real indexes this way.
std::optional<uint32_t> sharedRealIndex(const TableDefinition& table, const RealIndex& wanted)
{
    // Index names are not compared, so two logical indexes with different names can rest on one
    // real index.
    for (uint32_t i = 0; i < table.realIndexes.size(); ++i) {
        const RealIndex& real = table.realIndexes[i];
        if ((real.flags & kRuleFlags) != (wanted.flags & kRuleFlags) || real.columns.size() != wanted.columns.size())
            continue;
        bool same = true;
        for (size_t c = 0; c < real.columns.size(); ++c)
            same = same && real.columns[c].columnNumber == wanted.columns[c].columnNumber &&
                   real.columns[c].ascending == wanted.columns[c].ascending;
        if (same)
            return i;
    }
    return std::nullopt;
}

}  // namespace

void createIndex(PageTransaction& pages, Database& database, std::string_view tableName, const NewIndex& index,
                 double now)
{
    const CatalogObject object = changeableTable(database, tableName);
    checkObjectName(index.name, "an index name");

    const Table table = database.table(object);
    const TableDefinition& definition = table.definition();
    const std::string where = "index " + index.name + " of table " + object.name;
    for (const IndexDefinition& other : definition.indexes) {
        if (equalsIgnoreCase(other.name, index.name))
            refuse("table " + object.name + " already has an index named " + other.name);
        if (index.primaryKey && other.isPrimaryKey())
            refuse("table " + object.name + " already has a primary key (" + other.name + ")");
    }
    const FormatLimits& limits = database.format().limits;
    // The limit counts logical indexes, so even an index that would share an existing real index
    // is refused once the table is full.
    if (definition.indexes.size() >= limits.maxIndexes)
        refuse("table " + object.name + " already has " + std::to_string(limits.maxIndexes) +
               " indexes, as many as Jet allows");
    const RealIndex wanted = realIndexFor(definition, object.name, index, limits);

    StoredDefinition stored(pages, definition);
    IndexDefinition logical;
    logical.name = index.name;
    logical.kind = index.primaryKey ? IndexKind::PrimaryKey : IndexKind::Normal;
    for (const IndexDefinition& other : definition.indexes)
        logical.number = std::max(logical.number, other.number + 1);
    if (auto shared = sharedRealIndex(definition, wanted)) {
        logical.realIndex = *shared;  // the tree holds these keys already
    } else {
        logical.realIndex = addRealIndex(pages, table, stored, wanted, where);
    }
    // The position comes from logicalIndexPositionByName for the new name, not from the end of the
    // list.
    stored.insertLogicalIndex(logicalIndexPositionByName(definition, index.name), logical);
    stored.write(pages);
    recordDesignChange(pages, database, object, now);
}

}  // namespace morvik::jet
