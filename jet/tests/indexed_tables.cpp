#include "indexed_tables.h"

#include <stdexcept>

#include "jet/database.h"
#include "jet/index_page.h"
#include "jet/journal.h"
#include "jet/page_allocator.h"
#include "jet/page_editor.h"
#include "jet/page_source.h"
#include "jet/page_transaction.h"
#include "jet/page_types.h"
#include "jet/table.h"

namespace morvik::jet::testing {

namespace {

void put(Page& page, size_t at, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        page.at(at + i) = uint8_t(value >> (8 * i));
}

void putName(Page& page, size_t& at, const std::string& name)
{
    put(page, at, name.size() * 2, 2);
    at += 2;
    for (char ch : name) {  // ASCII names
        put(page, at, uint8_t(ch), 2);
        at += 2;
    }
}

constexpr uint32_t kMagic = 0x0659;
constexpr uint32_t kIndexMagic = 1923;

}  // namespace

void rebuildIndexedTable(const std::filesystem::path& file, const std::string& tableName,
                         const std::vector<NewColumn>& columns, const std::vector<NewIndex>& indexes)
{
    auto db = Database::openSource(std::make_unique<FilePageSource>(file, OpenMode::ReadWrite));
    Table table = db->table(tableName);
    const TableDefinition& old = table.definition();
    if (old.pages.size() != 1)
        throw std::runtime_error("rebuildIndexedTable needs a table defined on one page");
    PageTransaction pages(db->channel());

    // Each index gets a page map beside the table's own maps, then a root.
    PagePtr holder;
    const size_t mapLength = readRawRow(db->channel(), old.freeSpacePages, holder).size();
    std::vector<RowId> maps;
    std::vector<PageNumber> roots;
    for (size_t i = 0; i < indexes.size(); ++i) {
        PageEditor mapPage(pages.read(old.freeSpacePages.page), old.freeSpacePages.page);
        size_t slot = mapPage.addRow(std::vector<uint8_t>(mapLength, 0), 0);
        pages.write(old.freeSpacePages.page, mapPage.bytes());
        maps.push_back(RowId{old.freeSpacePages.page, uint16_t(slot)});
    }
    for (size_t i = 0; i < indexes.size(); ++i) {
        roots.push_back(createEmptyIndexRoot(pages, old.page));
        if (!setUsageMapBit(pages, maps[i], roots.back(), true))
            throw std::runtime_error("an index map cannot list its root");
    }

    Page page(pages.pageSize(), 0);
    page[0] = kPageTypeTableDef;
    page[1] = 0x01;
    put(page, 12, kMagic, 4);
    put(page, 24, 1, 4);
    page[40] = TableDefinition::kUserTable;
    uint16_t variableCount = 0;
    for (const auto& c : columns)
        variableCount += fixedSizeOf(c.type) == 0 && c.type != ColumnType::Boolean;
    put(page, 41, columns.size(), 2);
    put(page, 43, variableCount, 2);
    put(page, 45, columns.size(), 2);
    put(page, 47, indexes.size(), 4);
    put(page, 51, indexes.size(), 4);
    put(page, 55, pointerFromRowId(old.ownedPages), 4);
    put(page, 59, pointerFromRowId(old.freeSpacePages), 4);
    size_t at = 63 + indexes.size() * 12;
    uint16_t fixedOffset = 0, variableIndex = 0;
    for (size_t i = 0; i < columns.size(); ++i, at += 25) {
        const NewColumn& c = columns[i];
        bool fixed = fixedSizeOf(c.type) != 0 || c.type == ColumnType::Boolean;
        page[at] = uint8_t(c.type);
        put(page, at + 1, kMagic, 4);
        put(page, at + 5, i, 2);
        put(page, at + 7, fixed ? 0 : variableIndex, 2);
        put(page, at + 9, i, 2);
        if (c.type == ColumnType::Numeric) {
            page[at + 11] = c.precision;
            page[at + 12] = c.scale;
        } else {
            put(page, at + 11, 0x409, 2);  // General sort order
        }
        page[at + 15] = uint8_t(0x02 | (fixed ? 0x01 : 0) | (c.autoNumber ? 0x04 : 0));
        page[at + 16] = (c.type == ColumnType::Text || c.type == ColumnType::Memo) ? 0x01 : 0x00;
        uint16_t length = c.type == ColumnType::Text      ? uint16_t(c.length * 2)
                          : c.type == ColumnType::Binary  ? c.length
                          : c.type == ColumnType::Boolean ? 1
                                                          : uint16_t(fixedSizeOf(c.type));
        put(page, at + 21, fixed ? fixedOffset : 0, 2);
        put(page, at + 23, length, 2);
        if (fixed && c.type != ColumnType::Boolean)
            fixedOffset = uint16_t(fixedOffset + fixedSizeOf(c.type));
        if (!fixed)
            ++variableIndex;
    }
    for (const auto& c : columns)
        putName(page, at, c.name);
    auto columnNumber = [&](const std::string& name) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return i;
        throw std::runtime_error("no column " + name);
    };
    for (size_t i = 0; i < indexes.size(); ++i, at += 52) {
        const NewIndex& index = indexes[i];
        put(page, at, kIndexMagic, 4);
        for (size_t slot = 0; slot < 10; ++slot) {
            bool used = slot < index.columns.size();
            put(page, at + 4 + slot * 3, used ? columnNumber(index.columns[slot].column) : 0xffff, 2);
            page[at + 4 + slot * 3 + 2] = used && index.columns[slot].ascending ? 0x01 : 0x00;
        }
        put(page, at + 34, pointerFromRowId(maps[i]), 4);
        put(page, at + 38, roots[i], 4);
        uint8_t flags = (index.unique || index.primaryKey ? 0x01 : 0) | (index.ignoreNulls ? 0x02 : 0) |
                        (index.required || index.primaryKey ? 0x08 : 0) | 0x80;
        page[at + 46] = flags;
    }
    for (size_t i = 0; i < indexes.size(); ++i, at += 28) {
        put(page, at, kIndexMagic, 4);
        put(page, at + 4, i, 4);
        put(page, at + 8, i, 4);
        put(page, at + 13, 0xffffffffu, 4);  // not a foreign key
        page[at + 23] = indexes[i].primaryKey ? 1 : 0;
    }
    for (const auto& index : indexes)
        putName(page, at, index.name);
    put(page, at, 0xffff, 2);  // no long-value column maps
    at += 2;
    if (at > pages.pageSize())
        throw std::runtime_error("the definition does not fit in one page");
    put(page, 8, at, 4);
    put(page, 2, pages.pageSize() - at - 8, 2);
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
