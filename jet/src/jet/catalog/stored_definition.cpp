/*
 * Edits a table definition's joined page bytes in place so that real and logical indexes can be
 * added or removed without re-encoding the rest. The constructor gathers the pages and trims the
 * bytes to the stated length. layout() is then recomputed from the counts and name lengths before
 * every edit, since each insert or erase shifts everything after it. Every insert or erase
 * rewrites the length field, and callers update the count fields after the bytes move. write()
 * puts the result back, growing or shrinking the page chain to fit.
 */
#include "jet/catalog/stored_definition.h"

#include <algorithm>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/storage/page_allocator.h"
#include "jet/catalog/table_definition_layout.h"
#include "jet/catalog/table_definition_encoder.h"
#include "jet/rows/text_encoder.h"

namespace morvik::jet {

namespace {

using namespace definition_layout;


// Little-endian, as every multi-byte field of the definition is stored.
void appendU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    appendU16(out, value);
    appendU16(out, value >> 16);
}

}  // namespace

StoredDefinition::StoredDefinition(const PageTransaction& pages, const TableDefinition& definition)
    : pageNumbers_(definition.pages)
{
    for (size_t i = 0; i < pageNumbers_.size(); ++i) {
        const PagePtr page = pages.view(pageNumbers_[i]);
        // Continuation pages lose their header bytes so the joined buffer has the same offsets as
        // a definition on one page.
        bytes_.insert(bytes_.end(), page->begin() + long(i == 0 ? 0 : kContinuationHeader), page->end());
    }
    const uint32_t length = u32(kDefinitionLengthOffset);
    // The stated length must reach at least the end of the fixed header and fit in the pages read;
    // the resize below then drops the zero padding after it on the last page.
    if (length < kRealIndexBlockOffset || length > bytes_.size())
        throw Error(ErrorKind::Corrupt, "the definition of the table at page " + std::to_string(definition.page) +
                                            " states a length its pages do not hold");
    bytes_.resize(length);
    layout();  // throws for a definition whose parts run past its end
}

uint32_t StoredDefinition::u32(size_t at) const
{
    return ByteReader(bytes_, "table definition").u32(at);
}

void StoredDefinition::putU32(size_t at, uint32_t value)
{
    // Checked here because edits write at offsets derived from counts that a damaged definition
    // could overstate.
    if (at + 4 > bytes_.size())
        throw Error(ErrorKind::Corrupt, "a table definition is shorter than its indexes need");
    for (int i = 0; i < 4; ++i)
        bytes_[at + size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t StoredDefinition::logicalCount() const
{
    return u32(kLogicalIndexCountOffset);
}

uint32_t StoredDefinition::realCount() const
{
    return u32(kRealIndexCountOffset);
}

StoredDefinition::Layout StoredDefinition::layout() const
{
    ByteReader reader(bytes_, "table definition");
    Layout parts;
    // Each offset below follows from the previous one: real-index counts, column entries, column
    // names (a 2-byte byte length plus that many bytes each), real index blocks, logical entries,
    // then logical names.
    const size_t columns = reader.u16(kColumnCountOffset);
    parts.realCounts = kRealIndexBlockOffset;
    size_t at = kRealIndexBlockOffset + realCount() * kRealIndexEntrySize + columns * kColumnEntrySize;
    for (size_t i = 0; i < columns; ++i)
        at += 2 + reader.u16(at);
    parts.realBlocks = at;
    parts.logicalEntries = at + realCount() * kRealIndexColumnsEntrySize;
    at = parts.logicalEntries + logicalCount() * kLogicalIndexEntrySize;
    for (size_t i = 0; i < logicalCount(); ++i) {
        parts.names.push_back(at);
        at += 2 + reader.u16(at);
    }
    // The extra entry marks the end of the last name, so names has logicalCount() + 1 entries and
    // names[i + 1] - names[i] is name i's size.
    parts.names.push_back(at);
    if (at > bytes_.size())
        throw Error(ErrorKind::Corrupt, "the index names run past the end of a table definition");
    return parts;
}

void StoredDefinition::insert(size_t at, const std::vector<uint8_t>& piece)
{
    bytes_.insert(bytes_.begin() + long(at), piece.begin(), piece.end());
    setLength();
}

void StoredDefinition::erase(size_t at, size_t count)
{
    bytes_.erase(bytes_.begin() + long(at), bytes_.begin() + long(at + count));
    setLength();
}

void StoredDefinition::setLength()
{
    putU32(kDefinitionLengthOffset, uint32_t(bytes_.size()));
}

void StoredDefinition::appendRealIndex(const RealIndex& index, uint32_t distinctKeys)
{
    // Returning the empty vector or more than 10 columns would write a block the reader cannot
    // take apart, so both are refused before anything changes.
    if (index.columns.empty() || index.columns.size() > kIndexColumnSlots)
        throw Error(ErrorKind::Unsupported, "an index has 1 to 10 columns");
    const Layout parts = layout();
    std::vector<uint8_t> block;
    appendU32(block, kRealIndexMagic);
    // Each slot is 3 bytes: the column number and an ascending flag; unused slots get 0xffff, the
    // number the reader skips.
    for (size_t slot = 0; slot < kIndexColumnSlots; ++slot) {
        if (slot < index.columns.size()) {
            appendU16(block, index.columns[slot].columnNumber);
            block.push_back(index.columns[slot].ascending ? 0x01 : 0x00);
        } else {
            appendU16(block, 0xffff);
            block.push_back(0x00);
        }
    }
    appendU32(block, index.ownedPagesPointer);
    appendU32(block, index.rootPage);
    appendU32(block, 0);
    block.push_back(index.flags);
    // The fields above take 47 bytes; padding to the 52-byte entry size keeps the following blocks
    // where layout() expects them.
    block.resize(kRealIndexColumnsEntrySize, 0);

    std::vector<uint8_t> counts;
    // The reader takes the distinct-key count from the second word of this 12-byte entry.
    appendU32(counts, 0);
    appendU32(counts, distinctKeys);
    appendU32(counts, 0);

    // The later part first, so the earlier offset still holds.
    insert(parts.logicalEntries, block);
    // Placed after the last existing count entry, so the new index takes the number realCount()
    // had before the increment.
    insert(parts.realCounts + realCount() * kRealIndexEntrySize, counts);
    putU32(kRealIndexCountOffset, realCount() + 1);
}

void StoredDefinition::removeRealIndex(uint32_t number)
{
    if (number >= realCount())
        throw Error(ErrorKind::Corrupt, "a table definition has no real index " + std::to_string(number));
    const Layout parts = layout();
    // Logical entries name their real index by number, so every higher number drops by one to
    // follow the erase. One that names the index being removed stops the removal with an error.
    for (size_t position = 0; position < logicalCount(); ++position) {
        const uint32_t real = logicalRealIndex(position);
        if (real == number)
            throw Error(ErrorKind::Corrupt, "a real index still in use cannot be removed");
        if (real > number)
            putU32(parts.logicalEntries + position * kLogicalIndexEntrySize + kLogicalRealIndexOffset, real - 1);
    }
    // The real block lies after the count entries, so erasing it first leaves the count entry's
    // offset from parts still valid.
    erase(parts.realBlocks + number * kRealIndexColumnsEntrySize, kRealIndexColumnsEntrySize);
    erase(parts.realCounts + number * kRealIndexEntrySize, kRealIndexEntrySize);
    putU32(kRealIndexCountOffset, realCount() - 1);
}

void StoredDefinition::insertLogicalIndex(size_t position, const IndexDefinition& index)
{
    // position may equal logicalCount(), which appends; names[position] then is the end of the
    // last name.
    if (position > logicalCount())
        throw Error(ErrorKind::Corrupt, "a logical index cannot go past the end of the list");
    const std::vector<uint16_t> units = utf8ToUtf16(index.name, "an index name");
    std::vector<uint8_t> name;
    // The length prefix counts bytes, two per UTF-16 unit.
    appendU16(name, uint32_t(units.size() * 2));
    for (uint16_t unit : units)
        appendU16(name, unit);

    std::vector<uint8_t> entry;
    appendU32(entry, kTableNumberMagic);
    appendU32(entry, index.number);
    appendU32(entry, index.realIndex);
    if (const auto& reference = index.foreignKey) {
        // An entry with a foreign key records which side it is, the other index and table, and the
        // cascade bytes; the else branch writes what the encoder writes for an index outside
        // relationships.
        entry.push_back(reference->primaryTable ? kReferencedSide : kReferencingSide);
        appendU32(entry, uint32_t(reference->otherIndexNumber));
        appendU32(entry, reference->otherTablePage);
        entry.push_back(reference->cascadeUpdates ? kCascade : 0);
        entry.push_back(reference->cascadeDeletes ? kCascade : reference->cascadeNull ? kCascadeToNull : 0);
    } else {
        entry.push_back(0);             // no other table
        appendU32(entry, 0xffffffff);   // no other index
        appendU32(entry, 0);            // no other table page
        entry.push_back(kNoRelationshipCascade);
        entry.push_back(kNoRelationshipCascade);
    }
    entry.push_back(uint8_t(index.kind));
    // 24 bytes are written; the rest of the 28-byte entry is zero.
    entry.resize(kLogicalIndexEntrySize, 0);

    const Layout parts = layout();
    // The name goes in first because names follow the entries; inserting the entry first would
    // move names[position].
    insert(parts.names[position], name);
    insert(parts.logicalEntries + position * kLogicalIndexEntrySize, entry);
    putU32(kLogicalIndexCountOffset, logicalCount() + 1);
}

void StoredDefinition::removeLogicalIndex(size_t position)
{
    if (position >= logicalCount())
        throw Error(ErrorKind::Corrupt, "a table definition has no logical index at " + std::to_string(position));
    const Layout parts = layout();
    // Name before entry, for the same reason as in insertLogicalIndex: the later part goes first
    // so the earlier offset is unchanged.
    erase(parts.names[position], parts.names[position + 1] - parts.names[position]);
    erase(parts.logicalEntries + position * kLogicalIndexEntrySize, kLogicalIndexEntrySize);
    putU32(kLogicalIndexCountOffset, logicalCount() - 1);
}

uint32_t StoredDefinition::logicalNumber(size_t position) const
{
    // These accessors recompute layout() on each call, so they stay correct after any insert or
    // erase.
    return u32(layout().logicalEntries + position * kLogicalIndexEntrySize + kLogicalNumberOffset);
}

void StoredDefinition::setLogicalNumber(size_t position, uint32_t number)
{
    putU32(layout().logicalEntries + position * kLogicalIndexEntrySize + kLogicalNumberOffset, number);
}

uint32_t StoredDefinition::logicalRealIndex(size_t position) const
{
    return u32(layout().logicalEntries + position * kLogicalIndexEntrySize + kLogicalRealIndexOffset);
}

int32_t StoredDefinition::logicalOtherIndex(size_t position) const
{
    return int32_t(u32(layout().logicalEntries + position * kLogicalIndexEntrySize + kOtherIndexOffset));
}

PageNumber StoredDefinition::logicalOtherTable(size_t position) const
{
    return u32(layout().logicalEntries + position * kLogicalIndexEntrySize + kOtherTableOffset);
}

void StoredDefinition::setLogicalOtherIndex(size_t position, int32_t number)
{
    putU32(layout().logicalEntries + position * kLogicalIndexEntrySize + kOtherIndexOffset, uint32_t(number));
}

void StoredDefinition::write(PageTransaction& pages) const
{
    // Pages are given back from the end of the chain and new ones added at its end, so the first
    // page number, which the catalog refers to, stays the same.
    const size_t needed = definitionPageCount(bytes_.size(), pages.pageSize());
    std::vector<PageNumber> numbers = pageNumbers_;
    while (numbers.size() > needed) {
        releasePage(pages, numbers.back());
        numbers.pop_back();
    }
    while (numbers.size() < needed)
        numbers.push_back(allocatePage(pages));
    // definitionPages fills in each page's free-space field and next-page link from numbers.
    std::vector<Page> written = definitionPages(bytes_, pages.pageSize(), numbers);
    for (size_t i = 0; i < written.size(); ++i)
        pages.write(numbers[i], std::move(written[i]));
}

namespace {

// Only ASCII letters are folded; other bytes, including UTF-8 sequences, compare as they are.
std::string foldedName(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

// Scans until the first existing name that does not sort below the new one, so a name equal to an
// existing one goes before it. For example, with indexes "Alpha" and "Zed", the name "beta" gets
// position 1.
size_t logicalIndexPositionByName(const TableDefinition& table, std::string_view name)
{
    const std::string folded = foldedName(name);
    size_t position = 0;
    while (position < table.indexes.size() && foldedName(table.indexes[position].name) < folded)
        ++position;
    return position;
}

}  // namespace morvik::jet
