/*
 * Keeps the pages one operation changes in a map keyed by page number. Reads check that map before
 * the channel, and appends only raise the transaction's own page count, so the channel is never
 * written here.
 */
#include "jet/storage/page_transaction.h"

#include <string>

#include "jet/error.h"

namespace morvik::jet {

PageTransaction::PageTransaction(PageChannel& channel)
    : channel_(&channel), originalPageCount_(channel.pageCount()), pageCount_(channel.pageCount())
{
}

Page PageTransaction::read(PageNumber number) const
{
    return *view(number);
}

PagePtr PageTransaction::view(PageNumber number) const
{
    if (auto changed = changes_.find(number); changed != changes_.end())
        return changed->second;
    return channel_->readPage(number);
}

void PageTransaction::write(PageNumber number, Page page)
{
    if (page.size() != pageSize())
        throw Error(ErrorKind::Corrupt, "a page write must be exactly one page long");
    if (number >= pageCount_)
        throw Error(ErrorKind::Corrupt, "page " + std::to_string(number) + " lies past the end of the file");
    changes_[number] = std::make_shared<const Page>(std::move(page));
}

PageNumber PageTransaction::append(Page page)
{
    // The count is raised before write, so write's range check accepts the new page as inside the
    // file.
    PageNumber number = pageCount_++;
    write(number, std::move(page));
    return number;
}

}  // namespace morvik::jet
