// The database's free-page map keeps reaching every page as the file grows:
// past the 512 pages its inline form covers it becomes a map of bitmap pages,
// and pages given back there are found again. A map in the reference form
// Access writes, whose last slot holds no page, is checked, written through
// and compacted like any other, and that slot is never touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "jet/compaction/compaction.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/storage/journal.h"
#include "jet/storage/page_allocator.h"
#include "jet/storage/page_source.h"
#include "jet/storage/page_types.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

TEST(FreePageMapTest, GrowsPastItsInlineReachAndFindsPagesGivenBackThere)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = testing::copyFixture("adox_jet4.mdb");
    {
        auto db = Database::openSource(std::make_unique<FilePageSource>(file, OpenMode::ReadWrite));
        PageTransaction pages(db->channel());
        std::vector<PageNumber> taken;
        while (pages.pageCount() < 1200)
            taken.push_back(allocatePage(pages));
        // Given back: one inside the inline reach, two far past it.
        for (PageNumber page : {PageNumber(300), PageNumber(700), PageNumber(1150)})
            releasePage(pages, page);
        // Reaching 700 made the map one of bitmap pages; the free page 300
        // became its bitmap and is listed free no more.
        EXPECT_EQ(pages.read(300)[0], kPageTypeUsageMap);
        EXPECT_FALSE(usageMapHas(pages, kFreePageMapRow, 300));
        EXPECT_TRUE(usageMapHas(pages, kFreePageMapRow, 700));
        EXPECT_TRUE(usageMapHas(pages, kFreePageMapRow, 1150));
        EXPECT_EQ(allocatePage(pages), 700u);
        EXPECT_EQ(allocatePage(pages), 1150u);
        releasePage(pages, 700);
        // The rest stay free in the file: the pages past the end are zero pages.
        for (PageNumber page = 16; page < pages.pageCount(); ++page)
            if (page != 300 && !usageMapHas(pages, kFreePageMapRow, page) && pages.read(page)[0] == 0)
                releasePage(pages, page);
        commitPages(file, db->channel(), pages, {});
    }
    testing::checkFile(file);
    auto db = Database::open(file);
    PageTransaction pages(db->channel());
    std::vector<PageNumber> free = usageMapPages(pages, kFreePageMapRow);
    EXPECT_TRUE(std::count(free.begin(), free.end(), 700u));
    EXPECT_FALSE(std::count(free.begin(), free.end(), 300u));
    EXPECT_GT(free.size(), 1000u);
}

constexpr size_t kPageSize = 4096;
constexpr size_t kMapRowSize = 69;  // the type, then 17 four-byte slots
constexpr size_t kLastSlot = 16;
constexpr PageNumber kPagesPerBitmapPage = (kPageSize - 4) * 8;

// Access writes some free-page maps in reference form with 0xFFFFFF80 in
// their last slot. This turns the inline map of a fixture copy into that
// form, its bits moved to a bitmap page appended to the file. Returns the
// offset of the map row in the file.
size_t writeFreePageMapInAccessReferenceForm(const std::filesystem::path& file)
{
    constexpr size_t kBitmapOffset = 4;
    std::vector<uint8_t> bytes = testing::fileBytes(file);
    const size_t mapPage = kPageSize * kFreePageMapRow.page;
    // Row 0 runs from its offset (low 13 bits of the first row pointer) to the end of the page.
    const size_t rowStart = mapPage + ((bytes[mapPage + 14] | bytes[mapPage + 15] << 8) & 0x1fff);
    EXPECT_EQ(mapPage + kPageSize - rowStart, kMapRowSize);
    EXPECT_EQ(bytes[rowStart], 0x00) << "the fixture's map is inline";
    auto u32At = [&](size_t at) {
        return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
    };
    auto putU32 = [&](size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
    };

    const uint32_t bitmapPageNumber = uint32_t(bytes.size() / kPageSize);
    std::vector<uint8_t> bitmapPage(kPageSize, 0);
    bitmapPage[0] = kPageTypeUsageMap;
    bitmapPage[1] = 0x01;
    const uint32_t windowStart = u32At(rowStart + 1);
    for (size_t bit = 0; bit < (kMapRowSize - 5) * 8; ++bit) {
        const uint32_t page = windowStart + uint32_t(bit);
        if ((bytes[rowStart + 5 + bit / 8] >> (bit % 8) & 1) && page != bitmapPageNumber)
            bitmapPage[kBitmapOffset + page / 8] |= uint8_t(1u << (page % 8));
    }
    std::fill(bytes.begin() + long(rowStart), bytes.begin() + long(rowStart + kMapRowSize), 0);
    bytes[rowStart] = 0x01;
    putU32(rowStart + 1, bitmapPageNumber);
    putU32(rowStart + 1 + kLastSlot * 4, 0xFFFFFF80u);
    bytes.insert(bytes.end(), bitmapPage.begin(), bitmapPage.end());
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
    return rowStart;
}

TEST(FreePageMapTest, AccessReferenceFormWithNoPageInItsLastSlotIsReadWrittenAndCompacted)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = testing::copyFixture("overflowTestV2000.mdb");  // pages 29, 30 and 32 are free
    const size_t mapRow = writeFreePageMapInAccessReferenceForm(file);
    const std::vector<uint8_t> before = testing::fileBytes(file);
    const std::vector<uint8_t> mapBefore(before.begin() + long(mapRow), before.begin() + long(mapRow + kMapRowSize));
    ASSERT_NO_THROW(testing::checkFile(file));

    std::vector<RowId> rows;
    {
        auto editor = DatabaseEditor::open(file);
        editor->createTable("备忘", {{"编号", ColumnType::Long, 0, true}, {"内容", ColumnType::Memo}},
                            {{"PrimaryKey", {"编号"}, true}});
        std::vector<std::vector<ColumnValue>> values;
        for (int i = 0; i < 40; ++i)
            values.push_back({{"内容", std::string(3000, char('a' + i % 26))}});
        rows = editor->insertMany("备忘", values);
    }
    // The free pages went first, then the file grew; the map row kept every
    // byte: its bitmap page reaches all of these pages.
    const std::vector<uint8_t> afterInsert = testing::fileBytes(file);
    EXPECT_GT(afterInsert.size(), before.size() + 20 * kPageSize);
    EXPECT_EQ(std::vector<uint8_t>(afterInsert.begin() + long(mapRow), afterInsert.begin() + long(mapRow + kMapRowSize)),
              mapBefore);
    size_t freeAfterInsert = 0;
    {
        auto db = Database::open(file);
        PageTransaction pages(db->channel());
        for (PageNumber page : {29u, 30u, 32u})
            EXPECT_FALSE(usageMapHas(pages, kFreePageMapRow, page)) << page;
        freeAfterInsert = usageMapPages(pages, kFreePageMapRow).size();
    }
    ASSERT_NO_THROW(testing::checkFile(file));
    EXPECT_EQ(testing::readRows(file, "备忘").size(), 40u);

    // Deleting gives the long values' pages (one value each) back to the map.
    {
        auto editor = DatabaseEditor::open(file);
        for (size_t i = 0; i < rows.size(); i += 2)
            editor->remove("备忘", rows[i]);
    }
    ASSERT_NO_THROW(testing::checkFile(file));
    {
        auto db = Database::open(file);
        PageTransaction pages(db->channel());
        EXPECT_GE(usageMapPages(pages, kFreePageMapRow).size(), freeAfterInsert + 20);
        // A map growing into its empty slots takes a bitmap page there; the
        // slot that holds no page is never written.
        EXPECT_TRUE(setUsageMapBit(pages, kFreePageMapRow, kPagesPerBitmapPage + 3, true));
        EXPECT_FALSE(setUsageMapBit(pages, kFreePageMapRow, kLastSlot * kPagesPerBitmapPage + 3, true));
        const Page holder = pages.read(kFreePageMapRow.page);
        const size_t lastSlot = mapRow % kPageSize + 1 + kLastSlot * 4;
        EXPECT_EQ(std::vector<uint8_t>(holder.begin() + long(lastSlot), holder.begin() + long(lastSlot + 4)),
                  (std::vector<uint8_t>{0x80, 0xff, 0xff, 0xff}));
    }

    const auto compacted = file.parent_path() / "compacted.mdb";
    compactDatabase(file, compacted);
    ASSERT_NO_THROW(testing::checkFile(compacted));
    EXPECT_EQ(testing::readRows(compacted, "备忘").size(), 20u);
    testing::expectMdbtoolsAgrees(file);
}

}  // namespace
}  // namespace morvik::jet
