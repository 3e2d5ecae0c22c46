/*
 * Builds and writes a new user table. newTableDefinition turns column and index specs into a
 * TableDefinition, numbering columns in order, giving fixed offsets to fixed-length non-Boolean
 * columns and variable indexes to the rest, and making one real and one logical index per spec.
 * createTable then allocates the definition pages, one page for the usage-map rows and an empty
 * root page per index, and writes the encoded definition. It inserts the MSysObjects row and
 * copies the Tables container's inheritable permissions into MSysACEs. The first definition page
 * serves as the table's catalog Id and as the return value.
 */
#include "jet/schema/create_table.h"

#include <algorithm>
#include <set>
#include <utility>

#include "jet/error.h"
#include "jet/indexes/index_page.h"
#include "jet/storage/page_allocator.h"
#include "jet/writing/page_editor.h"
#include "jet/catalog/property_encoder.h"
#include "jet/catalog/table_definition_encoder.h"
#include "jet/writing/table_writer.h"
#include "jet/rows/text_encoder.h"

namespace morvik::jet {

namespace {

constexpr size_t kInlineMapBitmapBytes = 64;  // an inline map covers 512 pages from its start
// Type value of a table's row in MSysObjects.
constexpr int16_t kTableObjectType = 1;
// Every new column is marked updatable.
constexpr uint8_t kUpdatableFlag = 0x02;
// Full rights on a table (read, change, delete, design, administer), as Jet
// grants them to the owner and to those the Tables container lets inherit.
constexpr int32_t kFullTableRights = 0x000ffeff;
// The container's inheritable entry for "the creator", which a new object
// does not copy (its creator gets the full rights as the owner).
constexpr int32_t kCreatorPlaceholderRights = 0x000f00fe;

[[noreturn]] void refuse(const std::string& why)
{
    throw Error(ErrorKind::Unsupported, why);
}

// Byte 0 stays 0, bytes 1 to 4 hold the start page little-endian, and a bitmap follows where bit
// (page - start) marks a listed page. Start 100 with page 109 sets bit 1 of byte 6. Listed pages
// must lie within 512 pages of start.
std::vector<uint8_t> inlineMapRow(PageNumber start, const std::vector<PageNumber>& listed)
{
    std::vector<uint8_t> row(5 + kInlineMapBitmapBytes, 0);
    for (int i = 0; i < 4; ++i)
        row[1 + i] = uint8_t(start >> (8 * i));
    for (PageNumber page : listed)
        row[5 + (page - start) / 8] |= uint8_t(1u << ((page - start) % 8));
    return row;
}

void checkName(std::string_view name, const char* what)
{
    // Counts UTF-16 units, not bytes, so a name of 64 non-ASCII characters passes although its
    // UTF-8 form is longer; a character outside the Basic Multilingual Plane counts twice.
    std::vector<uint16_t> units = utf8ToUtf16(name, what);
    if (units.empty() || units.size() > 64)
        refuse(std::string(what) + " must have 1 to 64 characters");
    for (uint16_t unit : units)
        if (unit < 0x20 || unit == '.' || unit == '!' || unit == '`' || unit == '[' || unit == ']')
            refuse(std::string(what) + " \"" + std::string(name) + "\" may not hold . ! ` [ ] or control characters");
    if (units.front() == ' ')
        refuse(std::string(what) + " \"" + std::string(name) + "\" may not start with a space");
}

ColumnDefinition columnFor(const ColumnSpec& spec, uint16_t number, SortOrder sortOrder)
{
    checkName(spec.name, "a column name");
    ColumnDefinition column;
    column.name = spec.name;
    column.type = spec.type;
    column.typeCode = uint8_t(spec.type);
    // Number and index are both the column's position in the spec list.
    column.number = column.index = number;
    column.flags = kUpdatableFlag;
    const std::string where = " (column " + spec.name + ")";
    switch (spec.type) {
    case ColumnType::Text: {
        // Stored in bytes at two per character: 50 characters give length 100, and 0 means 255
        // characters, or 510 bytes.
        uint16_t characters = spec.length ? spec.length : 255;
        if (characters > 255)
            refuse("a Text column holds at most 255 characters" + where);
        column.length = uint16_t(characters * 2);
        column.extFlags = ColumnDefinition::kCompressedUnicodeFlag;
        break;
    }
    case ColumnType::Memo:
        column.extFlags = ColumnDefinition::kCompressedUnicodeFlag;
        break;
    case ColumnType::Binary:
        column.length = spec.length ? spec.length : 510;
        if (column.length > 510)
            refuse("a Binary column holds at most 510 bytes" + where);
        break;
    case ColumnType::Ole: break;
    case ColumnType::Numeric:
        if (spec.precision < 1 || spec.precision > 28 || spec.scale > spec.precision)
            refuse("a Decimal column takes a precision of 1 to 28 and a scale up to it" + where);
        column.precision = spec.precision;
        column.scale = spec.scale;
        // Decimal values take a fixed 17 bytes whatever the precision.
        column.length = 17;
        break;
    case ColumnType::Boolean: column.length = 1; break;
    default: column.length = uint16_t(fixedSizeOf(spec.type)); break;
    }
    // Every type but Numeric keeps the database's text sort order.
    if (spec.type != ColumnType::Numeric) {
        column.sortOrder = sortOrder.locale;
        column.sortOrderVersion = sortOrder.version;
    }
    // Boolean is flagged fixed-length explicitly next to the types with a fixed size;
    // newTableDefinition then gives it no fixed offset.
    if (fixedSizeOf(spec.type) != 0 || spec.type == ColumnType::Boolean)
        column.flags |= ColumnDefinition::kFixedLengthFlag;
    if (spec.autoNumber) {
        if (spec.type == ColumnType::Long)
            column.flags |= ColumnDefinition::kAutoNumberFlag;
        else if (spec.type == ColumnType::Guid)
            column.flags |= ColumnDefinition::kAutoGuidFlag;
        else
            refuse("only Long and GUID columns can be AutoNumber" + where);
    }
    return column;
}

// Case-insensitive search over all catalog objects; a missing system row makes the database
// Corrupt.
const CatalogObject& catalogObject(Database& database, std::string_view name)
{
    for (const auto& object : database.catalog().objects())
        if (equalsIgnoreCase(object.name, name))
            return object;
    throw Error(ErrorKind::Corrupt, "the database has no " + std::string(name) + " row in its catalog");
}

}  // namespace

void checkObjectName(std::string_view name, const char* what)
{
    checkName(name, what);
}

TableDefinition newTableDefinition(const std::vector<ColumnSpec>& columns, const std::vector<IndexSpec>& indexes,
                                   SortOrder sortOrder)
{
    if (columns.empty())
        refuse("a table needs at least one column");
    if (columns.size() > 255)
        refuse("a table has at most 255 columns");
    if (indexes.size() > 32)
        refuse("a table has at most 32 indexes");
    TableDefinition table;
    table.tableType = TableDefinition::kUserTable;
    // Offsets add up fixed lengths in column order: a 4-byte column then an 8-byte one get offsets
    // 0 and 4, while each variable-length column takes the next variable index from 0.
    uint16_t fixedOffset = 0, variableIndex = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        ColumnDefinition column = columnFor(columns[i], uint16_t(i), sortOrder);
        if (table.findColumn(column.name))
            refuse("two columns are named " + column.name);
        if (column.isFixedLength()) {
            if (column.type != ColumnType::Boolean) {
                column.fixedOffset = fixedOffset;
                fixedOffset = uint16_t(fixedOffset + column.length);
            }
        } else {
            column.variableIndex = variableIndex++;
        }
        table.columns.push_back(std::move(column));
    }
    table.maxColumnCount = uint16_t(columns.size());
    table.variableColumnCount = variableIndex;

    bool primary = false;
    std::set<std::string> indexNames;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const IndexSpec& spec = indexes[i];
        checkName(spec.name, "an index name");
        // Lowercased byte by byte, so index names differing only in ASCII case count as
        // duplicates.
        std::string folded = spec.name;
        std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) { return char(std::tolower(c)); });
        if (!indexNames.insert(folded).second)
            refuse("two indexes are named " + spec.name);
        // std::exchange sets primary and returns its old value, so only a second primary key is
        // refused.
        if (spec.primaryKey && std::exchange(primary, true))
            refuse("a table has one primary key");
        if (spec.columns.empty() || spec.columns.size() > 10)
            refuse("index " + spec.name + " needs 1 to 10 columns");
        RealIndex real;
        for (const auto& name : spec.columns) {
            const ColumnDefinition* column = table.findColumn(name);
            if (!column)
                refuse("index " + spec.name + " names column " + name + ", which the table does not have");
            if (isLongValueType(column->type))
                refuse("index " + spec.name + " cannot use the Memo or OLE Object column " + name);
            real.columns.push_back({column->number, column->name, true});
        }
        // A primary key is always unique and required, whatever its spec's own flags say.
        bool unique = spec.unique || spec.primaryKey;
        bool required = spec.required || spec.primaryKey;
        real.flags = uint8_t(RealIndex::kAccessFlag | (unique ? RealIndex::kUniqueFlag : 0) |
                             (spec.ignoreNulls ? RealIndex::kIgnoreNullsFlag : 0) |
                             (required ? RealIndex::kRequiredFlag : 0));
        table.realIndexes.push_back(real);

        IndexDefinition logical;
        logical.name = spec.name;
        // Logical and real numbers both equal the spec position, one real index per logical index.
        logical.number = uint32_t(i);
        logical.realIndex = uint32_t(i);
        logical.kind = spec.primaryKey ? IndexKind::PrimaryKey : IndexKind::Normal;
        logical.columns = real.columns;
        logical.unique = unique;
        logical.ignoreNulls = spec.ignoreNulls;
        logical.required = required;
        table.indexes.push_back(std::move(logical));
    }
    return table;
}

PageNumber createTable(PageTransaction& pages, Database& database, std::string_view name,
                       const std::vector<ColumnSpec>& columns, const std::vector<IndexSpec>& indexes,
                       const ObjectProperties& properties, double now)
{
    checkName(name, "a table name");
    // Names must be unique, case-insensitively, only among objects whose parent is the Tables
    // container.
    for (const auto& object : database.catalog().objects())
        if (object.parentId == catalogObject(database, "Tables").id && equalsIgnoreCase(object.name, name))
            refuse("a table named " + object.name + " already exists");
    TableDefinition table = newTableDefinition(columns, indexes, database.header().textSortOrder());
    table.format = &database.channel().format();
    std::vector<uint8_t> blob = encodeProperties(properties);

    // Pages: the definition, then the page of its maps, then the index roots.
    const size_t definitionPageCount_ = definitionPageCount(encodeTableDefinition(table).size(), pages.pageSize());
    std::vector<PageNumber> definitionNumbers;
    for (size_t i = 0; i < definitionPageCount_; ++i) {
        definitionNumbers.push_back(allocatePage(pages));
        pages.write(definitionNumbers.back(), Page(pages.pageSize(), 0));  // held until written below
    }
    // The first definition page becomes the catalog Id and the start of the owned and free-space
    // maps, and it is passed to each index root.
    const PageNumber first = definitionNumbers.front();
    const PageNumber mapPage = allocatePage(pages);
    pages.write(mapPage, Page(pages.pageSize(), 0));
    PageEditor maps(pages.pageSize(), 0);
    // Owned and free-space maps both start at the first definition page with no bits set.
    table.ownedPages = RowId{mapPage, uint16_t(maps.addRow(inlineMapRow(first, {}), 0))};
    table.freeSpacePages = RowId{mapPage, uint16_t(maps.addRow(inlineMapRow(first, {}), 0))};
    for (RealIndex& real : table.realIndexes) {
        real.rootPage = createEmptyIndexRoot(pages, first);
        // Each index gets its own map row with only its root page set, and its ownedPagesPointer
        // refers to that row.
        RowId mapRow{mapPage, uint16_t(maps.addRow(inlineMapRow(real.rootPage, {real.rootPage}), 0))};
        real.ownedPagesPointer = pointerFromRowId(mapRow);
    }
    // Written once all rows are added, replacing the zeroed page written at allocation.
    pages.write(mapPage, maps.bytes());
    std::vector<Page> definition = definitionPages(encodeTableDefinition(table), pages.pageSize(), definitionNumbers);
    for (size_t i = 0; i < definition.size(); ++i)
        pages.write(definitionNumbers[i], std::move(definition[i]));

    // The catalog row: its owner is the database's owner, as for every object
    // a user makes.
    const CatalogObject& objects = catalogObject(database, "MSysObjects");
    Table objectsTable = database.table(objects);
    // Read from the MSysDb catalog row, so a Null there leaves the new table without an owner
    // entry in MSysACEs.
    Value owner = objectsTable.row(catalogObject(database, "MSysDb").row).value("Owner");
    TableWriter catalogWriter(pages, objectsTable.definition(), database.properties(objects), objects.name, now);
    std::vector<ColumnValue> row = {
        {"Id", int32_t(first)},
        {"ParentId", catalogObject(database, "Tables").id},
        {"Name", std::string(name)},
        {"Type", kTableObjectType},
        {"Flags", int32_t(0)},
        {"DateCreate", DateTime{now}},
        {"DateUpdate", DateTime{now}},
        {"Owner", owner},
    };
    // LvProp is set only when the properties encode to a non-empty blob.
    if (!blob.empty())
        row.push_back({"LvProp", Bytes(blob)});
    catalogWriter.insert(row);

    // Permissions: the owner's, and those the Tables container passes on.
    const CatalogObject& aces = catalogObject(database, "MSysACEs");
    Table acesTable = database.table(aces);
    std::vector<std::pair<Value, int32_t>> grants;
    const int32_t tablesId = catalogObject(database, "Tables").id;
    // Copies only inheritable entries on the Tables container with integer rights, skipping the
    // creator placeholder; each copy is made non-inheritable on the new table.
    for (RowId id : acesTable.rowIds()) {
        Row ace = acesTable.row(id);
        Value objectId = ace.value("ObjectId");
        Value inheritable = ace.value("FInheritable");
        Value rights = ace.value("ACM");
        if (objectId != Value(tablesId) || inheritable != Value(true) || !rights.is<int32_t>() ||
            rights.as<int32_t>() == kCreatorPlaceholderRights)
            continue;
        grants.emplace_back(ace.value("SID"), rights.as<int32_t>());
    }
    // The owner gets full rights, listed first, unless an inherited entry already names the
    // owner's SID, in which case that entry's rights stand.
    if (!owner.isNull() && std::none_of(grants.begin(), grants.end(), [&](const auto& g) { return g.first == owner; }))
        grants.insert(grants.begin(), {owner, kFullTableRights});
    TableWriter acesWriter(pages, acesTable.definition(), database.properties(aces), aces.name, now);
    for (const auto& [sid, rights] : grants)
        acesWriter.insert({{"ObjectId", int32_t(first)}, {"SID", sid}, {"ACM", rights}, {"FInheritable", false}});
    return first;
}

}  // namespace morvik::jet
