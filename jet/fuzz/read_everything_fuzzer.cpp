// libFuzzer entry point: opens the input as a database held in memory, reads
// everything in it and checks its structure. A jet::Error is the expected
// answer to a damaged file; any other exception, a crash, a sanitizer report,
// a hang or a memory blow-up is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/database.h"
#include "jet/error.h"
#include "jet/structure_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace morvik::jet;
    std::vector<uint8_t> bytes(data, data + size);
    try {
        readEverything(bytes);
    } catch (const Error&) {
    }
    // Separately: the check walks structures the reader may have stopped short of.
    try {
        auto db = Database::openBytes(std::move(bytes));
        checkStructure(*db);
    } catch (const Error&) {
    }
    return 0;
}
