#include "jet/schema/create_database.h"

#include <algorithm>
#include <map>
#include <random>

#include "jet/compaction/staged_file.h"
#include "jet/rows/default_value.h"
#include "jet/storage/header.h"
#include "jet/indexes/index_page.h"
#include "jet/schema/new_database/header_page.h"
#include "jet/schema/new_database/system_rows.h"
#include "jet/schema/new_database/system_tables.h"
#include "jet/storage/page_allocator.h"
#include "jet/storage/usage_map.h"
#include "jet/writing/page_editor.h"
#include "jet/catalog/table_definition_encoder.h"
#include "jet/writing/table_writer.h"

namespace morvik::jet {

namespace {

// A new database is written in the format the engine writes.
constexpr const FileFormat& kFormat = kJet4Format;
constexpr uint32_t kPageSize = kFormat.pageSize;
constexpr size_t kInlineMapBitmapBytes = kFormat.limits.inlineMapBitmapBytes;  // an inline map covers 512 pages from its start
constexpr size_t kInlineMapRowSize = kInlineBitmapOffset + kInlineMapBitmapBytes;
// The data page of the free-page map names page 1 (itself) as its owner.
constexpr uint32_t kFreePageMapOwner = 1;

std::vector<uint8_t> inlineMapRow(const std::vector<PageNumber>& listed)
{
    std::vector<uint8_t> row(kInlineMapRowSize, 0);
    row[0] = kInlineMap;  // its first page (bytes 1-4) is page 0
    for (PageNumber page : listed)
        row[5 + page / 8] |= uint8_t(1u << (page % 8));
    return row;
}

// Page 1: the free-page map, listing every page past the two written so far
// as free (the allocator takes them as the file grows), and a second map row
// that Jet keeps there empty.
Page freePageMapPage()
{
    std::vector<uint8_t> map = inlineMapRow({});
    std::fill(map.begin() + 5, map.end(), 0xff);
    map[5] &= uint8_t(~0x03u);  // pages 0 and 1
    PageEditor page(kPageSize, kFreePageMapOwner);
    page.addRow(std::move(map), 0);
    page.addRow(std::vector<uint8_t>(kInlineMapRowSize, 0), 0);
    return page.bytes();
}

// Gives each table its page maps, as rows of one page, in the order Jet
// lays them out: per table the owned and free-space maps, those of each
// Memo or OLE Object column (by column number), then one per index, each
// index getting its empty root page.
void addPageMaps(PageTransaction& pages, std::vector<SystemTable>& tables)
{
    const PageNumber mapPage = allocatePage(pages);
    pages.write(mapPage, Page(kPageSize, 0));  // held until written below
    PageEditor maps(kPageSize, 0);
    auto addMap = [&](const std::vector<PageNumber>& listed) {
        return RowId{mapPage, uint16_t(maps.addRow(inlineMapRow(listed), 0))};
    };
    for (SystemTable& table : tables) {
        TableDefinition& definition = table.definition;
        definition.ownedPages = addMap({});
        definition.freeSpacePages = addMap({});
        std::map<uint16_t, LongValueMaps> longValueMaps;  // by column number
        for (const ColumnDefinition& column : definition.columns)
            if (isLongValueType(column.type))
                longValueMaps[column.number].columnNumber = column.number;
        for (auto& [number, columnMaps] : longValueMaps) {
            columnMaps.ownedPages = addMap({});
            columnMaps.freeSpacePages = addMap({});
        }
        for (const ColumnDefinition& column : definition.columns)  // listed in the definition's column order
            if (isLongValueType(column.type))
                definition.longValueMaps.push_back(longValueMaps[column.number]);
        for (RealIndex& real : definition.realIndexes) {
            real.rootPage = createEmptyIndexRoot(pages, definition.page);
            real.ownedPagesPointer = pointerFromRowId(addMap({real.rootPage}));
        }
    }
    pages.write(mapPage, maps.bytes());
}

uint32_t randomHeaderField()
{
    // Jet writes a different number below 0x3000 in every file.
    std::random_device device;
    return std::uniform_int_distribution<uint32_t>(0x1000, 0x2fff)(device);
}

}  // namespace

std::vector<uint8_t> emptyDatabaseImage(double now)
{
    NewHeaderSettings settings;
    settings.creationDate = now;
    settings.unknownField = randomHeaderField();
    std::vector<uint8_t> start = encodeHeaderPage(settings);
    Page freeMap = freePageMapPage();
    start.insert(start.end(), freeMap.begin(), freeMap.end());
    PageChannel channel(std::make_unique<MemoryPageSource>(std::move(start)), kFormat);
    PageTransaction pages(channel);

    // The definitions take pages 2 to 5 (the catalog's at 2, where readers
    // look for it); a table's catalog id is its definition page.
    std::vector<SystemTable> tables = systemTables(settings.sortOrder);
    std::vector<PageNumber> firstDefinitionPages;
    for (SystemTable& table : tables) {
        table.definition.page = allocatePage(pages);
        table.definition.pages = {table.definition.page};
        pages.write(table.definition.page, Page(kPageSize, 0));  // held until written below
        firstDefinitionPages.push_back(table.definition.page);
    }
    addPageMaps(pages, tables);
    for (const SystemTable& table : tables)
        pages.write(table.definition.page,
                    definitionPages(encodeTableDefinition(table.definition), kPageSize, table.definition.pages).front());

    // The rows go in through the table writer, which keeps each table's
    // counters, page maps and indexes.
    const ObjectProperties none;
    TableWriter catalog(pages, tables[0].definition, none, tables[0].name, now);
    for (const auto& row : systemCatalogRows(firstDefinitionPages, now))
        catalog.insert(row);
    TableWriter permissions(pages, tables[1].definition, none, tables[1].name, now);
    for (const auto& row : systemPermissionRows(firstDefinitionPages))
        permissions.insert(row);

    std::vector<uint8_t> image;
    image.reserve(size_t(pages.pageCount()) * kPageSize);
    for (PageNumber number = 0; number < pages.pageCount(); ++number) {
        PagePtr page = pages.view(number);
        image.insert(image.end(), page->begin(), page->end());
    }
    return image;
}

void createDatabase(const std::filesystem::path& path)
{
    std::vector<uint8_t> image = emptyDatabaseImage(currentJetTime());
    StagedFile file(path);
    file.write(0, image);
    file.commit();
}

}  // namespace morvik::jet
