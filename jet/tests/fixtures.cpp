/*
 * Finds the fixture and sort-table folders from environment variables or build-time defaults,
 * builds the messages that say which folder is missing, turns fixture names into paths and lists
 * them, and makes writable copies in per-process temporary folders. Each lookup that needs the Jet
 * 4 folder goes through presentFixturesDir, so a missing folder always shows up as an exception
 * that carries the reason. Every copy's folder is recorded in one function-local static, whose
 * destructor removes them all at normal program exit.
 */
#include "fixtures.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace morvik::jet::testing {

namespace {

// An empty value counts as unset, so MORVIK_FIXTURES_DIR= with nothing after it falls back to the
// built-in folder.
const char* fromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : nullptr;
}

std::filesystem::path folderOf(const char* variable, const char* builtIn)
{
    const char* named = fromEnvironment(variable);
    return named ? named : builtIn;
}

// Uses the error_code overload so an unreadable or absent path counts as missing instead of
// throwing. When the variable is set, the message blames the variable; otherwise it suggests
// setting it.
std::string missingMessage(const char* what, const char* variable, const char* builtIn)
{
    const std::filesystem::path folder = folderOf(variable, builtIn);
    std::error_code ignored;
    if (std::filesystem::is_directory(folder, ignored))
        return {};
    const std::string where = std::string(what) + " are not in " + folder.string();
    if (fromEnvironment(variable))
        return where + ", where " + variable + " points";
    return where + ": get the project's shared folder beside the clone, or set " + variable +
           " to where they are (see README.md)";
}

// The folders of the copies go when the tests end (set MORVIK_KEEP_TEST_FILES
// to look at them afterwards); a forked child that ends with _exit leaves them.
struct CopyFolders {
    std::vector<std::filesystem::path> folders;
    ~CopyFolders()
    {
        // Any value keeps the files, even an empty one, because getenv only has to return non-null
        // here, unlike fromEnvironment.
        if (std::getenv("MORVIK_KEEP_TEST_FILES"))
            return;
        std::error_code ignored;
        for (const auto& folder : folders)
            std::filesystem::remove_all(folder, ignored);
    }
};

CopyFolders& copyFolders()
{
    static CopyFolders folders;
    return folders;
}

// A test that forgot to ask whether the folder is there still fails with the reason.
std::filesystem::path presentFixturesDir()
{
    if (const std::string missing = missingFixturesMessage(); !missing.empty())
        throw std::runtime_error(missing);
    return fixturesDir();
}

}  // namespace

std::filesystem::path fixturesDir()
{
    return folderOf("MORVIK_FIXTURES_DIR", MORVIK_DEFAULT_FIXTURES_DIR);
}

std::filesystem::path sortTablesDir()
{
    return folderOf("MORVIK_SORT_TABLES_DIR", MORVIK_DEFAULT_SORT_TABLES_DIR);
}

std::string missingFixturesMessage()
{
    return missingMessage("the Access-made fixture databases", "MORVIK_FIXTURES_DIR", MORVIK_DEFAULT_FIXTURES_DIR);
}

std::string missingSortTablesMessage()
{
    return missingMessage("the General sort order code tables", "MORVIK_SORT_TABLES_DIR",
                          MORVIK_DEFAULT_SORT_TABLES_DIR);
}

// Only the exact string "1" turns skips into failures; "true" or "yes" do not.
bool missingFoldersFail()
{
    const char* value = std::getenv("MORVIK_REQUIRE_FIXTURES");
    return value && std::string(value) == "1";
}

// Does not check that the folder exists; only fixture() and the listings do that.
std::filesystem::path fixturesRoot()
{
    return fixturesDir().parent_path();
}

std::filesystem::path fixture(const std::string& name)
{
    const std::filesystem::path folder = presentFixturesDir();
    // Any slash counts: "accdb/x.accdb" becomes <root>/accdb/x.accdb, while "testV2000.mdb"
    // becomes <fixturesDir>/testV2000.mdb.
    if (name.find('/') != std::string::npos)
        return folder.parent_path() / name;
    return folder / name;
}

std::vector<uint8_t> fixtureBytes(const std::string& name)
{
    std::ifstream in(fixture(name), std::ios::binary);
    // fixture() has already thrown if the folder is missing, so this catches a single missing or
    // unreadable file.
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    // The extension match is case-sensitive, so a file ending in ".MDB" is not listed. The list is
    // sorted so parameterised tests come out in a stable order.
    for (const auto& entry : std::filesystem::directory_iterator(presentFixturesDir()))
        if (entry.path().extension() == ".mdb")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> accdbFixtureNames()
{
    std::vector<std::string> names;
    // The "accdb/" prefix sends each name back through fixture()'s slash branch.
    for (const auto& entry : std::filesystem::directory_iterator(presentFixturesDir().parent_path() / "accdb"))
        if (entry.path().extension() == ".accdb")
            names.push_back("accdb/" + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path copyFixture(const std::string& name, const std::string& copyName)
{
    const std::filesystem::path source = fixture(name);
    return temporaryCopy(source, copyName.empty() ? source.filename().string() : copyName);
}

std::filesystem::path temporaryCopy(const std::filesystem::path& file, const std::string& copyName)
{
    // The pid keeps concurrent test processes apart and the atomic counter keeps threads apart.
    // For example, the second copy in process 4242 goes to morvik-write-4242-1.
    static std::atomic<int> counter = 0;
    auto folder = std::filesystem::temp_directory_path() /
                  ("morvik-write-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    copyFolders().folders.push_back(folder);
    auto target = folder / copyName;
    std::filesystem::copy_file(file, target);
    // Sets owner read and write so the copy can be edited even when the source fixture is
    // read-only.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return target;
}

}  // namespace morvik::jet::testing
