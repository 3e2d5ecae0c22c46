// All page traffic of one database goes through its page channel: it knows
// the page size and the number of pages, refuses pages outside the file and
// keeps recently used pages in one bounded cache. Pages are handed out as
// shared, immutable buffers so a decoded row can keep its page alive; a write
// replaces the cached buffer instead of changing one a reader still holds.
// For an encrypted database the channel holds its page codec: pages are
// decrypted as they come from the source and encrypted as they go to it, so
// everything above the channel (readers, writers, the journal, compaction)
// sees plain pages and the file never holds one.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "jet/storage/file_format.h"
#include "jet/storage/page_codec.h"
#include "jet/storage/page_source.h"

namespace morvik::jet {

using PageNumber = uint32_t;
using Page = std::vector<uint8_t>;
using PagePtr = std::shared_ptr<const Page>;

class PageChannel {
public:
    static constexpr size_t kDefaultCachePages = 512;

    // Pages are read as format lays them out; the readers above the channel
    // take their positions and limits from format().
    PageChannel(std::unique_ptr<PageSource> source, const FileFormat& format, size_t cachePages = kDefaultCachePages,
                std::shared_ptr<const PageCodec> codec = nullptr);

    const FileFormat& format() const { return *format_; }
    uint32_t pageSize() const { return pageSize_; }
    // Whole pages in the source; a trailing partial page does not count.
    PageNumber pageCount() const;
    uint64_t fileSize() const { return source_->size(); }

    // Throws Truncated for a page at or past the end of the file.
    PagePtr readPage(PageNumber number);
    void writePage(PageNumber number, std::span<const uint8_t> bytes);
    // A page as the file holds it (encrypted when the database is), past
    // the cache: what the journal keeps to put back.
    Page readStoredPage(PageNumber number);
    // Nothing for a database in the clear.
    const std::shared_ptr<const PageCodec>& codec() const { return codec_; }
    bool writable() const { return source_->writable(); }
    void flush() { source_->flush(); }
    void sync() { source_->sync(); }
    // Cuts the file back to fileSize bytes and forgets every cached page.
    void truncate(uint64_t fileSize);
    // For when the file changed behind the channel (a write undone).
    void forgetCachedPages();

    // Figures for benchmarks and tests: how many pages came from the source.
    uint64_t sourceReads() const { return sourceReads_; }

private:
    void remember(PageNumber number, PagePtr page);

    std::unique_ptr<PageSource> source_;
    std::shared_ptr<const PageCodec> codec_;
    const FileFormat* format_;
    uint32_t pageSize_;
    size_t cacheLimit_;
    std::list<PageNumber> recency_;  // most recent first
    struct Entry {
        PagePtr page;
        std::list<PageNumber>::iterator position;
    };
    std::unordered_map<PageNumber, Entry> cache_;
    uint64_t sourceReads_ = 0;
};

}  // namespace morvik::jet
