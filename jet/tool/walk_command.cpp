// jettool walk FILE TABLE INDEX: one JSON object per row the index holds, in
// the index's order (the form of dump).
#include "commands.h"
#include "open_options.h"
#include "jet/database.h"
#include "jet/indexes/index_reader.h"
#include "json_writer.h"

namespace morvik::jettool {

int runWalk(const Arguments& arguments, std::ostream& out)
{
    auto db = jet::Database::open(arguments[0], openOptions());
    jet::Table table = db->table(arguments[1]);
    const auto& columns = table.columns();
    for (jet::RowId id : jet::rowsInIndexOrder(db->channel(), table.definition(), arguments[2])) {
        jet::Row row = table.row(id);
        JsonObject json;
        for (size_t i = 0; i < columns.size(); ++i)
            json.add(columns[i].name, jsonValue(row.value(i)));
        out << json.str() << '\n';
    }
    return 0;
}

}  // namespace morvik::jettool
