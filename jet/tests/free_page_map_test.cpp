// The database's free-page map keeps reaching every page as the file grows:
// past the 512 pages its inline form covers it becomes a map of bitmap pages,
// and pages given back there are found again.
#include <gtest/gtest.h>

#include <algorithm>

#include "jet/database.h"
#include "jet/journal.h"
#include "jet/page_allocator.h"
#include "jet/page_source.h"
#include "jet/page_types.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

TEST(FreePageMapTest, GrowsPastItsInlineReachAndFindsPagesGivenBackThere)
{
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

}  // namespace
}  // namespace morvik::jet
