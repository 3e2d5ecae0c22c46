/*
 * Inserts, updates and removes the rows of one table inside a page transaction. Each write first
 * turns values into field contents (storeValue), evaluates the calculated columns, and encodes the
 * row (finishRow), which also settles where long values go. It then checks the table's indexes and
 * relationships before the row's own slot is touched. Only after that does it place the row,
 * through the placement hints and the free-space usage map, update the indexes, run cascades and
 * adjust the counters on the definition page. The hints are either shared with other writers or
 * owned by this one.
 */
#include "jet/writing/table_writer.h"

#include <algorithm>
#include <random>

#include "jet/storage/byte_reader.h"
#include "jet/complex/complex_columns.h"
#include "jet/complex/complex_value_removal.h"
#include "jet/rows/column_facts.h"
#include "jet/rows/data_page.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/long_values/long_value_writer.h"
#include "jet/storage/page_allocator.h"
#include "jet/writing/page_editor.h"
#include "jet/storage/page_types.h"
#include "jet/rows/row_layout.h"
#include "jet/rows/row_values.h"
#include "jet/catalog/table_definition_layout.h"
#include "jet/writing/table_writers.h"
#include "jet/rows/value_encoder.h"
#include "jet/rows/calculated_value.h"

namespace morvik::jet {

namespace {

using namespace definition_layout;

// locate follows at most this many moved-row pointers; a row still flagged as moved after that
// many is reported Corrupt, which also ends a pointer cycle.
constexpr int kMaxOverflowHops = 8;

uint32_t readU32(const Page& page, size_t at)
{
    return ByteReader(page, "table definition").u32(at);
}

// Little-endian, lowest byte first: 0x12345678 is stored as 78 56 34 12, the order readU32 reads
// back.
void writeU32(Page& page, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        page[at + i] = uint8_t(value >> (8 * i));
}

// The four bytes a moved-row header holds, lowest byte first, as locate reads them with u32(0).
std::vector<uint8_t> pointerBytes(RowId id)
{
    uint32_t pointer = pointerFromRowId(id);
    return {uint8_t(pointer), uint8_t(pointer >> 8), uint8_t(pointer >> 16), uint8_t(pointer >> 24)};
}

// GUIDs for Guid AutoNumber columns. The generator is seeded once and shared by all calls; two
// 64-bit draws fill the 16 bytes, lowest byte of each draw first.
Guid randomGuid()
{
    static std::random_device device;
    static std::mt19937_64 generator(device());
    Guid guid;
    for (size_t i = 0; i < 16; i += 8) {
        uint64_t bits = generator();
        for (size_t k = 0; k < 8; ++k)
            guid.bytes[i + k] = uint8_t(bits >> (8 * k));
    }
    guid.bytes[7] = uint8_t((guid.bytes[7] & 0x0f) | 0x40);  // version 4, as the structure stores it
    // Sets the top two bits of byte 8 to 10, the variant that goes with the version nibble above.
    guid.bytes[8] = uint8_t((guid.bytes[8] & 0x3f) | 0x80);
    return guid;
}

}  // namespace

// header is the slot the caller's id names; moved lists each overflow target followed from it;
// bytes are the row found at the end of that chain.
struct TableWriter::Located {
    RowId header;
    std::vector<RowId> moved;  // where the row was moved to, in order
    std::vector<uint8_t> bytes;
};

// A long value whose row header is not known until finishRow decides between inline and out-of-row
// storage.
struct TableWriter::PendingLongValue {
    size_t column = 0;
    std::vector<uint8_t> data;
};

// relationships_ may throw Unsupported while being built when the table takes part in a
// relationship and related is null. When hints is null the writer uses its own ownHints_.
TableWriter::TableWriter(PageTransaction& pages, const TableDefinition& table, const ObjectProperties& properties,
                         std::string tableName, double now, PlacementHints* hints, TableWriters* related)
    : pages_(pages),
      table_(table),
      name_(std::move(tableName)),
      now_(now),
      hints_(hints ? *hints : ownHints_),
      indexes_(pages, table, name_),
      related_(related),
      relationships_(pages, table, name_, related)
{
    // Shared hints may still name another table's page; with 0, placeRow skips the last-placed
    // shortcut until this writer has placed a row.
    hints_.lastPlaced = 0;
    for (const auto& column : table.columns) {
        ColumnProperties facts = readColumnProperties(properties.column(column.name));
        // Boolean columns are never required, because storeValue keeps a Boolean as the field's
        // presence flag and a null one is stored as an absent field, which reads as false.
        required_.push_back(!isNullable(column, facts) && column.type != ColumnType::Boolean);
        // Without the property (tables made by SQL, say) zero-length text is allowed.
        allowZeroLength_.push_back(facts.allowZeroLength || !properties.column(column.name).find("AllowZeroLength"));
        defaults_.push_back(facts.defaultValue);
    }
    // Refuses the whole table when any calculated column cannot be handled, so no write starts on
    // it.
    calculated_ = std::make_unique<CalculatedColumns>(table, properties);
    if (!calculated_->unsupportedReason().empty())
        throw Error(ErrorKind::Unsupported, "table " + name_ + " cannot be changed: " + calculated_->unsupportedReason());
    // The size of a row with every field absent; updateFreeSpaceListing measures free space
    // against it.
    std::vector<FieldContent> empty(table.columns.size());
    smallestRow_ = encodeRow(table_, empty).size();
}

TableWriter::~TableWriter() = default;

// A long value's header in the row: Memo and OLE Object columns, and
// calculated long text.
bool TableWriter::holdsLongValue(const ColumnDefinition& column)
{
    return column.holdsLongValue();
}

// Reads only the columns the indexes use, by position; the result is empty when the table has no
// indexes, and relationship checks then get an empty row.
std::vector<Value> TableWriter::keyValues(const std::vector<uint8_t>& row) const
{
    if (indexes_.empty())
        return {};
    return readRowValues(pages_, table_, row, indexes_.keyColumns());
}

std::string TableWriter::where(RowId id) const
{
    return "row " + id.toString() + " of table " + name_;
}

// Column names match without regard to case, and the first match wins; an unknown name throws
// NotFound.
size_t TableWriter::columnIndex(const std::string& name) const
{
    for (size_t i = 0; i < table_.columns.size(); ++i)
        if (equalsIgnoreCase(table_.columns[i].name, name))
            return i;
    throw Error(ErrorKind::NotFound, "table " + name_ + " has no column named " + name);
}

TableWriter::Located TableWriter::locate(RowId id) const
{
    Located found{id, {}, {}};
    // Checks the page range, the data page type, that this table owns the page, and the slot
    // range. A failure at the caller's id is NotFound, but one at a moved target is Corrupt, since
    // the table's own pointer led there.
    auto open = [&](RowId at, bool moved) {
        if (at.page == 0 || at.page >= pages_.pageCount())
            throw Error(ErrorKind::NotFound, where(id) + " is not on one of the table's pages");
        PageEditor page(*pages_.view(at.page), at.page);
        if ((*pages_.view(at.page))[0] != kPageTypeData || page.owner() != table_.page)
            throw Error(moved ? ErrorKind::Corrupt : ErrorKind::NotFound,
                        where(id) + (moved ? " was moved to a page of another table" : " is not on one of the table's pages"));
        if (at.slot >= page.rowCount())
            throw Error(moved ? ErrorKind::Corrupt : ErrorKind::NotFound, where(id) + " does not exist");
        return page;
    };
    PageEditor page = open(id, false);
    uint16_t flags = page.flags(id.slot);
    // Only the header slot is tested for deletion: update stores moved copies with the deleted
    // flag set.
    if (flags & DataPage::kDeletedFlag)
        throw Error(ErrorKind::NotFound, where(id) + " has been deleted");
    found.bytes = page.row(id.slot);
    // While the overflow flag is set, the first four bytes are a pointer. For the chain header, A,
    // B, this ends with moved = {A, B} and bytes holding B's row.
    for (int hops = 0; flags & DataPage::kOverflowFlag; ++hops) {
        if (hops == kMaxOverflowHops || found.bytes.size() < 4)
            throw Error(ErrorKind::Corrupt, where(id) + " has a broken moved-row pointer");
        RowId target = rowIdFromPointer(ByteReader(found.bytes, "moved-row pointer").u32(0));
        PageEditor next = open(target, true);
        found.moved.push_back(target);
        flags = next.flags(target.slot);
        found.bytes = next.row(target.slot);
    }
    return found;
}

Error TableWriter::calculatedRefusal(const ColumnDefinition& column) const
{
    return Error(ErrorKind::Unsupported, "column " + column.name +
                                             " is calculated; its value comes from its expression and cannot be set");
}

// evaluate fills the calculated entries of rowValues from the others; the values then go through
// storeValue's calculated branch.
void TableWriter::storeCalculatedValues(std::vector<Value>& rowValues, std::vector<FieldContent>& fields,
                                        std::vector<PendingLongValue>& longValues) const
{
    if (calculated_->empty())
        return;
    calculated_->evaluate(rowValues);
    for (size_t i = 0; i < table_.columns.size(); ++i)
        if (table_.columns[i].isCalculated())
            storeValue(i, rowValues[i], fields, longValues);
}

void TableWriter::storeValue(size_t index, const Value& value, std::vector<FieldContent>& fields,
                             std::vector<PendingLongValue>& longValues) const
{
    const ColumnDefinition& column = table_.columns[index];
    // Calculated values skip the required and zero-length checks. A long one becomes pending, with
    // a present field whose bytes finishRow fills in.
    if (column.isCalculated()) {
        if (value.isNull()) {
            fields[index] = FieldContent{};
        } else if (holdsLongValue(column)) {
            longValues.push_back({index, encodeCalculatedValue(column, value)});
            fields[index] = FieldContent{true, {}};
        } else {
            fields[index] = FieldContent{true, encodeCalculatedValue(column, value)};
        }
        return;
    }
    if (value.isNull()) {
        if (required_[index])
            throw Error(ErrorKind::Unsupported, "column " + column.name + " is required and cannot be null");
        fields[index] = FieldContent{};
        return;
    }
    // A Boolean has no field bytes; its value is the presence flag itself.
    if (column.type == ColumnType::Boolean) {
        fields[index] = FieldContent{coerceValue(column, value).as<bool>(), {}};
        return;
    }
    Value checked = coerceValue(column, value);
    // The zero-length test runs on the coerced value, so it judges what would be stored.
    if (checked.is<std::string>() && checked.as<std::string>().empty() && !allowZeroLength_[index])
        throw Error(ErrorKind::Unsupported, "column " + column.name + " does not allow a zero-length text");
    if (isLongValueType(column.type)) {
        longValues.push_back({index, longValueBytes(column, checked)});
        fields[index] = FieldContent{true, {}};
        return;
    }
    fields[index] = FieldContent{true, encodeFieldValue(column, checked)};
}

// Tries two passes. The first keeps values of at most kMaxInlineLongValue bytes inline; if the row
// then fails to encode, the second sends every long value out of the row. Out-of-row values get a
// zeroed header of kLongValueHeaderSize during the trial encoding, and their data is written only
// once that encoding succeeds.
std::vector<uint8_t> TableWriter::finishRow(std::vector<FieldContent>& fields, std::vector<PendingLongValue>& longValues)
{
    // Short long values stay inline when the row still fits; otherwise they
    // go out of the row too.
    for (bool allowInline : {true, false}) {
        for (const auto& pending : longValues)
            fields[pending.column].bytes = allowInline && pending.data.size() <= kMaxInlineLongValue
                                               ? writeLongValue(pages_, pending.data, true)
                                               : std::vector<uint8_t>(kLongValueHeaderSize, 0);
        std::vector<uint8_t> row;
        try {
            row = encodeRow(table_, fields);
        } catch (const Error&) {
            // An encoding failure is retried only from the first pass and only when there are long
            // values to move out; otherwise the error is passed on.
            if (allowInline && !longValues.empty())
                continue;
            throw;
        }
        for (const auto& pending : longValues)
            if (!(allowInline && pending.data.size() <= kMaxInlineLongValue))
                fields[pending.column].bytes = writeLongValue(pages_, pending.data, false);
        // Encoded again, because the out-of-row headers have just replaced the zeroed ones.
        return encodeRow(table_, fields);
    }
    throw Error(ErrorKind::Unsupported, "the row does not fit in a page");
}

void TableWriter::updateFreeSpaceListing(PageNumber page, size_t freeSpace)
{
    // A page is listed as having free space when a smallest row plus 2 more bytes fits: with
    // smallestRow_ at 10, that means 12 free bytes or more. The map bit is written only when it
    // differs.
    bool listed = freeSpace >= smallestRow_ + 2;
    if (usageMapHas(pages_, table_.freeSpacePages, page) != listed)
        setUsageMapBit(pages_, table_.freeSpacePages, page, listed);
    hints_.setListed(page, listed);
}

// Takes the row when the page is one of the table's data pages with room
// for it; remembers a page too full for it.
std::optional<RowId> TableWriter::placeOn(PageNumber number, std::vector<uint8_t>& row, uint16_t flags)
{
    // Skips, without reading the page, a page already found too full for a row of this size or
    // larger.
    if (hints_.knownTooFullFor(number, row.size()))
        return std::nullopt;
    auto notOurs = [&] {
        hints_.forget(number);
        return std::nullopt;
    };
    // A page that is out of range, not in the owned map, not a data page or owned by another table
    // is dropped from the hints.
    if (number >= pages_.pageCount() || !usageMapHas(pages_, table_.ownedPages, number))
        return notOurs();
    const PagePtr bytes = pages_.view(number);
    if ((*bytes)[0] != kPageTypeData)
        return notOurs();
    PageEditor page(*bytes, number);
    if (page.owner() != table_.page)
        return notOurs();
    if (!page.fits(row.size())) {
        hints_.tooFullFor(number, row.size());
        return std::nullopt;
    }
    size_t slot = page.addRow(std::move(row), flags);
    pages_.write(number, page.bytes());
    updateFreeSpaceListing(number, page.freeSpace());
    hints_.lastPlaced = number;
    return RowId{number, uint16_t(slot)};
}

// Tries the last page used unless it is avoid, then the pages the hints offer, and only then a new
// page. update passes the header page as avoid, since that page has just been found without room.
RowId TableWriter::placeRow(std::vector<uint8_t> row, uint16_t flags, PageNumber avoid)
{
    if (hints_.lastPlaced != 0 && hints_.lastPlaced != avoid)
        if (auto placed = placeOn(hints_.lastPlaced, row, flags))
            return *placed;
    // The free-space map is read into the hints once, on the first time the last-placed page does
    // not take a row.
    if (!hints_.loaded())
        hints_.load(usageMapPages(pages_, table_.freeSpacePages));
    // Each page offered is either taken, found too full (not offered again
    // for this size) or forgotten, so this ends.
    while (auto number = hints_.candidate(row.size(), avoid))
        if (auto placed = placeOn(*number, row, flags))
            return *placed;
    // A new page is marked owned and not free; updateFreeSpaceListing then sets its real
    // free-space bit. If the map cannot list the page, the error is thrown after the page has been
    // allocated and written.
    PageNumber number = allocatePage(pages_);
    PageEditor page(pages_.pageSize(), table_.page);
    size_t slot = page.addRow(std::move(row), flags);
    pages_.write(number, page.bytes());
    if (!setUsageMapBit(pages_, table_.ownedPages, number, true) ||
        !setUsageMapBit(pages_, table_.freeSpacePages, number, false))
        throw Error(ErrorKind::Unsupported, "the page map of table " + name_ + " cannot list page " +
                                                std::to_string(number) + "; compact the database first");
    hints_.forget(number);  // a new page: what was known of the number is past
    updateFreeSpaceListing(number, page.freeSpace());
    hints_.lastPlaced = number;
    return RowId{number, uint16_t(slot)};
}

// Frees the long value of every long-value column whose field is present in the row.
void TableWriter::freeLongValues(const std::vector<uint8_t>& row)
{
    RowLayout layout(row, table_);
    for (const auto& column : table_.columns)
        if (holdsLongValue(column))
            if (auto field = layout.fieldBytes(column))
                freeLongValue(pages_, *field);
}

// Complex values live in other tables, so this needs related_. Only the complex columns are read
// from the row and passed on for removal.
void TableWriter::removeComplexValues(const std::vector<uint8_t>& row)
{
    if (!hasComplexColumns(table_))
        return;
    if (!related_)
        throw Error(ErrorKind::Unsupported, "table " + name_ + " has complex columns, whose values live in other "
                                                               "tables this writer cannot reach");
    std::vector<bool> wanted(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i)
        wanted[i] = table_.columns[i].isComplex();
    jet::removeComplexValues(pages_, *related_, table_, name_, readRowValues(pages_, table_, row, wanted));
}

void TableWriter::adjustCounters(int rowDelta, std::optional<uint32_t> autoNumber)
{
    Page definition = pages_.read(table_.page);
    // The count goes through int64 so that adding -1 works on the stored unsigned value. The
    // AutoNumber is written only when one was handed out.
    writeU32(definition, kRowCountOffset, uint32_t(int64_t(readU32(definition, kRowCountOffset)) + rowDelta));
    if (autoNumber)
        writeU32(definition, kAutoNumberOffset, *autoNumber);
    pages_.write(table_.page, std::move(definition));
}

RowId TableWriter::insert(const std::vector<ColumnValue>& values)
{
    std::vector<FieldContent> fields(table_.columns.size());
    std::vector<PendingLongValue> longValues;
    std::vector<bool> given(table_.columns.size(), false);
    // An explicit null for an AutoNumber or calculated column is accepted and ignored. A column
    // named twice, even in a different case, is refused.
    for (const auto& value : values) {
        size_t index = columnIndex(value.column);
        if (table_.columns[index].isAutoNumber() && !value.value.isNull())
            throw Error(ErrorKind::Unsupported, "column " + table_.columns[index].name +
                                                    " is an AutoNumber; the table gives its value");
        if (table_.columns[index].isCalculated() && !value.value.isNull())
            throw calculatedRefusal(table_.columns[index]);
        if (given[index])
            throw Error(ErrorKind::Unsupported, "column " + table_.columns[index].name + " is given twice");
        given[index] = true;
    }
    std::optional<uint32_t> autoNumber;
    std::vector<Value> rowValues(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const ColumnDefinition& column = table_.columns[i];
        if (column.isCalculated())
            continue;  // once the other values are known
        if (column.isAutoNumber()) {
            if (column.type == ColumnType::Guid) {
                rowValues[i] = randomGuid();
            } else {
                // The definition keeps the last number handed out.
                uint32_t last = autoNumber.value_or(readU32(*pages_.view(table_.page), kAutoNumberOffset));
                autoNumber = last + 1;
                rowValues[i] = Value(int32_t(*autoNumber));
            }
            storeValue(i, rowValues[i], fields, longValues);
            continue;
        }
        if (given[i]) {
            auto it = std::find_if(values.begin(), values.end(),
                                   [&](const ColumnValue& v) { return equalsIgnoreCase(v.column, column.name); });
            // rowValues keeps the coerced value for the calculated columns to use; storeValue
            // coerces the raw value again for storage.
            rowValues[i] = it->value.isNull() ? it->value : coerceValue(column, it->value);
            storeValue(i, it->value, fields, longValues);
            continue;
        }
        // A column that is not given gets false for a Boolean and null otherwise, unless its
        // default evaluates to something non-null.
        Value fallback = column.type == ColumnType::Boolean ? Value(false) : Value(Null{});
        if (defaults_[i]) {
            Value evaluated = evaluateDefaultValue(*defaults_[i], now_);
            if (isTextualType(column.type) && !evaluated.isNull() && !evaluated.is<std::string>())
                evaluated = Value(std::string(*defaults_[i]));  // a number as the default of a text column
            if (!evaluated.isNull())
                fallback = evaluated;
        }
        storeValue(i, fallback, fields, longValues);
        rowValues[i] = fallback.isNull() ? fallback : coerceValue(column, fallback);
    }
    // Calculated columns come last, once every other value of the row is in rowValues.
    storeCalculatedValues(rowValues, fields, longValues);
    std::vector<uint8_t> row = finishRow(fields, longValues);
    // Keys are read from the encoded row, so the checks see exactly the values that will be
    // stored.
    std::vector<Value> keys = keyValues(row);
    indexes_.checkInsert(keys);
    relationships_.checkReferences(keys);
    // No flags and no page to avoid: a new row may go on any page with room.
    RowId id = placeRow(std::move(row), 0, 0);
    indexes_.insert(id, keys);
    adjustCounters(+1, autoNumber);
    return id;
}

void TableWriter::update(RowId id, const std::vector<ColumnValue>& changes)
{
    Located row = locate(id);
    std::vector<Value> keysBefore = keyValues(row.bytes);  // before its long values are freed
    RowLayout layout(row.bytes, table_);
    std::vector<FieldContent> fields(table_.columns.size());
    std::vector<bool> changed(table_.columns.size(), false);
    // A column may be named more than once; the last change wins, both here and in rowValues.
    for (const auto& change : changes) {
        size_t index = columnIndex(change.column);
        if (table_.columns[index].isAutoNumber())
            throw Error(ErrorKind::Unsupported, "column " + table_.columns[index].name +
                                                    " is an AutoNumber and cannot be changed");
        if (table_.columns[index].isCalculated())
            throw calculatedRefusal(table_.columns[index]);
        changed[index] = true;
    }
    // The calculated columns follow the row: every value is read first,
    // before the changed long values are freed.
    std::vector<Value> rowValues;
    // The full row is read only when there are calculated columns to re-evaluate.
    if (!calculated_->empty()) {
        rowValues = readRowValues(pages_, table_, row.bytes, std::vector<bool>(table_.columns.size(), true));
        for (const auto& change : changes) {
            size_t index = columnIndex(change.column);
            rowValues[index] =
                change.value.isNull() ? change.value : coerceValue(table_.columns[index], change.value);
        }
    }
    std::vector<PendingLongValue> longValues;
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const ColumnDefinition& column = table_.columns[i];
        // The old long value is freed after the new value has been stored, so the new value comes
        // from change.value and not from the freed data.
        if (changed[i]) {
            auto it = std::find_if(changes.rbegin(), changes.rend(),
                                   [&](const ColumnValue& v) { return equalsIgnoreCase(v.column, column.name); });
            storeValue(i, it->value, fields, longValues);
            if (isLongValueType(column.type))
                if (auto old = layout.fieldBytes(column))
                    freeLongValue(pages_, *old);
            continue;
        }
        // A calculated long value is freed and then stored again from the evaluated values.
        if (column.isCalculated()) {
            if (holdsLongValue(column))
                if (auto old = layout.fieldBytes(column))
                    freeLongValue(pages_, *old);
            continue;  // stored below, from the new values
        }
        // Unchanged fields are copied as their stored bytes, long-value headers included, so their
        // long values stay where they are; an absent field stays absent.
        if (column.type == ColumnType::Boolean) {
            fields[i].present = layout.present(column);
        } else if (auto bytes = layout.fieldBytes(column)) {
            fields[i] = FieldContent{true, std::vector<uint8_t>(bytes->begin(), bytes->end())};
        }
    }
    if (!calculated_->empty())
        storeCalculatedValues(rowValues, fields, longValues);
    std::vector<uint8_t> newRow = finishRow(fields, longValues);
    std::vector<Value> keysAfter = keyValues(newRow);
    // All three checks run before any slot of the row is changed, so a refusal leaves the row as
    // it was.
    indexes_.checkUpdate(id, keysBefore, keysAfter);
    relationships_.checkChangedReferences(keysBefore, keysAfter);
    relationships_.checkKeyChange(keysBefore, keysAfter);

    // The moved copies go; the row then lives in its own slot again if the
    // page has room, else on another page with a pointer left behind.
    for (RowId moved : row.moved) {
        PageEditor page(*pages_.view(moved.page), moved.page);
        page.deleteRow(moved.slot);
        pages_.write(moved.page, page.bytes());
        hints_.spaceFreedOn(moved.page);
        updateFreeSpaceListing(moved.page, page.freeSpace());
    }
    hints_.spaceFreedOn(id.page);  // the row may shrink or move away
    PageEditor header(*pages_.view(id.page), id.page);
    // When the new row fits in its own slot it replaces the pointer or the old row there, and the
    // overflow flag is cleared.
    if (header.fitsReplacing(id.slot, newRow.size())) {
        header.setRow(id.slot, std::move(newRow), 0);
    } else {
        if (!header.fitsReplacing(id.slot, 4))
            throw Error(ErrorKind::Unsupported, where(id) + " has no room for a moved-row pointer");
        // The row goes to another page, flagged deleted like every moved copy, and the header
        // keeps a four-byte pointer to it.
        RowId target = placeRow(std::move(newRow), DataPage::kDeletedFlag, id.page);
        // placeRow writes pages through the transaction, so the header page is read again before
        // the pointer is set in it.
        header = PageEditor(*pages_.view(id.page), id.page);
        header.setRow(id.slot, pointerBytes(target), DataPage::kOverflowFlag);
    }
    pages_.write(id.page, header.bytes());
    updateFreeSpaceListing(id.page, header.freeSpace());
    // The index update and the cascade come after the record itself has changed, as
    // cascadeKeyChange requires.
    indexes_.update(id, keysBefore, keysAfter);
    relationships_.cascadeKeyChange(keysBefore, keysAfter);
}

void TableWriter::remove(RowId id)
{
    if (related_ && !related_->deletions().insert({table_.page, id}).second)
        return;  // deleted already in this operation, by a cascade
    // Keys are read before the cascades run, since the row is found again only after them.
    std::vector<Value> keys = keyValues(locate(id).bytes);
    // Rows that refer to this one go first (or stop the delete): cascades may
    // change this row's page, so it is looked up again afterwards.
    relationships_.deleteReferringRows(id, keys);
    Located row = locate(id);
    indexes_.remove(id, keys);
    // Complex values are removed while the row's bytes are still intact, before its long values
    // are freed.
    removeComplexValues(row.bytes);
    freeLongValues(row.bytes);
    for (RowId moved : row.moved) {
        PageEditor page(*pages_.view(moved.page), moved.page);
        page.deleteRow(moved.slot);
        pages_.write(moved.page, page.bytes());
        hints_.spaceFreedOn(moved.page);
        updateFreeSpaceListing(moved.page, page.freeSpace());
    }
    hints_.spaceFreedOn(id.page);
    PageEditor header(*pages_.view(id.page), id.page);
    header.deleteRow(id.slot);
    pages_.write(id.page, header.bytes());
    updateFreeSpaceListing(id.page, header.freeSpace());
    // The definition's row count drops by one; the AutoNumber is left as it was.
    adjustCounters(-1, std::nullopt);
}

}  // namespace morvik::jet
