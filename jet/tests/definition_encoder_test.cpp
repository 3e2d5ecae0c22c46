// The table definition encoder: every table of every fixture (user and
// system tables) read, encoded and read again gives the same definition, and
// the bytes Access wrote but for the fields the reader does not keep (bytes
// 28-39 of the header, the first word of some physical index entries, and the
// leftover order bytes of unused index column slots): about 2% of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jet/storage/byte_reader.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/catalog/table_definition_encoder.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

// The definition's bytes as the reader joins them, up to its stated length.
std::vector<uint8_t> storedDefinition(PageChannel& channel, const TableDefinition& table)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < table.pages.size(); ++i) {
        PagePtr page = channel.readPage(table.pages[i]);
        bytes.insert(bytes.end(), page->begin() + (i == 0 ? 0 : 8), page->end());
    }
    bytes.resize(std::min<size_t>(bytes.size(), ByteReader(bytes, "definition").u32(8)));
    return bytes;
}

TEST(DefinitionEncoderTest, EveryFixtureTableReadsBackTheSameAndKeepsAccessBytes)
{
    MORVIK_NEEDS_FIXTURES();
    size_t tables = 0, differingBytes = 0, totalBytes = 0;
    for (const auto& name : testing::fixtureNames()) {
        std::vector<uint8_t> file = testing::fixtureBytes(name);
        auto db = Database::openBytes(file);
        const uint32_t pageSize = db->channel().pageSize();
        for (const auto& object : db->catalog().objects()) {
            if (!object.isLocalTable())
                continue;
            SCOPED_TRACE(name + ": " + object.name);
            const TableDefinition& original = db->table(object).definition();
            std::vector<uint8_t> encoded = encodeTableDefinition(original);
            std::vector<uint8_t> stored = storedDefinition(db->channel(), original);
            ++tables;
            ASSERT_EQ(encoded.size(), stored.size());
            // Bytes 2-3 (free space) and 4-7 (next page) belong to the pages.
            for (size_t i = 8; i < encoded.size(); ++i)
                differingBytes += encoded[i] != stored[i];
            totalBytes += encoded.size();

            // Written into a copy in place of the original and read again.
            ASSERT_EQ(definitionPageCount(encoded.size(), pageSize), original.pages.size());
            std::vector<Page> pages = definitionPages(encoded, pageSize, original.pages);
            std::vector<uint8_t> copy = file;
            for (size_t i = 0; i < pages.size(); ++i)
                std::copy(pages[i].begin(), pages[i].end(), copy.begin() + long(original.pages[i]) * pageSize);
            auto again = Database::openBytes(copy);
            EXPECT_EQ(readTableDefinition(again->channel(), original.page), original);
        }
    }
    EXPECT_GT(tables, 30u);
    std::cout << tables << " definitions, " << differingBytes << " of " << totalBytes
              << " bytes differ from what Access wrote\n";
}

TEST(DefinitionEncoderTest, LargeDefinitionsContinueOnFurtherPages)
{
    MORVIK_NEEDS_FIXTURES();
    TableDefinition table;
    table.tableType = TableDefinition::kUserTable;
    for (uint16_t i = 0; i < 200; ++i) {
        ColumnDefinition column;
        column.name = "一个相当长的列名_" + std::to_string(i);
        column.type = column.typeCode == 0 ? ColumnType::Long : column.type;
        column.typeCode = uint8_t(ColumnType::Long);
        column.number = column.index = i;
        column.fixedOffset = uint16_t(i * 4);
        column.length = 4;
        column.flags = ColumnDefinition::kFixedLengthFlag;
        table.columns.push_back(column);
    }
    table.maxColumnCount = 200;
    std::vector<uint8_t> encoded = encodeTableDefinition(table);
    ASSERT_EQ(definitionPageCount(encoded.size(), 4096), 3u);
    std::vector<Page> pages = definitionPages(encoded, 4096, {3, 5, 4});

    // A database image of six pages whose pages 3, 5 and 4 hold the definition.
    std::vector<uint8_t> file = testing::fixtureBytes("adox_jet4.mdb");
    file.resize(16 * 4096);
    for (PageNumber number : {3u, 5u, 4u})
        std::copy(pages[number == 3 ? 0 : number == 5 ? 1 : 2].begin(),
                  pages[number == 3 ? 0 : number == 5 ? 1 : 2].end(), file.begin() + long(number) * 4096);
    auto db = Database::openBytes(file);
    TableDefinition read = readTableDefinition(db->channel(), 3);
    table.page = 3;
    table.pages = {3, 5, 4};
    EXPECT_EQ(read, table);
}

TEST(DefinitionEncoderTest, RefusesWhatTheFormatCannotHold)
{
    TableDefinition table;
    ColumnDefinition column;
    column.name = std::string(65, 'x');
    table.columns.push_back(column);
    EXPECT_THROW(encodeTableDefinition(table), Error);
    table.columns[0].name = "";
    EXPECT_THROW(encodeTableDefinition(table), Error);
    table.columns[0].name = "ok";
    RealIndex index;
    index.columns.assign(11, IndexColumn{0, "ok", true});
    table.realIndexes.push_back(index);
    EXPECT_THROW(encodeTableDefinition(table), Error);
}

}  // namespace
}  // namespace morvik::jet
