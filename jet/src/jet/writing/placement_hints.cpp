/*
 * Keeps three collections. untried_ holds listed pages nothing is known about, tooFullFor_ holds
 * the smallest row size each page refused, and listedBySize_ holds the listed pages among those,
 * ordered by that size. The methods move a listed page between untried_ and listedBySize_ as the
 * free-space map listing and refusals change. tooFullFor_ also covers pages that are not listed,
 * so what was learnt survives a page being unlisted and listed again.
 */
#include "jet/writing/placement_hints.h"

#include <limits>

namespace morvik::jet {

void PlacementHints::load(const std::vector<PageNumber>& listed)
{
    loaded_ = true;
    untried_.clear();
    listedBySize_.clear();
    for (PageNumber page : listed) {
        // A page already known too full goes back under its size, not among the untried pages.
        if (auto known = tooFullFor_.find(page); known != tooFullFor_.end())
            listedBySize_.emplace(known->second, page);
        else
            untried_.insert(page);
    }
}

void PlacementHints::setListed(PageNumber page, bool listed)
{
    // Before load, there are no listed sets to keep in step.
    if (!loaded_)
        return;
    auto known = tooFullFor_.find(page);
    if (!listed) {
        untried_.erase(page);
        if (known != tooFullFor_.end())
            listedBySize_.erase({known->second, page});
    } else if (known != tooFullFor_.end()) {
        listedBySize_.emplace(known->second, page);
    } else {
        untried_.insert(page);
    }
}

void PlacementHints::spaceFreedOn(PageNumber page)
{
    auto known = tooFullFor_.find(page);
    if (known == tooFullFor_.end())
        return;
    // Only a page that was listed returns to untried_.
    if (listedBySize_.erase({known->second, page}))
        untried_.insert(page);
    tooFullFor_.erase(known);
}

void PlacementHints::tooFullFor(PageNumber page, size_t rowSize)
{
    auto [known, added] = tooFullFor_.try_emplace(page, rowSize);
    // The page is listed if it was untried, or already in listedBySize_ under its old size. That
    // entry is erased before the size changes because the size is part of its key.
    const bool listed = untried_.erase(page) || (!added && listedBySize_.erase({known->second, page}));
    // The smaller size is kept. If page 9 refused 300 bytes and then 120, a 150-byte row also
    // counts as too big for it.
    if (!added)
        known->second = std::min(known->second, rowSize);
    if (listed)
        listedBySize_.emplace(known->second, page);
}

bool PlacementHints::knownTooFullFor(PageNumber page, size_t rowSize) const
{
    auto known = tooFullFor_.find(page);
    // A row the same size as, or bigger than, the smallest refused row would not fit either.
    return known != tooFullFor_.end() && rowSize >= known->second;
}

void PlacementHints::forget(PageNumber page)
{
    untried_.erase(page);
    if (auto known = tooFullFor_.find(page); known != tooFullFor_.end()) {
        listedBySize_.erase({known->second, page});
        tooFullFor_.erase(known);
    }
}

std::optional<PageNumber> PlacementHints::candidate(size_t rowSize, PageNumber except) const
{
    for (PageNumber page : untried_)
        if (page != except)
            return page;
    // Pages too full for some row bigger than this one.
    for (auto at = listedBySize_.upper_bound({rowSize, std::numeric_limits<PageNumber>::max()});
         at != listedBySize_.end(); ++at)
        if (at->second != except)
            return at->second;
    return std::nullopt;
}

}  // namespace morvik::jet
