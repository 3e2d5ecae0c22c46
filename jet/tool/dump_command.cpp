// jettool dump FILE TABLE: one JSON object per live row in stored order.
#include "commands.h"
#include "open_options.h"
#include "jet/database.h"
#include "json_writer.h"

namespace morvik::jettool {

int runDump(const Arguments& arguments, std::ostream& out)
{
    auto db = jet::Database::open(arguments[0], openOptions());
    jet::Table table = db->table(arguments[1]);
    const auto& columns = table.columns();
    std::vector<std::string> keys;
    for (const auto& column : columns)
        keys.push_back(column.name);
    for (jet::RowId id : table.rowIds()) {
        jet::Row row = table.row(id);
        JsonObject json;
        for (size_t i = 0; i < columns.size(); ++i)
            json.add(keys[i], jsonValue(row.value(i)));
        out << json.str() << '\n';
    }
    return 0;
}

}  // namespace morvik::jettool
