/*
 * Encodes a TableDefinition into the byte layout readTableDefinition reads and cuts that buffer
 * into chained definition pages. Writer appends little-endian fields and length-prefixed UTF-16
 * names. encodeTableDefinition writes the parts in stored order and patches the total length into
 * the header last. definitionPageCount and definitionPages share the rule that the first page
 * holds pageSize bytes and each continuation page pageSize minus its 8-byte header. The page
 * header's free-space and next-page fields are filled in only when the pages are cut.
 */
#include "jet/catalog/table_definition_encoder.h"

#include <algorithm>
#include <string>

#include "jet/error.h"
#include "jet/storage/file_format.h"
#include "jet/storage/page_types.h"
#include "jet/catalog/table_definition_layout.h"
#include "jet/rows/text_encoder.h"

namespace morvik::jet {

namespace {

// The layout readTableDefinition reads (table_definition_layout.h).
using namespace definition_layout;
// Name lengths are limited by the Jet 4 maximum whatever the format of the file the table is in.
constexpr size_t kMaxNameLength = kJet4Format.limits.maxNameLength;  // definitions are written as Jet 4

class Writer {
public:
    void u8(uint32_t value) { bytes.push_back(uint8_t(value)); }
    void u16(uint32_t value)
    {
        u8(value);
        u8(value >> 8);
    }
    void u32(uint32_t value)
    {
        u16(value);
        u16(value >> 16);
    }
    void zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }
    void name(const std::string& text, const char* what)
    {
        std::vector<uint16_t> units = utf8ToUtf16(text, what);
        // Empty names are refused as well as long ones; the limit counts UTF-16 units, so a
        // character outside the BMP counts twice.
        if (units.empty() || units.size() > kMaxNameLength)
            throw Error(ErrorKind::Unsupported, std::string(what) + " \"" + text + "\" must have 1 to " +
                                                    std::to_string(kMaxNameLength) + " characters");
        // The prefix is the byte count, two per unit, as readName expects.
        u16(uint32_t(units.size() * 2));
        for (uint16_t unit : units)
            u16(unit);
    }

    std::vector<uint8_t> bytes;
};

void writeIndexColumns(Writer& out, const std::vector<IndexColumn>& columns)
{
    if (columns.size() > kIndexColumnSlots)
        throw Error(ErrorKind::Unsupported, "an index has more than 10 columns");
    // Unused slots get column number 0xffff, which the reader skips.
    for (size_t slot = 0; slot < kIndexColumnSlots; ++slot) {
        if (slot < columns.size()) {
            out.u16(columns[slot].columnNumber);
            out.u8(columns[slot].ascending ? 0x01 : 0x00);  // as Access writes a descending column
        } else {
            out.u16(0xffff);
            out.u8(0x00);
        }
    }
}

}  // namespace

std::vector<uint8_t> encodeTableDefinition(const TableDefinition& table)
{
    if (table.columns.size() > 255)
        throw Error(ErrorKind::Unsupported, "a table has at most 255 columns");
    // The header bytes below mirror the fixed offsets in definition_layout; the length at byte 8
    // is a placeholder until the whole buffer is known.
    Writer out;
    out.u8(kPageTypeTableDef);
    out.u8(0x01);
    out.u16(0);  // free space on the first page: set when the pages are cut
    out.u32(0);  // next page: likewise
    out.u32(0);  // length of the definition: set below
    out.u32(kTableNumberMagic);
    out.u32(table.rowCount);
    out.u32(table.nextAutoNumber);
    out.u8(0x01);  // the autonumber step
    out.zeros(3);
    out.zeros(12);
    out.u8(table.tableType);
    out.u16(table.maxColumnCount);
    out.u16(table.variableColumnCount);
    out.u16(uint32_t(table.columns.size()));
    out.u32(uint32_t(table.indexes.size()));
    out.u32(uint32_t(table.realIndexes.size()));
    out.u32(pointerFromRowId(table.ownedPages));
    out.u32(pointerFromRowId(table.freeSpacePages));

    // One 12-byte entry per real index, the row count in the middle word where the reader finds
    // it.
    for (size_t i = 0; i < table.realIndexes.size(); ++i) {
        out.u32(0);
        out.u32(table.realIndexes[i].rowCount);
        out.u32(0);
    }

    std::vector<const ColumnDefinition*> stored;
    for (const auto& column : table.columns)
        stored.push_back(&column);
    for (const ColumnDefinition* column : stored) {
        // A zero typeCode (a definition built in memory) falls back to the type's own code; a
        // stored code is written back even when the reader did not know it.
        out.u8(column->typeCode ? column->typeCode : uint8_t(column->type));
        out.u32(kTableNumberMagic);
        out.u16(column->number);
        out.u16(column->variableIndex);
        out.u16(column->index);
        if (column->type == ColumnType::Numeric) {
            out.u8(column->precision);
            out.u8(column->scale);
            out.u16(0);
        } else {
            out.u16(column->sortOrder);
            out.u8(0);
            out.u8(column->sortOrderVersion);
        }
        out.u8(column->flags);
        out.u8(column->extFlags);
        out.u32(0);
        out.u16(column->fixedOffset);
        out.u16(column->length);
    }
    // Names after all 25-byte entries and in the same order, so the reader pairs them by position.
    for (const ColumnDefinition* column : stored)
        out.name(column->name, "the column name");

    for (const RealIndex& index : table.realIndexes) {
        out.u32(kRealIndexMagic);
        writeIndexColumns(out, index.columns);
        out.u32(index.ownedPagesPointer);
        out.u32(index.rootPage);
        out.u32(0);
        out.u8(index.flags);
        // 47 bytes written plus 5 zeros make the 52-byte block.
        out.zeros(5);
    }

    for (const IndexDefinition& index : table.indexes) {
        out.u32(kTableNumberMagic);
        out.u32(index.number);
        out.u32(index.realIndex);
        const auto& reference = index.foreignKey;
        out.u8(reference ? (reference->primaryTable ? kReferencedSide : kReferencingSide) : 0);
        // 0xffffffff reads back as -1, which the reader takes to mean no foreign key.
        out.u32(reference ? uint32_t(reference->otherIndexNumber) : 0xffffffff);
        out.u32(reference ? reference->otherTablePage : 0);
        // Access writes 4 into both cascade bytes of an index outside relationships.
        out.u8(reference ? (reference->cascadeUpdates ? kCascade : 0) : kNoRelationshipCascade);
        out.u8(reference ? (reference->cascadeDeletes ? kCascade : reference->cascadeNull ? kCascadeToNull : 0)
                         : kNoRelationshipCascade);
        out.u8(uint8_t(index.kind));
        // 24 bytes plus 4 zeros make the 28-byte logical entry.
        out.zeros(4);
    }
    for (const IndexDefinition& index : table.indexes)
        out.name(index.name, "the index name");

    for (const LongValueMaps& maps : table.longValueMaps) {
        out.u16(maps.columnNumber);
        out.u32(pointerFromRowId(maps.ownedPages));
        out.u32(pointerFromRowId(maps.freeSpacePages));
    }
    // The 0xffff mark ends the long-value maps; the reader stops there.
    out.u16(0xffff);

    // The length counts every byte, the first page's header included.
    uint32_t length = uint32_t(out.bytes.size());
    // Patched last, after the size of every part is known.
    for (int i = 0; i < 4; ++i)
        out.bytes[8 + i] = uint8_t(length >> (8 * i));
    return out.bytes;
}

size_t definitionPageCount(size_t encodedSize, uint32_t pageSize)
{
    // For example, with 4096-byte pages a 5000-byte definition leaves 904 bytes for continuation
    // pages of 4088 each, so 2 pages.
    if (encodedSize <= pageSize)
        return 1;
    size_t rest = encodedSize - pageSize;
    size_t perPage = pageSize - kContinuationHeader;
    return 1 + (rest + perPage - 1) / perPage;
}

std::vector<Page> definitionPages(const std::vector<uint8_t>& encoded, uint32_t pageSize,
                                  const std::vector<PageNumber>& numbers)
{
    // Callers decide the page numbers, so a count that disagrees with the size is refused rather
    // than truncating or leaving pages unused.
    if (numbers.size() != definitionPageCount(encoded.size(), pageSize))
        throw Error(ErrorKind::Unsupported, "the table definition needs " +
                                                std::to_string(definitionPageCount(encoded.size(), pageSize)) +
                                                " pages");
    std::vector<Page> pages;
    size_t at = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        Page page(pageSize, 0);
        size_t start = i == 0 ? 0 : kContinuationHeader;
        // The first page takes encoded bytes from offset 0, so its own header bytes come from the
        // buffer; continuation pages start after their 8-byte header.
        size_t count = std::min(encoded.size() - at, size_t(pageSize) - start);
        std::copy_n(encoded.begin() + long(at), count, page.begin() + long(start));
        at += count;
        // These header fields are written on every page; on the first page they overwrite the
        // placeholders the encoder left.
        page[0] = kPageTypeTableDef;
        page[1] = 0x01;
        uint32_t freeSpace = uint32_t(pageSize - start - count);
        page[2] = uint8_t(freeSpace);
        page[3] = uint8_t(freeSpace >> 8);
        // The last page's next pointer is 0, which ends the chain for gatherDefinition.
        PageNumber next = i + 1 < numbers.size() ? numbers[i + 1] : 0;
        for (int b = 0; b < 4; ++b)
            page[4 + b] = uint8_t(next >> (8 * b));
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace morvik::jet
