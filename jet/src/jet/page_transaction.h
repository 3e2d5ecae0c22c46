// The pages one write operation changes, kept in memory until the operation
// is complete: reads see the operation's own changes, nothing reaches the
// file before commit (see database_editor), so a refused or failed operation
// leaves no trace.
#pragma once

#include <map>

#include "jet/page_channel.h"

namespace morvik::jet {

class PageTransaction {
public:
    explicit PageTransaction(PageChannel& channel);

    uint32_t pageSize() const { return channel_->pageSize(); }
    // Pages in the file once the operation is committed.
    PageNumber pageCount() const { return pageCount_; }
    PageNumber originalPageCount() const { return originalPageCount_; }

    Page read(PageNumber number) const;
    void write(PageNumber number, Page page);
    // A new page at the end of the file.
    PageNumber append(Page page);

    const std::map<PageNumber, Page>& changes() const { return changes_; }

private:
    PageChannel* channel_;
    PageNumber originalPageCount_;
    PageNumber pageCount_;
    std::map<PageNumber, Page> changes_;
};

}  // namespace morvik::jet
