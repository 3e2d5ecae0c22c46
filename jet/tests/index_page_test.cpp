// Index pages as Access wrote them: every index page of every fixture
// decodes, its entries are in index order, and encoding the decoded page
// decodes to the same page; where Access shared the prefix our encoding
// shares (it does not always compress), the bytes are Access's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "jet/error.h"
#include "jet/indexes/index_page.h"
#include "jet/storage/page_types.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

// Each fixture is cut into pages of this size, and the integer division in the loop drops a
// trailing partial page.
constexpr uint32_t kPageSize = 4096;

TEST(IndexPage, EveryFixtureIndexPageDecodesInOrderAndEncodesBackToItsBytes)
{
    MORVIK_NEEDS_FIXTURES();
    size_t checked = 0, sameBytes = 0;
    for (const auto& name : testing::fixtureNames()) {
        std::vector<uint8_t> bytes = testing::fixtureBytes(name);
        for (size_t number = 0; number < bytes.size() / kPageSize; ++number) {
            std::span<const uint8_t> page(bytes.data() + number * kPageSize, kPageSize);
            // Only pages whose first byte marks an index leaf or an index node are checked; every
            // other page is skipped.
            if (page[0] != kPageTypeIndexLeaf && page[0] != kPageTypeIndexNode)
                continue;
            SCOPED_TRACE(name + " page " + std::to_string(number));
            IndexPage decoded = decodeIndexPage(page, PageNumber(number));
            // Each neighbouring pair must compare strictly less, so two equal entries fail just as
            // entries out of order do.
            for (size_t i = 1; i < decoded.entries.size(); ++i)
                EXPECT_EQ(compareIndexEntries(decoded.entries[i - 1], decoded.entries[i]), std::strong_ordering::less);
            Page encoded = encodeIndexPage(decoded, kPageSize);
            IndexPage again = decodeIndexPage(encoded, PageNumber(number));
            EXPECT_EQ(again.entries, decoded.entries);
            EXPECT_EQ(std::tie(again.leaf, again.table, again.previous, again.next, again.tail),
                      std::tie(decoded.leaf, decoded.table, decoded.previous, decoded.next, decoded.tail));
            // Bytes are compared only when the re-encoding chose the same shared prefix length as
            // Access. Otherwise the layouts differ, and only the decoded form was checked.
            if (again.prefixLength == decoded.prefixLength) {
                // Past the last stored entry byte the page is free space, which is not compared.
                size_t used = IndexPage::kEntriesOffset + storedEntryBytes(decoded);
                // Bytes 8 to 11 are left out of the comparison. The rest of the header and every
                // entry byte must match.
                EXPECT_TRUE(std::equal(page.begin(), page.begin() + 8, encoded.begin()));
                EXPECT_TRUE(std::equal(page.begin() + 12, page.begin() + long(used), encoded.begin() + 12));
                ++sameBytes;
            }
            ++checked;
        }
    }
    // These lower bounds keep the test from passing when the fixtures yield almost no index pages,
    // or when prefix sharing almost never matches Access.
    EXPECT_GT(checked, 100u);
    EXPECT_GT(sameBytes, 50u);
}

TEST(IndexPage, EntriesRoundTripWithSharedPrefixAndChildPages)
{
    IndexPage node;
    node.number = 9;
    node.leaf = false;
    node.table = 7;
    node.previous = 3;
    node.next = 4;
    node.tail = 5;
    // All 40 keys start 0x7f 0x80 0x00 and differ only in the fourth byte, so the encoder shares a
    // three-byte prefix. Because the page is not a leaf, each entry also carries a child page, 100
    // + i.
    for (uint8_t i = 0; i < 40; ++i)
        node.entries.push_back(IndexEntry{{0x7f, 0x80, 0x00, i}, RowId{0x012345u + i, uint16_t(i)}, 100u + i});
    Page bytes = encodeIndexPage(node, kPageSize);
    EXPECT_EQ(bytes[IndexPage::kPrefixLengthOffset], 3);
    IndexPage back = decodeIndexPage(bytes, 9);
    EXPECT_EQ(back.entries, node.entries);
    EXPECT_FALSE(back.leaf);
    EXPECT_EQ(back.tail, 5u);
    EXPECT_EQ(back.previous, 3u);
    EXPECT_EQ(back.next, 4u);
    EXPECT_EQ(back.table, 7u);
}

TEST(IndexPage, RefusesPagesThatDoNotDecodeAndEntriesThatDoNotFit)
{
    Page data(kPageSize, 0);
    data[0] = kPageTypeData;
    EXPECT_THROW(decodeIndexPage(data, 1), Error);

    Page shortEntry(kPageSize, 0);
    shortEntry[0] = kPageTypeIndexLeaf;
    shortEntry[IndexPage::kEntryMaskOffset] = 1u << 3;  // an entry of 3 bytes: no room for its row pointer
    EXPECT_THROW(decodeIndexPage(shortEntry, 1), Error);

    IndexPage full;
    // The keys are uint8_t(i), so entries 256 to 399 repeat the keys of entries 0 to 143 and
    // differ only by row. Four hundred 6-byte keys with their row pointers do not fit in 4096
    // bytes.
    for (uint32_t i = 0; i < 400; ++i)
        full.entries.push_back(IndexEntry{std::vector<uint8_t>(6, uint8_t(i)), RowId{i, 0}, 0});
    // fitsIndexPage lets a writer test the size before encoding, and encodeIndexPage throws on the
    // same page.
    EXPECT_FALSE(fitsIndexPage(full, kPageSize));
    EXPECT_THROW(encodeIndexPage(full, kPageSize), Error);
}

}  // namespace
}  // namespace morvik::jet
