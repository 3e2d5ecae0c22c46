// The pages one write operation changes, kept in memory until the operation
// is complete: reads see the operation's own changes, nothing reaches the
// file before commit (see database_editor), so a refused or failed operation
// leaves no trace.
#pragma once

#include <map>

#include "jet/storage/page_channel.h"

namespace morvik::jet {

class PageTransaction {
public:
    explicit PageTransaction(PageChannel& channel);

    uint32_t pageSize() const { return channel_->pageSize(); }
    // Pages in the file once the operation is committed.
    PageNumber pageCount() const { return pageCount_; }
    PageNumber originalPageCount() const { return originalPageCount_; }

    // A copy to change and write back.
    Page read(PageNumber number) const;
    // The page as it stands, without copying it; the bytes never change
    // (a later write replaces the page instead).
    PagePtr view(PageNumber number) const;
    void write(PageNumber number, Page page);
    // A new page at the end of the file.
    PageNumber append(Page page);

    const std::map<PageNumber, PagePtr>& changes() const { return changes_; }

private:
    PageChannel* channel_;
    PageNumber originalPageCount_;
    PageNumber pageCount_;
    std::map<PageNumber, PagePtr> changes_;
};

}  // namespace morvik::jet
