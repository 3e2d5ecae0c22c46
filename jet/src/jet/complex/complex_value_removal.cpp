#include "jet/complex/complex_value_removal.h"

#include "jet/complex/complex_columns.h"
#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/indexes/index_tree.h"
#include "jet/writing/table_writers.h"

namespace morvik::jet {

namespace {

// A physical index over the owner column alone: its keys are the ids.
const RealIndex* ownerIndex(const TableDefinition& flat, size_t ownerColumn)
{
    for (const RealIndex& real : flat.realIndexes)
        if (real.columns.size() == 1 && real.columns.front().columnNumber == flat.columns[ownerColumn].number)
            return &real;
    return nullptr;
}

}  // namespace

void removeComplexValues(PageTransaction& pages, TableWriters& writers, const TableDefinition& table,
                         const std::string& tableName, const std::vector<Value>& row)
{
    struct Removal {
        TableWriter* writer;
        std::vector<RowId> rows;
    };
    std::vector<Removal> removals;
    for (const ComplexColumn& column : findComplexColumns(writers.database(), table, tableName)) {
        const Value& id = row.at(column.position);
        if (!id.is<int32_t>())
            continue;
        // Its definition as the file has it (a row delete changes no
        // definition, and an index's root page never moves): asking the
        // writers would set up a writer, which a flat table this engine
        // cannot keep refuses even when the field holds nothing.
        Table flatTable = writers.database().table(column.flatTableName);
        const TableDefinition& flat = flatTable.definition();
        const RealIndex* index = ownerIndex(flat, column.ownerColumn);
        if (!index)
            throw Error(ErrorKind::Unsupported, "the values of complex column " + column.name + " of table " +
                                                    tableName + " cannot be found: its table " +
                                                    column.flatTableName + " has no index on their owner column");
        std::vector<Value> key(flat.columns.size(), Value(Null{}));
        key[column.ownerColumn] = id;
        IndexTree tree(pages, index->rootPage, index->ownedPagesPointer, flat.page,
                       "the owner index of table " + column.flatTableName);
        std::vector<RowId> rows = tree.rowsWithKey(encodeIndexKey(flat, *index, key));
        if (!rows.empty())
            removals.push_back({&writers.byDefinitionPage(column.flatTable), std::move(rows)});
    }
    for (const Removal& removal : removals)
        for (RowId flatRow : removal.rows)
            removal.writer->remove(flatRow);
}

}  // namespace morvik::jet
