#include "built_tables.h"

#include "jet/schema/create_table.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/default_value.h"
#include "jet/schema/schema_changes.h"

namespace morvik::jet::testing {

// Dropped and made again by the engine itself, so the table is as the
// engine creates tables: definition, page maps, catalog row, permissions.
void rebuildTable(const std::filesystem::path& file, const std::string& tableName, const std::vector<NewColumn>& columns)
{
    auto editor = DatabaseEditor::open(file);
    editor->applyChange(
        [&](PageTransaction& pages) { dropTable(pages, editor->database(), tableName, currentJetTime()); });
    std::vector<ColumnSpec> specs;
    for (const NewColumn& c : columns) {
        ColumnSpec spec{c.name, c.type, c.length, c.autoNumber};
        if (c.type == ColumnType::Numeric) {
            spec.precision = c.precision;
            spec.scale = c.scale;
        }
        specs.push_back(spec);
    }
    editor->createTable(tableName, specs);
}

}  // namespace morvik::jet::testing
