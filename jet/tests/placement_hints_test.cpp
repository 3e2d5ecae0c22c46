// The search order for a new row's page across operations: pages nothing is
// known about first, then pages only found too full for bigger rows; a page
// that lost rows is tried again; a page off the free-space map never.
#include <gtest/gtest.h>

#include "jet/writing/placement_hints.h"

using namespace morvik::jet;

namespace {

std::vector<PageNumber> offered(PlacementHints& hints, size_t rowSize, PageNumber except = 0)
{
    // Each offered page is reported too full, as a writer would on a full page.
    std::vector<PageNumber> pages;
    while (auto page = hints.candidate(rowSize, except)) {
        pages.push_back(*page);
        hints.tooFullFor(*page, rowSize);
        if (pages.size() > 100)
            break;  // would loop
    }
    return pages;
}

}  // namespace

TEST(PlacementHints, OffersEachListedPageOnceForARowSize)
{
    PlacementHints hints;
    hints.load({7, 3, 12});
    EXPECT_EQ(offered(hints, 100, 12), (std::vector<PageNumber>{3, 7}));
    EXPECT_EQ(offered(hints, 100), (std::vector<PageNumber>{12}));
    EXPECT_TRUE(offered(hints, 150).empty());
    EXPECT_TRUE(hints.knownTooFullFor(3, 100));
    EXPECT_FALSE(hints.knownTooFullFor(3, 99));
    // A smaller row may still fit where a bigger one did not.
    EXPECT_EQ(offered(hints, 60), (std::vector<PageNumber>{3, 7, 12}));
    EXPECT_TRUE(offered(hints, 80).empty());
}

TEST(PlacementHints, FreedPagesComeBackAndUnlistedPagesStayOut)
{
    PlacementHints hints;
    hints.load({3, 7});
    EXPECT_EQ(offered(hints, 100), (std::vector<PageNumber>{3, 7}));
    hints.spaceFreedOn(7);
    EXPECT_EQ(offered(hints, 100), (std::vector<PageNumber>{7}));

    hints.setListed(3, false);
    hints.spaceFreedOn(3);
    EXPECT_TRUE(offered(hints, 100).empty());
    hints.setListed(3, true);
    EXPECT_EQ(offered(hints, 100), (std::vector<PageNumber>{3}));
    hints.forget(7);  // not the table's page after all
    EXPECT_EQ(offered(hints, 50), (std::vector<PageNumber>{3}));
}

TEST(PlacementHints, ListingChangesBeforeLoadingAreLeftToTheMap)
{
    PlacementHints hints;
    hints.setListed(5, true);  // not loaded: the map itself is read later
    EXPECT_FALSE(hints.candidate(10, 0));
    hints.load({9});
    EXPECT_EQ(offered(hints, 10), (std::vector<PageNumber>{9}));
}
