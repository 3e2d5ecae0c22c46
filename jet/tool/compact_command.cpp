// jettool compact SRC DST: writes a compacted copy of SRC to DST (which must
// not exist) and prints what it copied.
#include "commands.h"

#include "jet/compaction/compaction.h"

namespace morvik::jettool {

int runCompact(const Arguments& arguments, std::ostream& out)
{
    jet::CompactionReport report = jet::compactDatabase(arguments[0], arguments[1]);
    out << "tables\t" << report.tables << "\n"
        << "rows\t" << report.rows << "\n"
        << "pages\t" << report.sourcePages << "\t" << report.targetPages << "\n";
    return 0;
}

}  // namespace morvik::jettool
