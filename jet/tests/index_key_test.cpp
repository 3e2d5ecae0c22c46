// Index keys: for every index of every fixture, the key our encoder builds
// for each live row is the key Access stored for that row, byte for byte.
#include <gtest/gtest.h>

#include <map>

#include "jet/database.h"
#include "jet/indexes/index_key.h"
#include "jet/indexes/index_page.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

using testing::fixture;

// Every leaf entry of the index, in stored order: down the first entries to
// the leftmost leaf, then along the leaf level.
std::vector<IndexEntry> storedEntries(PageChannel& channel, const RealIndex& index)
{
    auto read = [&](PageNumber number) { return decodeIndexPage(*channel.readPage(number), number); };
    IndexPage page = read(index.rootPage);
    while (!page.leaf) {
        if (page.entries.empty())
            throw std::runtime_error("empty intermediate index page " + std::to_string(page.number));
        page = read(page.entries.front().child);
    }
    std::vector<IndexEntry> entries;
    for (size_t pages = 1;; ++pages) {
        entries.insert(entries.end(), page.entries.begin(), page.entries.end());
        if (page.next == 0)
            return entries;
        if (pages > channel.pageCount())
            throw std::runtime_error("index leaf pages loop");
        page = read(page.next);
    }
}

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The row's values by position in the table's columns.
std::vector<Value> rowValues(const Table& table, RowId id)
{
    Row row = table.row(id);
    std::vector<Value> values;
    for (size_t position = 0; position < table.columns().size(); ++position)
        values.push_back(row.value(position));
    return values;
}

std::string describe(const TableDefinition& table, const RealIndex& index, const std::vector<Value>& values)
{
    std::string text;
    for (const auto& indexColumn : index.columns)
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (table.columns[i].number == indexColumn.columnNumber)
                text += " " + table.columns[i].name + "=" + (values[i].isNull() ? "null" : values[i].toText());
    return text;
}

bool allNull(const TableDefinition& table, const RealIndex& index, const std::vector<Value>& values)
{
    for (const auto& indexColumn : index.columns)
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (table.columns[i].number == indexColumn.columnNumber && !values[i].isNull())
                return false;
    return true;
}

struct Tally {
    size_t indexes = 0;
    size_t keys = 0;
    std::vector<std::string> notCompared;
};

// A column whose type this reader does not know yet (Date/Time Extended
// until its values are read) gives no key; every other index must.
bool overColumnOfUnknownType(const TableDefinition& table, const RealIndex& index)
{
    for (const auto& indexColumn : index.columns)
        for (const auto& column : table.columns)
            if (column.number == indexColumn.columnNumber && !isKnownColumnType(column.typeCode) &&
                !column.isComplex())
                return true;
    return false;
}

// Compares every row's key with the stored entry of that row.
void compareIndex(Database& db, const Table& table, size_t number, Tally& tally)
{
    const TableDefinition& definition = table.definition();
    const RealIndex& index = definition.realIndexes[number];
    SCOPED_TRACE(table.name() + " index " + std::to_string(number));
    const std::string reason = indexKeyUnsupportedReason(definition, index);
    if (!reason.empty() && overColumnOfUnknownType(definition, index)) {
        tally.notCompared.push_back(table.name() + " index " + std::to_string(number) + ": " + reason);
        return;
    }
    ASSERT_EQ(reason, "");

    std::map<RowId, std::vector<uint8_t>> stored;
    for (auto& entry : storedEntries(db.channel(), index))
        EXPECT_TRUE(stored.emplace(entry.row, std::move(entry.key)).second) << "two entries for " << entry.row.toString();

    size_t expectedEntries = 0;
    for (RowId id : table.rowIds()) {
        std::vector<Value> values = rowValues(table, id);
        auto found = stored.find(id);
        if ((index.flags & RealIndex::kIgnoreNullsFlag) && allNull(definition, index, values)) {
            EXPECT_EQ(found, stored.end()) << "a row of nulls in an index that ignores nulls";
            continue;
        }
        ++expectedEntries;
        if (found == stored.end()) {
            ADD_FAILURE() << "no stored entry for row " << id.toString();
            continue;
        }
        EXPECT_EQ(hex(encodeIndexKey(definition, index, values)), hex(found->second))
            << "row " << id.toString() << describe(definition, index, values);
        ++tally.keys;
    }
    EXPECT_EQ(stored.size(), expectedEntries) << "entries for rows that are not in the table";
    ++tally.indexes;
}

class StoredKeysTest : public ::testing::TestWithParam<std::string> {};

// The cases are listed before any test runs: without the folder there are
// none (the Jet 4 cases still say that the fixtures are missing).
std::vector<std::string> accdbFixturesIfPresent()
{
    return testing::missingFixturesMessage().empty() ? testing::accdbFixtureNames() : std::vector<std::string>{};
}

TEST_P(StoredKeysTest, EveryRowsKeyIsTheKeyAccessStored)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture(GetParam()));
    EXPECT_TRUE(canEncodeTextSortOrder(db->header()));
    Tally tally;
    for (const auto& object : db->catalog().objects()) {
        if (!object.isLocalTable())
            continue;
        Table table = db->table(object.name);
        for (size_t number = 0; number < table.definition().realIndexes.size(); ++number)
            compareIndex(*db, table, number, tally);
    }
    std::cout << GetParam() << ": " << tally.keys << " keys of " << tally.indexes << " indexes match\n";
    for (const auto& skipped : tally.notCompared)
        std::cout << "  not compared: " << skipped << "\n";
    EXPECT_GT(tally.keys, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StoredKeysTest,
                         ::testing::Values<std::string>("adox_jet4.mdb", "compIndexTestV2000.mdb", "delTestV2000.mdb",
                                           "fixedNumericTestV2000.mdb", "indexTestV2000.mdb",
                                           "overflowTestV2000.mdb", "test2V2000.mdb",
                                           "testUnicodeCompV2003.mdb", "testV2000.mdb"));

// Access 2007 keeps the legacy General sort order; 2010 and later write the
// newer one, though a file may still hold columns (or a whole database) in
// the legacy form.
INSTANTIATE_TEST_SUITE_P(Accdb, StoredKeysTest, ::testing::ValuesIn(accdbFixturesIfPresent()));

}  // namespace
}  // namespace morvik::jet
