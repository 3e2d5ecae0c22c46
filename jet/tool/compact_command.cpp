// jettool compact [--decrypt] SRC DST: writes a compacted copy of SRC to DST
// (which must not exist) and prints what it copied. An encrypted SRC opens
// with MORVIK_DB_PASSWORD and its copy stays encrypted, unless --decrypt
// asks for a copy in the clear (for readers that take no password).
#include "commands.h"
#include "open_options.h"

#include "jet/compaction/compaction.h"
#include "jet/error.h"

namespace morvik::jettool {

int runCompact(const Arguments& arguments, std::ostream& out)
{
    jet::CompactionOptions options;
    options.password = openOptions().password;
    for (size_t i = 2; i < arguments.size(); ++i) {
        if (arguments[i] != "--decrypt")
            throw jet::Error(jet::ErrorKind::NotFound, "unknown option " + arguments[i] + " (compact takes --decrypt)");
        options.decrypt = true;
    }
    jet::CompactionReport report = jet::compactDatabase(arguments[0], arguments[1], {}, options);
    out << "tables\t" << report.tables << "\n"
        << "rows\t" << report.rows << "\n"
        << "pages\t" << report.sourcePages << "\t" << report.targetPages << "\n";
    return 0;
}

}  // namespace morvik::jettool
