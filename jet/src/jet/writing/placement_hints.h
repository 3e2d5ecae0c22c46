// What earlier writes learnt about where a table's rows fit, kept by the
// editor from one operation to the next so that a long run of inserts does
// not read the free-space map and every listed page again for each row.
//
// Hints only steer the search; every page is still checked (owned by the
// table, a data page, room for the row) before a row goes in, so a stale hint
// costs at most some space left unused, never a wrong write. The editor
// drops them when an operation fails or the schema changes.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "jet/storage/page_channel.h"

namespace morvik::jet {

class PlacementHints {
public:
    // The page that took the last row of this operation, tried first. Each
    // operation starts from the free-space map's lowest page, so single
    // inserts fill the space deletes left in page order.
    PageNumber lastPlaced = 0;

    bool loaded() const { return loaded_; }
    // The pages the table's free-space map lists.
    void load(const std::vector<PageNumber>& listed);
    // The writer changed the page's listing in the free-space map.
    void setListed(PageNumber page, bool listed);
    // Rows left the page (a delete, a row moved or shrunk): it may take
    // rows it was too full for before.
    void spaceFreedOn(PageNumber page);
    // The page could not take a row of rowSize bytes.
    void tooFullFor(PageNumber page, size_t rowSize);
    bool knownTooFullFor(PageNumber page, size_t rowSize) const;
    // The page turned out not to be one of the table's data pages.
    void forget(PageNumber page);

    // A listed page that may take a row of rowSize bytes, other than
    // `except`: first the pages nothing is known about, then those only
    // found too full for bigger rows. A page offered and then reported with
    // tooFullFor or forget is not offered again for this size.
    std::optional<PageNumber> candidate(size_t rowSize, PageNumber except) const;

private:
    bool loaded_ = false;
    std::set<PageNumber> untried_;
    std::map<PageNumber, size_t> tooFullFor_;             // smallest row found too big, any page
    std::set<std::pair<size_t, PageNumber>> listedBySize_;  // the listed pages of tooFullFor_
};

}  // namespace morvik::jet
