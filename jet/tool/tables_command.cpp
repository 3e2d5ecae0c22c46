// jettool tables FILE: one line per catalog object, "kind<TAB>name", with
// "<TAB>row count" added for local tables.
#include "commands.h"
#include "open_options.h"
#include "jet/database.h"

namespace morvik::jettool {

int runTables(const Arguments& arguments, std::ostream& out)
{
    auto db = jet::Database::open(arguments[0], openOptions());
    for (const auto& object : db->catalog().objects()) {
        out << jet::objectKindName(object.kind) << '\t' << object.name;
        if (object.isLocalTable())
            out << '\t' << db->table(object).rowCount();
        out << '\n';
    }
    return 0;
}

}  // namespace morvik::jettool
