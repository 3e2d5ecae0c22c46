// The page channel: bounds, the bounded cache, and writes that never change
// a page a reader still holds.
#include <gtest/gtest.h>

#include "jet/error.h"
#include "jet/storage/page_channel.h"

namespace morvik::jet {
namespace {

constexpr uint32_t kPage = kJet4Format.pageSize;

PageChannel channelOver(size_t pages, size_t cachePages)
{
    std::vector<uint8_t> bytes(pages * kPage);
    for (size_t page = 0; page < pages; ++page)
        bytes[page * kPage] = uint8_t(page);
    return PageChannel(std::make_unique<MemoryPageSource>(std::move(bytes)), kJet4Format, cachePages);
}

TEST(PageChannelTest, RefusesPagesOutsideTheFile)
{
    std::vector<uint8_t> bytes(3 * kPage + 100);  // a partial last page does not count
    PageChannel channel(std::make_unique<MemoryPageSource>(std::move(bytes)), kJet4Format);
    EXPECT_EQ(channel.pageCount(), 3u);
    EXPECT_NO_THROW(channel.readPage(2));
    try {
        channel.readPage(3);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Truncated);
    }
}

TEST(PageChannelTest, CacheIsBoundedAndKeepsRecentPages)
{
    PageChannel channel = channelOver(10, 3);
    for (PageNumber page : {0u, 1u, 2u, 0u, 1u, 2u})
        channel.readPage(page);
    EXPECT_EQ(channel.sourceReads(), 3u);
    channel.readPage(3);  // evicts page 0, the least recently used
    channel.readPage(2);
    EXPECT_EQ(channel.sourceReads(), 4u);
    channel.readPage(0);
    EXPECT_EQ(channel.sourceReads(), 5u);
    EXPECT_EQ((*channel.readPage(0))[0], 0);
}

TEST(PageChannelTest, WritesReplaceThePageForLaterReaders)
{
    PageChannel channel = channelOver(4, 8);
    PagePtr before = channel.readPage(1);
    std::vector<uint8_t> changed(kPage, 0xab);
    channel.writePage(1, changed);
    EXPECT_EQ((*before)[0], 1) << "a page held by a reader must not change";
    EXPECT_EQ((*channel.readPage(1))[0], 0xab);

    channel.writePage(4, changed);  // appending one page grows the file
    EXPECT_EQ(channel.pageCount(), 5u);
    EXPECT_THROW(channel.writePage(7, changed), Error);  // no gaps
    EXPECT_THROW(channel.writePage(2, std::vector<uint8_t>(10)), Error);
}

}  // namespace
}  // namespace morvik::jet
