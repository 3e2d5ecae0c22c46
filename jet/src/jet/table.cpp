/*
 * Reads a table's rows through a page channel. ownedPages decodes the usage map stored at the
 * definition's owned-pages row, and rowIds walks those pages for undeleted slots. row resolves one
 * id, following moved-row pointers to the bytes.
 */
#include "jet/table.h"

#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/rows/data_page.h"
#include "jet/error.h"
#include "jet/storage/page_types.h"

namespace morvik::jet {

namespace {

// A moved row is moved again at most a few times; a longer chain is damage.
constexpr int kMaxOverflowHops = 8;

}  // namespace

// holder receives the page, so the returned span stays valid after the call; the caller must keep
// holder while it uses the bytes.
std::span<const uint8_t> readRawRow(PageChannel& channel, RowId id, PagePtr& holder)
{
    holder = channel.readPage(id.page);
    DataPage page(holder, id.page);
    RowSlot slot = page.slot(id.slot, true);
    return page.rowBytes(slot);
}

Table::Table(PageChannel& channel, std::shared_ptr<const TableDefinition> definition, std::string name)
    : channel_(&channel), definition_(std::move(definition)), name_(std::move(name))
{
}

UsageMap Table::ownedPages() const
{
    PagePtr holder;
    return UsageMap::read(*channel_, readRawRow(*channel_, definition_->ownedPages, holder));
}

std::vector<RowId> Table::rowIds() const
{
    std::vector<RowId> ids;
    // Reserves space for the stored row count, capped at a million entries, since that count comes
    // from the file.
    ids.reserve(definition_->rowCount < 1000000 ? definition_->rowCount : 1000000);
    UsageMap owned = ownedPages();
    for (PageNumber number : owned.pages()) {
        PagePtr page = channel_->readPage(number);
        // Pages that are not data pages, or that belong to another table, are skipped without
        // error here; the structure check reports them instead.
        if ((*page)[0] != kPageTypeData)
            continue;
        DataPage data(page, number);
        if (data.owner() != definition_->page)
            continue;
        ByteReader bytes(*page, "data page");
        for (uint16_t slot = 0; slot < data.rowCount(); ++slot) {
            // Reads each row-table entry directly and keeps every entry without the deleted flag;
            // a moved row keeps its original id.
            uint16_t raw = bytes.u16(DataPage::kRowTableOffset + size_t(slot) * 2);
            if (!(raw & DataPage::kDeletedFlag))
                ids.push_back(RowId{number, slot});
        }
    }
    return ids;
}

Row Table::row(RowId id) const
{
    auto outside = [&](const std::string& why) {
        return Error(ErrorKind::NotFound, "row " + id.toString() + " of table " + name_ + " " + why);
    };
    PagePtr page = channel_->readPage(id.page);
    DataPage data(page, id.page);
    if (data.type() != kPageTypeData || data.owner() != definition_->page)
        throw outside("is not on one of the table's pages");
    if (id.slot >= data.rowCount())
        throw outside("does not exist");
    RowSlot slot = data.slot(id.slot);
    if (slot.deleted)
        throw outside("has been deleted");
    // Follows at most kMaxOverflowHops (8) pointers: if the row reached after the eighth pointer
    // is still moved, the method throws.
    for (int hops = 0; slot.overflow; ++hops) {
        if (hops == kMaxOverflowHops)
            throw Error(ErrorKind::Corrupt, "row " + id.toString() + " of table " + name_ +
                                                " has a chain of moved-row pointers that does not end");
        RowId target = rowIdFromPointer(ByteReader(data.rowBytes(slot), "moved-row pointer").u32(0));
        page = channel_->readPage(target.page);
        data = DataPage(page, target.page);
        if (data.type() != kPageTypeData || data.owner() != definition_->page)
            throw Error(ErrorKind::Corrupt, "row " + id.toString() + " of table " + name_ +
                                                " points to page " + std::to_string(target.page) +
                                                ", which is not one of the table's pages");
        slot = data.slot(target.slot, true);
    }
    // The Row keeps the requested id even when its bytes came from another page; page keeps those
    // bytes alive.
    return Row(id, page, data.rowBytes(slot), *definition_, *channel_);
}

}  // namespace morvik::jet
