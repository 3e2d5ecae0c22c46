// Which format description a header page picks: by engine name and version
// byte together, so that an ACE file is never read with Jet's description or
// the reverse, and a version no description covers is left to the caller to
// refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jet/database.h"
#include "jet/storage/file_format.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

std::vector<uint8_t> headerNaming(std::string_view engineName, uint8_t versionByte)
{
    std::vector<uint8_t> page(kLargestPageSize, 0);
    std::memcpy(page.data() + kEngineNameOffset, engineName.data(), engineName.size());
    page[kVersionByteOffset] = versionByte;
    return page;
}

TEST(FileFormatTest, PicksTheDescriptionByEngineNameAndVersionByte)
{
    struct Case {
        std::string_view engine;
        uint8_t version;
        const FileFormat* expected;
    };
    const Case cases[] = {
        {kJetEngineName, 0, &kJet3Format},     {kJetEngineName, 1, &kJet4Format},
        {kAceEngineName, 2, &kAce2007Format},  {kAceEngineName, 3, &kAce2010Format},
        {kAceEngineName, 5, &kAce2016Format},  {kAceEngineName, 6, &kAce2019Format},
        {kAceEngineName, 1, nullptr},          // Jet 4's byte under ACE's name
        {kJetEngineName, 2, nullptr},          // ACE's byte under Jet's name
        {kAceEngineName, 4, nullptr},          // a byte no version we know writes
        {"Standard Jet DBX", 1, nullptr},      // the name must end where Jet's does
        {"MSISAM Database", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " version " + std::to_string(c.version));
        EXPECT_EQ(findFileFormat(headerNaming(c.engine, c.version)), c.expected);
    }
    EXPECT_EQ(findFileFormat(std::vector<uint8_t>(kVersionByteOffset, 0)), nullptr);
}

TEST(FileFormatTest, Jet4AndAceAreOpenedAndAceKeepsJet4sPages)
{
    for (const FileFormat* format : {&kJet4Format, &kAce2007Format, &kAce2010Format, &kAce2016Format, &kAce2019Format}) {
        SCOPED_TRACE(std::string(format->name));
        EXPECT_TRUE(format->opened);
    }
    EXPECT_FALSE(kJet3Format.opened);
    EXPECT_EQ(kAce2010Format.pageSize, kJet4Format.pageSize);
    EXPECT_EQ(kAce2010Format.dataPage.rowTableOffset, kJet4Format.dataPage.rowTableOffset);
    EXPECT_EQ(kJet4Format.indexPage.entriesOffset(), 480u);
}

TEST(FileFormatTest, AnOpenedDatabaseCarriesItsFormatToItsPages)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::openBytes(testing::fixtureBytes("delTestV2000.mdb"));
    EXPECT_EQ(&db->format(), &kJet4Format);
    EXPECT_EQ(&db->channel().format(), &kJet4Format);
    EXPECT_EQ(db->channel().pageSize(), 4096u);
}

}  // namespace
}  // namespace morvik::jet
