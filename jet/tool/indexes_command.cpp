// jettool indexes FILE TABLE: one JSON object per logical index, with its
// columns (name and order), kind and flags, and for foreign keys the table
// and index on the other side.
#include "commands.h"
#include "open_options.h"
#include "jet/database.h"
#include "json_writer.h"

namespace morvik::jettool {

namespace {

// Maps the index kind to the word printed under "kind"; Normal breaks out of the switch and
// reaches the final return, which also answers for any value outside the three named kinds.
const char* kindName(jet::IndexKind kind)
{
    switch (kind) {
    case jet::IndexKind::PrimaryKey: return "primary";
    case jet::IndexKind::ForeignKey: return "foreign";
    case jet::IndexKind::Normal: break;
    }
    return "normal";
}

}  // namespace

int runIndexes(const Arguments& arguments, std::ostream& out)
{
    auto db = jet::Database::open(arguments[0], openOptions());
    jet::Table table = db->table(arguments[1]);
    // One line per logical index, in the order the table definition lists them.
    for (const auto& index : table.definition().indexes) {
        std::string columns = "[";
        for (const auto& column : index.columns) {
            // The array is built as raw JSON text: once anything follows the opening "[", a comma
            // goes first, so two columns print as
            // [{"name":"A","ascending":true},{"name":"B","ascending":false}].
            if (columns.size() > 1)
                columns += ",";
            columns += JsonObject().text("name", column.columnName).boolean("ascending", column.ascending).str();
        }
        columns += "]";
        JsonObject json;
        // The columns text goes in through add, so it lands unquoted as a JSON array rather than
        // as a string.
        json.text("name", index.name)
            .text("kind", kindName(index.kind))
            .add("columns", columns)
            .boolean("unique", index.unique)
            .boolean("ignore_nulls", index.ignoreNulls)
            .boolean("required", index.required)
            .number("real_index", index.realIndex);
        if (index.foreignKey) {
            std::string other;
            // The other side is stored as a definition page, so it is named by matching that page
            // against the local tables in the catalog; when none matches, other_table prints as an
            // empty string.
            for (const auto& object : db->catalog().objects())
                if (object.isLocalTable() && object.definitionPage() == index.foreignKey->otherTablePage)
                    other = object.name;
            json.text("other_table", other)
                .number("other_index", index.foreignKey->otherIndexNumber)
                .boolean("primary_side", index.foreignKey->primaryTable)
                .boolean("cascade_updates", index.foreignKey->cascadeUpdates)
                .boolean("cascade_deletes", index.foreignKey->cascadeDeletes);
        }
        out << json.str() << '\n';
    }
    return 0;
}

}  // namespace morvik::jettool
