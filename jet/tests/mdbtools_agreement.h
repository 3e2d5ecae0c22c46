// The independent reader's view of a file the engine wrote: every table of
// every database in the file's folder, read by jettool and by mdbtools
// (compare_with_mdbtools.py), must agree.
#pragma once

#include <filesystem>

namespace morvik::jet::testing {

void expectMdbtoolsAgrees(const std::filesystem::path& file);

}  // namespace morvik::jet::testing
