// Reading through the indexes Access built: the ordered walk (jettool walk)
// and lookups by key on fixture tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "command_output.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/indexes/index_reader.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

// Runs jettool with standard error merged into the returned text, so error messages can be
// searched in the same string; the exit status is written to status.
std::string run(const std::string& arguments, int& status)
{
    return testing::commandOutput(std::string(JETTOOL_PATH) + " " + arguments + " 2>&1", &status);
}

TEST(IndexReading, WalkFollowsTheIndexOrderDescendingAndOverSeveralPages)
{
    MORVIK_NEEDS_FIXTURES();
    // 512 rows in a descending index of three pages (an intermediate page and two leaves).
    auto db = Database::open(testing::fixture("compIndexTestV2000.mdb"));
    Table table = db->table("Table1");
    // Returns the row ids in the order of the index's entries, followed across all of its pages.
    std::vector<RowId> walked = rowsInIndexOrder(db->channel(), table.definition(), "cd_agente");
    ASSERT_EQ(walked.size(), 512u);
    // Descending: values from the largest, nulls last.
    for (size_t i = 1; i < walked.size(); ++i) {
        Value before = table.row(walked[i - 1]).value("CD_AGENTE"), after = table.row(walked[i]).value("CD_AGENTE");
        // A null as the later value is skipped. A non-null value after a null fails the next
        // assertion, so nulls can only come at the end.
        if (after.isNull())
            continue;
        ASSERT_FALSE(before.isNull()) << i;
        EXPECT_GT(before.as<int32_t>(), after.as<int32_t>());
    }
    EXPECT_TRUE(table.row(walked.back()).value("CD_AGENTE").isNull());

    int status = 0;
    // The order checks compare where each row's "ID" field first appears in the walk output.
    std::string out = run("walk '" + testing::fixture("testUnicodeCompV2003.mdb").string() + "' Table Unicode", status);
    EXPECT_EQ(status, 0);
    // The General sort order: letters with marks beside their base letters, Latin before Greek, Cyrillic, Han.
    EXPECT_LT(out.find("\"ID\":2,"), out.find("\"ID\":1,"));
    EXPECT_LT(out.find("\"ID\":1,"), out.find("\"ID\":7,"));
    EXPECT_LT(out.find("\"ID\":7,"), out.find("\"ID\":4,"));
    EXPECT_LT(out.find("\"ID\":4,"), out.find("\"ID\":3,"));
    EXPECT_LT(out.find("\"ID\":3,"), out.find("\"ID\":5,"));

    out = run("walk '" + testing::fixture("testUnicodeCompV2003.mdb").string() + "' Table Nope", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("no index named Nope"), std::string::npos) << out;
}

TEST(IndexReading, LookupByKeyFindsTheRows)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(testing::fixture("compIndexTestV2000.mdb"));
    Table table = db->table("Table1");
    // Each key must match exactly one row, and that row must carry the key.
    for (int32_t key : {19, 4813, 27}) {
        auto rows = findRowsByKey(db->channel(), table.definition(), "CD_AGENTE", {key});
        ASSERT_EQ(rows.size(), 1u) << key;
        EXPECT_EQ(table.row(rows[0]).value("CD_AGENTE").as<int32_t>(), key);
    }
    // A key that no row has gives an empty list, while an empty key list is an error.
    EXPECT_TRUE(findRowsByKey(db->channel(), table.definition(), "CD_AGENTE", {int32_t(-5)}).empty());
    EXPECT_THROW(findRowsByKey(db->channel(), table.definition(), "CD_AGENTE", {}), Error);

    auto catalog = Database::open(testing::fixture("indexTestV2000.mdb"));
    const TableDefinition& objects = catalog->catalog().systemTable().definition();
    const CatalogObject& table1 = *catalog->catalog().findTable("Table1");
    // This is a two-column key on the catalog's own table: the parent id and the table name in
    // upper case must find exactly the catalog row of Table1.
    EXPECT_EQ(findRowsByKey(catalog->channel(), objects, "ParentIdName", {table1.parentId, std::string("TABLE1")}),
              std::vector<RowId>{table1.row});
}

}  // namespace
}  // namespace morvik::jet
