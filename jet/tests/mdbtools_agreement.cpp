#include "mdbtools_agreement.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace morvik::jet::testing {

void expectMdbtoolsAgrees(const std::filesystem::path& file)
{
    // Leak checks at the exit of each of the many jettool runs would only slow this down.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(PYTHON3_PATH) + " " +
                                COMPARE_WITH_MDBTOOLS + " " + JETTOOL_PATH + " '" +
                                file.parent_path().string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "mdbtools reads " << file << " differently; run: " << command;
}

}  // namespace morvik::jet::testing
