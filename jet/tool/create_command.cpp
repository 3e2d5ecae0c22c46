// jettool create FILE: a new, empty Jet 4 database made by the engine
// (create_database.h). FILE must not exist.
#include "commands.h"
#include "jet/schema/create_database.h"

namespace morvik::jettool {

int runCreate(const Arguments& arguments, std::ostream& out)
{
    jet::createDatabase(arguments[0]);
    out << arguments[0] << "\n";
    return 0;
}

}  // namespace morvik::jettool
