#include "jet/schema/create_database.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "jet/compaction/staged_file.h"
#include "jet/rows/default_value.h"
#include "jet/storage/header.h"
#include "jet/indexes/index_page.h"
#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/schema/new_database/header_page.h"
#include "jet/schema/new_database/system_rows.h"
#include "jet/schema/new_database/ace_system_tables.h"
#include "jet/schema/new_database/database_properties.h"
#include "jet/schema/new_database/system_tables.h"
#include "jet/storage/page_allocator.h"
#include "jet/storage/usage_map.h"
#include "jet/writing/page_editor.h"
#include "jet/catalog/table_definition_encoder.h"
#include "jet/writing/table_writer.h"

namespace morvik::jet {

namespace {

// Jet 4 and ACE share pages and page maps.
constexpr uint32_t kPageSize = kJet4Format.pageSize;
constexpr size_t kInlineMapBitmapBytes = kJet4Format.limits.inlineMapBitmapBytes;  // an inline map covers 512 pages from its start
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

// Gives each table its page maps, as rows of map pages, in the order Jet
// lays them out: per table the owned and free-space maps, those of each
// Memo or OLE Object column (by column number), then one per index, each
// index getting its empty root page. The rows fill one page before the next
// is taken (a Jet 4 file's fit on one).
void addPageMaps(PageTransaction& pages, std::vector<SystemTable>& tables)
{
    PageNumber mapPage = 0;
    std::optional<PageEditor> maps;
    auto startMapPage = [&] {
        if (maps)
            pages.write(mapPage, maps->bytes());
        mapPage = allocatePage(pages);
        pages.write(mapPage, Page(kPageSize, 0));  // held until written
        maps.emplace(kPageSize, 0);
    };
    startMapPage();
    auto addMap = [&](const std::vector<PageNumber>& listed) {
        std::vector<uint8_t> row = inlineMapRow(listed);
        if (!maps->fits(row.size()))
            startMapPage();
        return RowId{mapPage, uint16_t(maps->addRow(std::move(row), 0))};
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
    pages.write(mapPage, maps->bytes());
}

uint32_t randomHeaderField()
{
    // Jet writes a different number below 0x3000 in every file.
    std::random_device device;
    return std::uniform_int_distribution<uint32_t>(0x1000, 0x2fff)(device);
}

// Access names the flat tables of complex columns, and some indexes, after a
// GUID of its own making, different in every file.
std::string randomGuidDigits()
{
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string digits;
    for (int i = 0; i < 32; ++i)
        digits += "0123456789ABCDEF"[digit(device)];
    return digits;
}

// The versions whose empty databases the engine knows how to make. Access
// 2019 adds tables of its own (MSysWSDP...) that are not made here.
constexpr const FileFormat* kMadeFormats[] = {&kJet4Format, &kAce2007Format, &kAce2010Format, &kAce2016Format};

void refuseUnmadeFormat(const FileFormat& format)
{
    std::string made;
    for (const FileFormat* known : kMadeFormats) {
        if (known->engineName == format.engineName && known->versionByte == format.versionByte)
            return;
        made += (made.empty() ? "" : ", ") + std::string(known->name);
    }
    throw Error(ErrorKind::Unsupported,
                "new databases are made as " + made + ", not as " + std::string(format.name));
}

void insertRows(PageTransaction& pages, const SystemTable& table, const NewRows& rows, double now)
{
    const ObjectProperties none;
    TableWriter writer(pages, table.definition, none, table.name, now);
    for (const auto& row : rows)
        writer.insert(row);
}

}  // namespace

SortOrder newDatabaseSortOrder(const FileFormat& format)
{
    const SortOrder wanted = format.defaultSortOrder;
    return canEncodeTextSortOrder(wanted.locale, wanted.version) ? wanted : kGeneralLegacySortOrder;
}

std::vector<uint8_t> emptyDatabaseImage(double now, const FileFormat& format)
{
    refuseUnmadeFormat(format);
    NewHeaderSettings settings;
    settings.format = &format;
    settings.sortOrder = newDatabaseSortOrder(format);
    settings.creationDate = now;
    settings.unknownField = randomHeaderField();
    std::vector<uint8_t> start = encodeHeaderPage(settings);
    Page freeMap = freePageMapPage();
    start.insert(start.end(), freeMap.begin(), freeMap.end());
    PageChannel channel(std::make_unique<MemoryPageSource>(std::move(start)), format);
    PageTransaction pages(channel);

    // The definitions take the pages from 2 on (the catalog's at 2, where
    // readers look for it); a table's catalog id is its definition page.
    const NewNames names{randomGuidDigits(), randomGuidDigits()};
    std::vector<SystemTable> tables = systemTables(format, settings.sortOrder, names);
    for (SystemTable& table : tables) {
        table.definition.page = allocatePage(pages);
        table.definition.pages = {table.definition.page};
        pages.write(table.definition.page, Page(kPageSize, 0));  // held until written below
    }
    addPageMaps(pages, tables);
    for (const SystemTable& table : tables)
        pages.write(table.definition.page,
                    definitionPages(encodeTableDefinition(table.definition), kPageSize, table.definition.pages).front());

    // The rows go in through the table writer, which keeps each table's
    // counters, page maps and indexes.
    insertRows(pages, tables[0], systemCatalogRows(tables, newDatabaseProperties(format), now), now);
    insertRows(pages, tables[1], systemPermissionRows(tables), now);
    const NewRows complexColumns = systemComplexColumnRows(tables, names);
    if (!complexColumns.empty())
        insertRows(pages, systemTableNamed(tables, kComplexColumnsTable), complexColumns, now);

    std::vector<uint8_t> image;
    image.reserve(size_t(pages.pageCount()) * kPageSize);
    for (PageNumber number = 0; number < pages.pageCount(); ++number) {
        PagePtr page = pages.view(number);
        image.insert(image.end(), page->begin(), page->end());
    }
    return image;
}

void createDatabase(const std::filesystem::path& path, const FileFormat& format)
{
    std::vector<uint8_t> image = emptyDatabaseImage(currentJetTime(), format);
    StagedFile file(path);
    file.write(0, image);
    file.commit();
}

}  // namespace morvik::jet
