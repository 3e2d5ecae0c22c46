#include "built_tables.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "fixtures.h"
#include "jet/database.h"
#include "jet/journal.h"
#include "jet/page_allocator.h"
#include "jet/page_editor.h"
#include "jet/page_source.h"
#include "jet/page_transaction.h"
#include "jet/page_types.h"

namespace morvik::jet::testing {

namespace {

void put(Page& page, size_t at, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        page.at(at + i) = uint8_t(value >> (8 * i));
}

constexpr uint32_t kTableNumberMagic = 0x0659;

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

void rebuildTable(const std::filesystem::path& file, const std::string& tableName, const std::vector<NewColumn>& columns)
{
    auto db = Database::openSource(std::make_unique<FilePageSource>(file, OpenMode::ReadWrite));
    Table table = db->table(tableName);
    const TableDefinition& old = table.definition();
    PageTransaction pages(db->channel());

    Page page(pages.pageSize(), 0);
    page[0] = kPageTypeTableDef;
    page[1] = 0x01;
    put(page, 12, kTableNumberMagic, 4);
    put(page, 24, 1, 4);  // the autonumber step
    page[40] = TableDefinition::kUserTable;
    uint16_t variableCount = 0;
    for (const auto& c : columns)
        variableCount += fixedSizeOf(c.type) == 0 && c.type != ColumnType::Boolean;
    put(page, 41, columns.size(), 2);
    put(page, 43, variableCount, 2);
    put(page, 45, columns.size(), 2);
    put(page, 55, pointerFromRowId(old.ownedPages), 4);
    put(page, 59, pointerFromRowId(old.freeSpacePages), 4);
    size_t at = 63;
    uint16_t fixedOffset = 0, variableIndex = 0;
    for (size_t i = 0; i < columns.size(); ++i, at += 25) {
        const NewColumn& c = columns[i];
        bool fixed = fixedSizeOf(c.type) != 0 || c.type == ColumnType::Boolean;
        page[at] = uint8_t(c.type);
        put(page, at + 1, kTableNumberMagic, 4);
        put(page, at + 5, i, 2);
        put(page, at + 7, fixed ? 0 : variableIndex, 2);
        put(page, at + 9, i, 2);
        if (c.type == ColumnType::Numeric) {
            page[at + 11] = c.precision;
            page[at + 12] = c.scale;
        } else {
            put(page, at + 11, 0x409, 2);  // General sort order
        }
        uint8_t flags = 0x02 | (fixed ? 0x01 : 0);
        if (c.autoNumber)
            flags |= c.type == ColumnType::Guid ? 0x40 : 0x04;
        page[at + 15] = flags;
        page[at + 16] = (c.type == ColumnType::Text || c.type == ColumnType::Memo) ? 0x01 : 0x00;
        uint16_t length = c.type == ColumnType::Text     ? uint16_t(c.length * 2)
                          : c.type == ColumnType::Binary ? c.length
                          : c.type == ColumnType::Boolean ? 1
                                                          : uint16_t(fixedSizeOf(c.type));
        put(page, at + 21, fixed ? fixedOffset : 0, 2);
        put(page, at + 23, length, 2);
        if (fixed && c.type != ColumnType::Boolean)
            fixedOffset = uint16_t(fixedOffset + fixedSizeOf(c.type));
        if (!fixed)
            ++variableIndex;
    }
    for (const auto& c : columns) {
        put(page, at, c.name.size() * 2, 2);
        at += 2;
        for (char ch : c.name) {  // ASCII names
            put(page, at, uint8_t(ch), 2);
            at += 2;
        }
    }
    put(page, at, 0xffff, 2);  // no long-value column maps
    at += 2;
    put(page, 8, at, 4);
    put(page, 2, pages.pageSize() - at - 8, 2);
    if (old.pages.size() != 1)
        throw std::runtime_error("rebuildTable needs a table defined on one page");
    pages.write(old.page, page);

    for (PageNumber owned : usageMapPages(pages, old.ownedPages)) {
        if (pages.read(owned)[0] != kPageTypeData)
            continue;
        pages.write(owned, PageEditor(pages.pageSize(), old.page).bytes());
        setUsageMapBit(pages, old.freeSpacePages, owned, true);
    }
    commitPages(file, db->channel(), pages, {});
}

}  // namespace morvik::jet::testing
