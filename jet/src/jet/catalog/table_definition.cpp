/*
 * Reads a table definition from its page chain into a TableDefinition. gatherDefinition joins the
 * chained pages into one buffer. readTableDefinition then walks it in stored order: fixed header,
 * real-index counts, column entries, column names, real index blocks, logical entries, logical
 * names, then the long-value page maps. Counts are bounded and cross-references checked so a
 * damaged definition fails with a Corrupt error instead of reading nonsense. It also holds the
 * ASCII case-insensitive comparison used for column and index names.
 */
#include "jet/catalog/table_definition.h"

#include <algorithm>
#include <set>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/storage/page_types.h"
#include "jet/catalog/table_definition_layout.h"
#include "jet/rows/text_codec.h"

namespace morvik::jet {

namespace {

using namespace definition_layout;

// A table has at most 32 indexes (FormatLimits); counts past this bound only
// come from damaged definitions.
constexpr uint32_t kMaxIndexes = 256;

// Joins the definition pages: the first page whole, then each continuation
// page without its 8-byte header.
std::vector<uint8_t> gatherDefinition(PageChannel& channel, PageNumber firstPage, std::vector<PageNumber>& pages)
{
    std::vector<uint8_t> bytes;
    std::set<PageNumber> seen;
    PageNumber current = firstPage;
    // A next-page pointer of 0 ends the chain; the seen set turns a chain that revisits a page
    // into an error rather than an endless loop.
    while (current != 0) {
        if (!seen.insert(current).second)
            throw Error(ErrorKind::Corrupt,
                        "the definition of the table at page " + std::to_string(firstPage) + " loops");
        PagePtr page = channel.readPage(current);
        if ((*page)[0] != kPageTypeTableDef)
            throw Error(ErrorKind::Corrupt, "page " + std::to_string(current) + " should hold a table definition");
        pages.push_back(current);
        // Only the first page keeps its header, which holds the definition's own fixed fields.
        if (bytes.empty())
            bytes.insert(bytes.end(), page->begin(), page->end());
        else
            bytes.insert(bytes.end(), page->begin() + kContinuationHeader, page->end());
        current = ByteReader(*page, "table definition").u32(kNextPageOffset);
    }
    return bytes;
}

std::string readName(const ByteReader& bytes, size_t& position)
{
    // The length is in bytes of UTF-16LE, not characters.
    uint16_t length = bytes.u16(position);
    position += 2;
    std::string name = utf16leToUtf8(bytes.sub(position, length));
    position += length;
    return name;
}

ColumnDefinition readColumn(const ByteReader& bytes, size_t at)
{
    ColumnDefinition column;
    column.typeCode = bytes.u8(at);
    // Unknown type codes are read as Binary while typeCode keeps the stored byte, which the
    // encoder writes back unchanged.
    column.type = isKnownColumnType(column.typeCode) ? ColumnType(column.typeCode) : ColumnType::Binary;
    // Offsets 1 to 4 of the 25-byte entry hold a constant and are skipped.
    column.number = bytes.u16(at + 5);
    column.variableIndex = bytes.u16(at + 7);
    column.index = bytes.u16(at + 9);
    if (column.type == ColumnType::Numeric) {
        column.precision = bytes.u8(at + 11);
        column.scale = bytes.u8(at + 12);
    } else {  // Access writes the sort order for every column but Decimal; it matters for text
        column.sortOrder = bytes.u16(at + 11);
        column.sortOrderVersion = bytes.u8(at + 14);
    }
    column.flags = bytes.u8(at + 15);
    column.extFlags = bytes.u8(at + 16);
    column.fixedOffset = bytes.u16(at + 21);
    column.length = bytes.u16(at + 23);
    return column;
}

}  // namespace

uint32_t ColumnDefinition::maxLength() const
{
    // Text stores two bytes per character, so a length of 510 gives 255.
    if (type == ColumnType::Text)
        return length / 2u;
    if (type == ColumnType::Binary)
        return length;
    return 0;
}

const ColumnDefinition* TableDefinition::findColumn(std::string_view name) const
{
    for (const auto& column : columns)
        if (equalsIgnoreCase(column.name, name))
            return &column;
    return nullptr;
}

bool TableDefinition::hasVariableColumns() const
{
    return variableColumnCount > 0;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters fold; other bytes must match exactly, so non-ASCII names differ by
        // case.
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

TableDefinition readTableDefinition(PageChannel& channel, PageNumber firstPage)
{
    TableDefinition table;
    table.format = &channel.format();
    table.page = firstPage;
    std::vector<uint8_t> buffer = gatherDefinition(channel, firstPage, table.pages);
    ByteReader bytes(buffer, "table definition");

    table.rowCount = bytes.u32(kRowCountOffset);
    table.nextAutoNumber = bytes.u32(kAutoNumberOffset);
    table.tableType = bytes.u8(kTableTypeOffset);
    table.maxColumnCount = bytes.u16(kMaxColumnsOffset);
    table.variableColumnCount = bytes.u16(kVariableColumnsOffset);
    uint16_t columnCount = bytes.u16(kColumnCountOffset);
    uint32_t logicalIndexCount = bytes.u32(kLogicalIndexCountOffset);
    uint32_t realIndexCount = bytes.u32(kRealIndexCountOffset);
    table.ownedPages = rowIdFromPointer(bytes.u32(kOwnedPagesOffset));
    table.freeSpacePages = rowIdFromPointer(bytes.u32(kFreeSpacePagesOffset));
    std::string where = " in the table definition at page " + std::to_string(firstPage);
    // Checked before any loop so a wild count cannot drive reads or allocations far past the
    // buffer.
    if (columnCount > channel.format().limits.maxColumns || realIndexCount > kMaxIndexes || logicalIndexCount > kMaxIndexes)
        throw Error(ErrorKind::Corrupt, "impossible column or index count" + where);

    std::vector<uint32_t> realIndexRows;
    for (uint32_t i = 0; i < realIndexCount; ++i)
        realIndexRows.push_back(bytes.u32(kRealIndexBlockOffset + i * kRealIndexEntrySize + 4));
    size_t position = kRealIndexBlockOffset + realIndexCount * kRealIndexEntrySize;
    for (uint16_t i = 0; i < columnCount; ++i, position += kColumnEntrySize)
        table.columns.push_back(readColumn(bytes, position));
    // Names follow all entries in the same stored order, so they are read before the sort and pair
    // with the right column.
    for (auto& column : table.columns)
        column.name = readName(bytes, position);
    // Stored order may differ from ordinal order; stable_sort by index gives the ordinal order the
    // struct promises.
    std::stable_sort(table.columns.begin(), table.columns.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });

    // Index slots name columns by number, which counts deleted columns, so the lookup goes by
    // number and not by position.
    auto columnName = [&](uint16_t number) {
        for (const auto& column : table.columns)
            if (column.number == number)
                return column.name;
        throw Error(ErrorKind::Corrupt, "an index names column " + std::to_string(number) +
                                            ", which does not exist" + where);
    };

    for (uint32_t i = 0; i < realIndexCount; ++i, position += kRealIndexColumnsEntrySize) {
        RealIndex index;
        // Skips the block's leading 4-byte constant.
        size_t at = position + 4;
        for (size_t slot = 0; slot < kIndexColumnSlots; ++slot, at += 3) {
            uint16_t number = bytes.u16(at);
            if (number == kNoColumn)
                continue;
            index.columns.push_back({number, columnName(number), (bytes.u8(at + 2) & 0x01) != 0});
        }
        // After the 10 slots `at` points at the page-map pointer; the root follows, then 4 bytes
        // the reader skips before the flags.
        index.ownedPagesPointer = bytes.u32(at);
        index.rootPage = bytes.u32(at + 4);
        index.flags = bytes.u8(at + 12);
        index.rowCount = realIndexRows[i];
        table.realIndexes.push_back(std::move(index));
    }

    for (uint32_t i = 0; i < logicalIndexCount; ++i, position += kLogicalIndexEntrySize) {
        IndexDefinition index;
        index.number = bytes.u32(position + 4);
        index.realIndex = bytes.u32(position + 8);
        uint8_t otherTableType = bytes.u8(position + 12);
        int32_t otherIndex = bytes.i32(position + 13);
        PageNumber otherTable = bytes.u32(position + 17);
        uint8_t cascadeUpdates = bytes.u8(position + 21);
        uint8_t cascadeDeletes = bytes.u8(position + 22);
        uint8_t kind = bytes.u8(position + 23);
        // Kind bytes other than 1 and 2 are read as a normal index.
        index.kind = kind == 1 ? IndexKind::PrimaryKey : kind == 2 ? IndexKind::ForeignKey : IndexKind::Normal;
        if (index.realIndex >= table.realIndexes.size())
            throw Error(ErrorKind::Corrupt, "a logical index refers to a missing physical index" + where);
        const RealIndex& real = table.realIndexes[index.realIndex];
        // Columns and the unique, ignore-nulls and required bits come from the shared real index,
        // since a logical entry does not store them.
        index.columns = real.columns;
        index.unique = real.flags & RealIndex::kUniqueFlag;
        index.ignoreNulls = real.flags & RealIndex::kIgnoreNullsFlag;
        index.required = real.flags & RealIndex::kRequiredFlag;
        // -1 as the other index means no relationship; any other value gives a foreign-key
        // reference.
        if (otherIndex != -1) {
            ForeignKeyReference reference;
            reference.primaryTable = otherTableType == kReferencedSide;
            reference.otherIndexNumber = otherIndex;
            reference.otherTablePage = otherTable;
            reference.cascadeUpdates = cascadeUpdates == kCascade;
            reference.cascadeDeletes = cascadeDeletes == kCascade;
            reference.cascadeNull = cascadeDeletes == kCascadeToNull;
            index.foreignKey = reference;
        }
        table.indexes.push_back(std::move(index));
    }
    for (auto& index : table.indexes)
        index.name = readName(bytes, position);
    // Maps are read only up to the stated length, in case the buffer, padded to whole pages, runs
    // longer.
    const size_t end = std::min<size_t>(bytes.size(), bytes.u32(kDefinitionLengthOffset));
    // The loop stops at the 0xffff mark or when a whole entry no longer fits, so a definition
    // without maps or without the mark still reads.
    while (position + kLongValueMapsEntrySize <= end && bytes.u16(position) != kEndOfLongValueMaps) {
        LongValueMaps maps;
        maps.columnNumber = bytes.u16(position);
        maps.ownedPages = rowIdFromPointer(bytes.u32(position + 2));
        maps.freeSpacePages = rowIdFromPointer(bytes.u32(position + 6));
        table.longValueMaps.push_back(maps);
        position += kLongValueMapsEntrySize;
    }
    return table;
}

}  // namespace morvik::jet
