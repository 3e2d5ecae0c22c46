#include "built_tables.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "fixtures.h"
#include "jet/create_table.h"
#include "jet/database_editor.h"
#include "jet/default_value.h"
#include "jet/schema_changes.h"

namespace morvik::jet::testing {

namespace {

// The folders of the copies go when the tests end (set MORVIK_KEEP_TEST_FILES
// to look at them afterwards); a forked child that ends with _exit leaves them.
struct CopyFolders {
    std::vector<std::filesystem::path> folders;
    ~CopyFolders()
    {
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

}  // namespace

std::filesystem::path copyFixture(const std::string& name, const std::string& copyName)
{
    static std::atomic<int> counter = 0;
    auto folder = std::filesystem::temp_directory_path() /
                  ("morvik-write-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    copyFolders().folders.push_back(folder);
    auto target = folder / (copyName.empty() ? name : copyName);
    std::filesystem::copy_file(fixture(name), target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return target;
}

// Dropped and made again by the engine itself, so the table is as the
// engine creates tables: definition, page maps, catalog row, permissions.
void rebuildTable(const std::filesystem::path& file, const std::string& tableName, const std::vector<NewColumn>& columns)
{
    auto editor = DatabaseEditor::open(file);
    editor->applyChange(
        [&](PageTransaction& pages) { dropTable(pages, editor->database(), tableName, currentJetTime()); });
    std::vector<ColumnSpec> specs;
    for (const NewColumn& c : columns) {
        ColumnSpec spec{c.name, c.type, c.length, c.autoNumber};
        if (c.type == ColumnType::Numeric) {
            spec.precision = c.precision;
            spec.scale = c.scale;
        }
        specs.push_back(spec);
    }
    editor->createTable(tableName, specs);
}

}  // namespace morvik::jet::testing
