// Where the tests (and the benchmarks) find the files Access made: the Jet 4
// fixture databases and the General sort order code tables. Both live outside
// the project, in the shared folder beside the clone; a clone on its own has
// neither, so every test that needs them asks first (needs_fixtures.h) and
// skips with a message that names the folder it looked in.
//
// The fixtures are read, or copied first: they are never opened for writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvik::jet::testing {

// $MORVIK_FIXTURES_DIR when set, otherwise the folder chosen when the build
// was configured (../shared/fixtures/access beside the source tree).
std::filesystem::path fixturesDir();
// $MORVIK_SORT_TABLES_DIR when set, otherwise ../shared/reference/jet-text-sort.
std::filesystem::path sortTablesDir();

// Empty while the folder is there; otherwise the one message that says which
// folder is missing and how to point the tests elsewhere.
std::string missingFixturesMessage();
std::string missingSortTablesMessage();
// True under MORVIK_REQUIRE_FIXTURES=1, where a missing folder is a failure
// instead of a reason to skip (the continuous build has the folders).
bool missingFoldersFail();

// The folder that holds the Jet 4 folder and its siblings: accdb/ (Access
// 2007 and later), access97/ and encrypted/.
std::filesystem::path fixturesRoot();

// A bare name is a Jet 4 fixture; a name with a folder ("accdb/test2V2010.accdb",
// "encrypted/db2007-enc.accdb") is found under fixturesRoot(). Throws with
// missingFixturesMessage() when the folder is not there, so a test that forgot
// to ask still fails with the reason.
std::filesystem::path fixture(const std::string& name);
std::vector<uint8_t> fixtureBytes(const std::string& name);
// The .mdb files of the Jet 4 fixture folder, sorted.
std::vector<std::string> fixtureNames();
// The .accdb fixtures, sorted, each named as fixture() takes it ("accdb/...").
std::vector<std::string> accdbFixtureNames();

// A writable copy of a fixture (named as fixture() takes it; the copy keeps
// only the file name unless copyName is given) in a fresh temporary folder (removed when the
// program ends unless MORVIK_KEEP_TEST_FILES is set).
std::filesystem::path copyFixture(const std::string& name, const std::string& copyName = "");
// The same for any database file.
std::filesystem::path temporaryCopy(const std::filesystem::path& file, const std::string& copyName);

}  // namespace morvik::jet::testing
