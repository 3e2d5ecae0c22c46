/*
 * Builds an indexed table in two steps: rebuildTable writes the table and its columns into the
 * file, then a DatabaseEditor opened on the same file runs one generated SQL statement per
 * NewIndex through an SqlSession.
 */
#include "indexed_tables.h"

#include "jet/writing/database_editor.h"
#include "jet/sql/sql_session.h"

namespace morvik::jet::testing {

// The table is made by the engine (rebuildTable), its indexes by CREATE INDEX
// statements, as a user would add them.
void rebuildIndexedTable(const std::filesystem::path& file, const std::string& tableName,
                         const std::vector<NewColumn>& columns, const std::vector<NewIndex>& indexes)
{
    rebuildTable(file, tableName, columns);
    // With no indexes the editor is never opened.
    if (indexes.empty())
        return;
    auto editor = DatabaseEditor::open(file);
    sql::SqlSession session(*editor);
    for (const NewIndex& index : indexes) {
        // UNIQUE is written only for a unique index that is not the primary key. For example, a
        // unique index ix on A and on B descending of table T becomes CREATE UNIQUE INDEX [ix] ON
        // [T] ([A], [B] DESC).
        std::string statement = std::string("CREATE ") + (index.unique && !index.primaryKey ? "UNIQUE " : "") +
                                "INDEX [" + index.name + "] ON [" + tableName + "] (";
        for (size_t i = 0; i < index.columns.size(); ++i)
            statement += (i ? ", [" : "[") + index.columns[i].column + (index.columns[i].ascending ? "]" : "] DESC");
        statement += ")";
        // At most one WITH option is added: primaryKey wins over ignoreNulls, which wins over
        // required.
        if (index.primaryKey)
            statement += " WITH PRIMARY";
        else if (index.ignoreNulls)
            statement += " WITH IGNORE NULL";
        else if (index.required)
            statement += " WITH DISALLOW NULL";
        session.run(statement);
    }
}

}  // namespace morvik::jet::testing
