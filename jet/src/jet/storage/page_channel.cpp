/*
 * Serves pages from a PageSource through a least-recently-used cache. cache_ maps a page number to
 * its shared buffer and its place in recency_, and every hit, read or write moves that page to the
 * front. Reads and writes check the page number against the file's size and pass every page except
 * page 0 through the codec, so the cache holds only decoded pages.
 */
#include "jet/storage/page_channel.h"

#include <string>

#include "jet/error.h"

namespace morvik::jet {

PageChannel::PageChannel(std::unique_ptr<PageSource> source, const FileFormat& format, size_t cachePages,
                         std::shared_ptr<const PageCodec> codec)
    : source_(std::move(source)), codec_(std::move(codec)), format_(&format), pageSize_(format.pageSize), cacheLimit_(cachePages == 0 ? 1 : cachePages)
{
}

PageNumber PageChannel::pageCount() const
{
    uint64_t pages = source_->size() / pageSize_;
    // A file of more than UINT32_MAX pages reports UINT32_MAX, the most a PageNumber holds.
    return pages > UINT32_MAX ? UINT32_MAX : PageNumber(pages);
}

PagePtr PageChannel::readPage(PageNumber number)
{
    if (auto hit = cache_.find(number); hit != cache_.end()) {
        // splice moves the node to the front without invalidating the iterator the cache entry
        // keeps.
        recency_.splice(recency_.begin(), recency_, hit->second.position);
        return hit->second.page;
    }
    if (number >= pageCount())
        throw Error(ErrorKind::Truncated, "page " + std::to_string(number) + " lies outside the file (" +
                                              std::to_string(pageCount()) + " pages)");
    auto page = std::make_shared<Page>(readStoredPage(number));
    if (codec_ && number != 0)
        codec_->decode(number, *page);
    remember(number, page);
    return page;
}

void PageChannel::writePage(PageNumber number, std::span<const uint8_t> bytes)
{
    if (bytes.size() != pageSize_)
        throw Error(ErrorKind::Corrupt, "a page write must be exactly one page long");
    // Writing page pageCount() appends one page; any number past it is refused.
    if (number > pageCount())
        throw Error(ErrorKind::Corrupt, "page " + std::to_string(number) + " would leave a gap in the file");
    if (codec_ && number != 0) {
        // The codec encodes a copy, so the caller's bytes and the cached page both stay decoded.
        Page stored(bytes.begin(), bytes.end());
        codec_->encode(number, stored);
        source_->write(uint64_t(number) * pageSize_, stored);
    } else {
        source_->write(uint64_t(number) * pageSize_, bytes);
    }
    if (auto old = cache_.find(number); old != cache_.end()) {
        recency_.erase(old->second.position);
        cache_.erase(old);
    }
    remember(number, std::make_shared<Page>(bytes.begin(), bytes.end()));
}

Page PageChannel::readStoredPage(PageNumber number)
{
    if (number >= pageCount())
        throw Error(ErrorKind::Truncated, "page " + std::to_string(number) + " lies outside the file (" +
                                              std::to_string(pageCount()) + " pages)");
    Page page(pageSize_);
    source_->read(uint64_t(number) * pageSize_, page);
    ++sourceReads_;
    return page;
}

void PageChannel::truncate(uint64_t fileSize)
{
    source_->truncate(fileSize);
    forgetCachedPages();
}

void PageChannel::forgetCachedPages()
{
    cache_.clear();
    recency_.clear();
}

void PageChannel::remember(PageNumber number, PagePtr page)
{
    // Evicts from the back, the least recently used, until there is room for one more entry.
    while (cache_.size() >= cacheLimit_) {
        cache_.erase(recency_.back());
        recency_.pop_back();
    }
    recency_.push_front(number);
    cache_.emplace(number, Entry{std::move(page), recency_.begin()});
}

}  // namespace morvik::jet
