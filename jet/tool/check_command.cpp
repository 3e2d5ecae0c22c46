// jettool check FILE: verifies the file's structure and prints what it
// checked, one line per table as it passes, then the totals. The first
// inconsistency ends the run with its reason (reported by main, exit 1).
#include "commands.h"
#include "open_options.h"
#include "jet/database.h"
#include "jet/structure_check.h"

namespace morvik::jettool {

namespace {

std::string plural(uint64_t count, const std::string& noun)
{
    if (count == 1)
        return "1 " + noun;
    if (noun == "index")
        return std::to_string(count) + " indexes";
    if (noun == "entry")
        return std::to_string(count) + " entries";
    return std::to_string(count) + " " + noun + "s";
}

}  // namespace

int runCheck(const Arguments& arguments, std::ostream& out)
{
    auto db = jet::Database::open(arguments[0], openOptions());
    jet::StructureReport report = jet::checkStructure(*db, [&](const jet::TableCheck& table) {
        out << "table " << table.name << " (definition at page " << table.definitionPage
            << "): " << plural(table.dataPages, "data page") << ", " << plural(table.rows, "row") << ", "
            << plural(table.longValues, "long value");
        if (table.indexes > 0)
            out << ", " << plural(table.indexes, "index") << " (" << plural(table.indexEntries, "entry")
                << " on " << plural(table.indexPages, "page") << ")";
        out << '\n';
    });
    if (report.freePageMapChecked)
        out << "free-page map: " << plural(report.freePages, "free page")
            << " inside the file, none in use\n";
    for (const std::string& note : report.notes)
        out << "note: " << note << '\n';
    out << "ok: " << plural(report.tables.size(), "table") << ", " << plural(report.dataPages(), "data page") << ", "
        << plural(report.rows(), "row") << ", " << plural(report.longValues(), "long value") << " in "
        << plural(report.longValueRows, "long-value row") << '\n';
    return 0;
}

}  // namespace morvik::jettool
