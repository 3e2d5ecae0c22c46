// Files the engine must refuse, each with an error that names the reason:
// never a crash, a hang or an unbounded allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "jet/rows/data_page.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/rows/row_layout.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

using testing::fixtureBytes;
using Bytes = std::vector<uint8_t>;
constexpr size_t kPage = 4096;

void put32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = uint8_t(value >> (8 * i));
}

// The first live row of the catalog.
RowId firstCatalogRow(const Bytes& bytes)
{
    auto db = Database::openBytes(bytes);
    return db->catalog().systemTable().rowIds().at(0);
}

// A memo or OLE value stored as a chain of long-value rows: the file offset
// of the first row of its chain and the pointer to that row.
std::pair<size_t, uint32_t> firstLongValueChain(const Bytes& bytes)
{
    auto db = Database::openBytes(bytes);
    for (const auto& name : db->userTableNames()) {
        Table table = db->table(name);
        for (RowId id : table.rowIds()) {
            Row row = table.row(id);
            RowLayout layout(row.bytes(), table.definition());
            for (const auto& column : table.columns()) {
                if (!isLongValueType(column.type))
                    continue;
                auto field = layout.fieldBytes(column);
                if (!field)
                    continue;
                LongValueHeader header = readLongValueHeader(*field);
                if (header.storage != LongValueStorage::RowChain)
                    continue;
                RowId first = rowIdFromPointer(header.firstRowPointer);
                DataPage page(db->channel().readPage(first.page), first.page);
                return {first.page * kPage + page.slot(first.slot).start, header.firstRowPointer};
            }
        }
    }
    throw std::runtime_error("no chained long value in the fixture");
}

struct RefusedCase {
    const char* name;
    const char* fixture;  // the file the damage starts from; empty for none
    std::function<void(Bytes&)> damage;
    ErrorKind kind;
    const char* reason;  // a part of the message
};

class RefusedFileTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFileTest, RefusesWithAClearError)
{
    const RefusedCase& c = GetParam();
    if (std::strlen(c.fixture)) {
        MORVIK_NEEDS_FIXTURES();
    }
    Bytes bytes = std::strlen(c.fixture) ? fixtureBytes(c.fixture) : Bytes{};
    c.damage(bytes);
    try {
        readEverything(bytes);
        FAIL() << "the file was accepted";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
}

const RefusedCase kRefusedCases[] = {
    {"Empty", "", [](Bytes&) {}, ErrorKind::Empty, "empty"},
    {"TextFile", "", [](Bytes& b) { const char t[] = "id,name\n1,Anna\n"; b.assign(t, t + sizeof t - 1); },
     ErrorKind::NotJetFile, "not an Access database"},
    {"RandomBytes", "",
     [](Bytes& b) {
         std::mt19937 random(7);
         b.resize(3 * kPage);
         for (auto& byte : b)
             byte = uint8_t(random());
         b[0] = 0;
     },
     ErrorKind::NotJetFile, "not an Access database"},
    {"TruncatedInsideTheMagic", "delTestV2000.mdb", [](Bytes& b) { b.resize(10); }, ErrorKind::Truncated,
     "header page"},
    {"TruncatedInsideTheHeader", "delTestV2000.mdb", [](Bytes& b) { b.resize(2000); }, ErrorKind::Truncated,
     "header page"},
    {"TruncatedBeforeTheCatalog", "delTestV2000.mdb", [](Bytes& b) { b.resize(2 * kPage); },
     ErrorKind::Truncated, "page 2"},
    {"TruncatedInTheMiddle", "delTestV2000.mdb", [](Bytes& b) { b.resize(b.size() / 2); }, ErrorKind::Truncated,
     "lies outside the file"},
    {"TruncatedMidPage", "delTestV2000.mdb", [](Bytes& b) { b.resize(b.size() - kPage / 2); },
     ErrorKind::Truncated, "page"},
    {"Jet3Header", "delTestV2000.mdb", [](Bytes& b) { b[0x14] = 0; }, ErrorKind::UnsupportedVersion, "Jet 3"},
    {"UnknownVersionByte", "delTestV2000.mdb", [](Bytes& b) { b[0x14] = 7; }, ErrorKind::UnsupportedVersion,
     "unknown engine version 7"},
    {"AceNameWithJet4VersionByte", "delTestV2000.mdb",
     [](Bytes& b) { std::memcpy(b.data() + 4, "Standard ACE DB", 16); }, ErrorKind::UnsupportedVersion,
     "unknown engine version 1"},
    {"PasswordSet", "delTestV2000.mdb", [](Bytes& b) { b[0x42] ^= 0x55; }, ErrorKind::PasswordProtected,
     "password"},
    {"Encrypted", "delTestV2000.mdb", [](Bytes& b) { b[0x3e] ^= 0x01; }, ErrorKind::Encrypted, "encrypted"},
    {"DefinitionPointsOutsideTheFile", "delTestV2000.mdb", [](Bytes& b) { put32(b, 2 * kPage + 4, 0x00ffffff); },
     ErrorKind::Truncated, "outside the file"},
    {"DefinitionChainLoops", "delTestV2000.mdb", [](Bytes& b) { put32(b, 2 * kPage + 4, 2); },
     ErrorKind::Corrupt, "loops"},
    {"RowOffsetPastItsPage", "delTestV2000.mdb",
     [](Bytes& b) {
         RowId row = firstCatalogRow(b);
         size_t at = row.page * kPage + DataPage::kRowTableOffset + row.slot * 2u;
         b[at] = 0xff;
         b[at + 1] = 0x1f;
     },
     ErrorKind::Corrupt, "outside the page"},
    {"RowCountPastThePage", "delTestV2000.mdb",
     [](Bytes& b) {
         RowId row = firstCatalogRow(b);
         b[row.page * kPage + DataPage::kRowCountOffset + 1] = 0x40;
     },
     ErrorKind::Corrupt, "more than fit"},
    {"LongValueChainLoops", "test2V2000.mdb",
     [](Bytes& b) {
         auto [rowOffset, pointer] = firstLongValueChain(b);
         put32(b, rowOffset, pointer);  // the first row now names itself as the next
     },
     ErrorKind::Corrupt, "loops"},
    {"LongValueChainEndsEarly", "test2V2000.mdb",
     [](Bytes& b) {
         auto [rowOffset, pointer] = firstLongValueChain(b);
         put32(b, rowOffset, 0);  // the chain now ends after its first row
     },
     ErrorKind::Corrupt, "chain ends"},
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Damage, RefusedFileTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedFileTest, MissingFileAndDirectory)
{
    EXPECT_THROW(Database::open("/nonexistent/file.mdb"), Error);
    try {
        Database::open("/tmp");
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Io);
    }
}

// Every single-byte change in the structural pages either reads or is refused
// with an Error: nothing else escapes, and nothing hangs.
TEST(RefusedFileTest, ByteFlipsInStructuresGiveErrorsOnly)
{
    MORVIK_NEEDS_FIXTURES();
    const Bytes original = fixtureBytes("delTestV2000.mdb");
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        Bytes bytes = original;
        size_t page = 1 + random() % (bytes.size() / kPage - 1);
        size_t at = page * kPage + random() % kPage;
        bytes[at] = uint8_t(random());
        try {
            readEverything(bytes);
        } catch (const Error&) {
        }
    }
}

}  // namespace
}  // namespace morvik::jet
