// Design statements carried out on real files: DROP TABLE gives every page
// of the table back and leaves the rest untouched; SET/DROP DEFAULT stores
// the DefaultValue property that later inserts use. Each written file passes
// the structure check and mdbtools reads it as our reader does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/storage/page_channel.h"
#include "jet/sql/sql_session.h"
#include "jet/structure_check.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet::sql {
namespace {


using testing::errorOf;

// Reopens the file on every call, so the count reflects only what the last editor left on disk.
size_t freePages(const std::filesystem::path& file)
{
    auto db = Database::open(file);
    return checkStructure(*db).freePages;
}

TEST(DesignChangeTest, DropTableGivesEveryPageBack)
{
    MORVIK_NEEDS_FIXTURES();
    // The every-type table holds rows with long values in all three forms.
    const auto file = testing::everyTypeDatabase();
    {
        // The braces close the editor before the file is checked and counted, so what follows
        // reads the file as it was left.
        auto editor = DatabaseEditor::open(file);
        // Notes grows by 90 characters per row, up to 10710 at i=119. Blob cycles through 0, 5000
        // and 10000 bytes with i%3: row 0 has both values empty, and row 2 has 180 characters and
        // 10000 bytes.
        for (int i = 0; i < 120; ++i)
            editor->insert(testing::kEveryTypeTable, {{"Name", std::string("row ") + std::to_string(i)},
                                                      {"Notes", std::string(size_t(i) * 90, 'n')},
                                                      {"Blob", Bytes(size_t(i % 3) * 5000, uint8_t(i))}});
    }
    testing::checkFile(file);
    // Taken after the inserts, so the later comparison measures only what the drop gave back.
    const size_t freeBefore = freePages(file);
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        // A design statement reports no changed rows, even though the table held 120.
        EXPECT_EQ(session.run("DROP TABLE [test]").changes, 0);
        // The session knows the table is gone.
        EXPECT_NE(errorOf(session, "SELECT * FROM test").find("no such table"), std::string::npos);
    }
    auto db = Database::open(file);
    EXPECT_EQ(db->catalog().findTable("test"), nullptr);
    // Data pages, long-value pages, the definition and the maps all came back.
    EXPECT_GT(checkStructure(*db).freePages, freeBefore + 20);
    testing::checkFile(file);
    testing::expectMdbtoolsAgrees(file);

    // The freed pages serve the next writes.
    const auto sizeBefore = std::filesystem::file_size(file);
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        session.run("CREATE TABLE Fresh (Id COUNTER PRIMARY KEY, Notes MEMO)");
        // Fifty memos of 2000 characters each, about 100000 characters in all, enough to need many
        // pages.
        for (int i = 0; i < 50; ++i)
            session.run("INSERT INTO Fresh (Notes) VALUES ('" + std::string(2000, 'x') + "')");
    }
    // An unchanged size means every page the new table and its values took came from the freed
    // ones rather than from the end of the file.
    EXPECT_EQ(std::filesystem::file_size(file), sizeBefore);
    testing::checkFile(file);
}

TEST(DesignChangeTest, DropTableRefusalsChangeNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("indexTestV2000.mdb");
    const auto before = testing::fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    // Each pair is a statement and a fragment its error must contain. The first two refusals name
    // the relationship that ties the table to another.
    const std::pair<const char*, const char*> cases[] = {
        {"DROP TABLE Table1", "relationship Table2Table1"},
        {"DROP TABLE Table3", "relationship Table3Table1"},
        {"DROP TABLE MSysObjects", "the database's own tables"},
        {"DROP TABLE [No Such]", "no table named No Such"},
    };
    for (const auto& [sql, reason] : cases)
        EXPECT_NE(errorOf(session, sql).find(reason), std::string::npos) << sql << ": " << errorOf(session, sql);
    // Closing the editor first makes the byte comparison include anything it writes when it
    // closes.
    editor.reset();
    EXPECT_EQ(testing::fileBytes(file), before);
}

TEST(DesignChangeTest, DefaultValueIsStoredUsedAndRemoved)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::everyTypeDatabase();
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        // The default mixes double quotes, CJK and single quotes. The property keeps the quoted
        // expression, while the inserted row gets the unquoted text.
        session.run("ALTER TABLE [test] ALTER COLUMN [Name] SET DEFAULT \"无名 'x'\"");
        // Unbracketed names and ALTER without COLUMN are accepted as well.
        session.run("ALTER TABLE test ALTER Int SET DEFAULT 42");
        // Only Small is given a value, so Name and Int take their defaults.
        session.run("INSERT INTO test (Small) VALUES (1)");
    }
    {
        auto db = Database::open(file);
        const auto properties = db->properties(*db->catalog().findTable("test"));
        EXPECT_EQ(properties.column("Name").value("DefaultValue"), Value(std::string("\"无名 'x'\"")));
        EXPECT_EQ(properties.column("Int").value("DefaultValue"), Value(std::string("42")));
    }
    const auto rows = testing::readRows(file, testing::kEveryTypeTable);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[11], Value(std::string("无名 'x'")));  // Name
    EXPECT_EQ(rows[0].values[3], Value(int16_t(42)));              // Int
    testing::checkFile(file);
    testing::expectMdbtoolsAgrees(file);

    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        session.run("ALTER TABLE test ALTER Int DROP DEFAULT");
        // This second row, read at index 1 below, is inserted after the default is dropped, so its
        // Int stays null.
        session.run("INSERT INTO test (Small) VALUES (2)");
    }
    auto db = Database::open(file);
    EXPECT_TRUE(db->properties(*db->catalog().findTable("test")).column("Int").value("DefaultValue").isNull());
    EXPECT_TRUE(testing::readRows(file, testing::kEveryTypeTable)[1].values[3].isNull());
    testing::checkFile(file);
}

TEST(DesignChangeTest, DefaultRefusalsChangeNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::everyTypeDatabase();
    const auto before = testing::fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    // Int rejects text it cannot hold and Small rejects 70000; each message must name the column.
    const std::pair<const char*, const char*> cases[] = {
        {"ALTER TABLE test ALTER Int SET DEFAULT 'many'", "Int"},
        {"ALTER TABLE test ALTER Small SET DEFAULT 70000", "Small"},
        {"ALTER TABLE test ALTER Nothing SET DEFAULT 1", "no column Nothing"},
        {"ALTER TABLE Nothing ALTER Int SET DEFAULT 1", "no table named Nothing"},
        {"ALTER TABLE MSysObjects ALTER Name SET DEFAULT 'x'", "the database's own tables"},
    };
    for (const auto& [sql, reason] : cases)
        EXPECT_NE(errorOf(session, sql).find(reason), std::string::npos) << sql << ": " << errorOf(session, sql);
    editor.reset();
    EXPECT_EQ(testing::fileBytes(file), before);
}

TEST(DesignChangeTest, CreateTableMakesATableToBrowseAndEdit)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("testV2000.mdb");
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        // Names with spaces or CJK need brackets. The statement also covers DEFAULT, NOT NULL and
        // a named UNIQUE constraint in one go.
        session.run("CREATE TABLE [订单 明细] (Id COUNTER PRIMARY KEY, [Name] TEXT(40) NOT NULL DEFAULT \"无名\", "
                    "Qty SHORT DEFAULT 1, Total CURRENCY, Paid YESNO, Day DATETIME, Notes MEMO, Pic LONGBINARY, "
                    "Code GUID, Amount DECIMAL(10, 2), Raw BINARY(8), Ratio SINGLE, Big DOUBLE, B BYTE, "
                    "CONSTRAINT [By Name] UNIQUE ([Name]))");
        // Name and Qty are left out, so row 0 must get 无名 and 1, and the counter gives it Id 1.
        session.run("INSERT INTO [订单 明细] (Total, Paid, Day, Notes) VALUES (12.5, True, #2024-05-31#, 'n')");
        session.run("INSERT INTO [订单 明细] ([Name], Qty) VALUES ('张三', 3)");
        // NOT NULL is kept: an explicit null is refused.
        EXPECT_NE(errorOf(session, "UPDATE [订单 明细] SET [Name] = NULL").find("Name"), std::string::npos);
    }
    auto db = Database::open(file);
    Table table = db->table("订单 明细");
    // Pairs each SQL type with the stored type: SHORT becomes Integer, YESNO Boolean, LONGBINARY
    // Ole, DECIMAL Numeric, and COUNTER Long, with the autonumber flag checked below.
    const std::pair<const char*, ColumnType> types[] = {
        {"Id", ColumnType::Long},       {"Name", ColumnType::Text},    {"Qty", ColumnType::Integer},
        {"Total", ColumnType::Currency}, {"Paid", ColumnType::Boolean}, {"Day", ColumnType::DateTime},
        {"Notes", ColumnType::Memo},    {"Pic", ColumnType::Ole},      {"Code", ColumnType::Guid},
        {"Amount", ColumnType::Numeric}, {"Raw", ColumnType::Binary},  {"Ratio", ColumnType::Single},
        {"Big", ColumnType::Double},    {"B", ColumnType::Byte},
    };
    // An ASSERT, so a different column count stops the test before the indexed loop below.
    ASSERT_EQ(table.columns().size(), std::size(types));
    for (size_t i = 0; i < std::size(types); ++i) {
        EXPECT_EQ(table.columns()[i].name, types[i].first);
        EXPECT_EQ(table.columns()[i].type, types[i].second) << types[i].first;
    }
    EXPECT_TRUE(table.columns()[0].isAutoNumber());
    EXPECT_EQ(table.columns()[1].maxLength(), 40u);
    std::vector<std::string> indexes;
    for (const auto& index : table.definition().indexes)
        indexes.push_back(index.name + (index.isPrimaryKey() ? " primary" : "") + (index.unique ? " unique" : ""));
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(indexes, (std::vector<std::string>{"By Name unique", "PrimaryKey primary unique"}));

    const auto properties = db->properties(*db->catalog().findTable("订单 明细"));
    EXPECT_EQ(properties.column("Name").value("DefaultValue"), Value(std::string("\"无名\"")));
    // NOT NULL is stored as the Required property.
    EXPECT_EQ(properties.column("Name").value("Required"), Value(true));

    const auto rows = testing::readRows(file, "订单 明细");
    ASSERT_EQ(rows.size(), 2u);
    // Ids 1 and 2 show the counter starts at 1 and counts up by one per insert.
    EXPECT_EQ(rows[0].values[0], Value(int32_t(1)));
    EXPECT_EQ(rows[0].values[1], Value(std::string("无名")));  // the default
    EXPECT_EQ(rows[0].values[2], Value(int16_t(1)));
    EXPECT_EQ(rows[1].values[0], Value(int32_t(2)));
    EXPECT_EQ(rows[1].values[1], Value(std::string("张三")));
    testing::checkFile(file);
    testing::expectMdbtoolsAgrees(file);
}

TEST(DesignChangeTest, CreateTableRefusalsChangeNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("testV2000.mdb");
    const auto before = testing::fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    // Table1 already exists in this fixture. A text default does not suit a LONG column, a Memo
    // column cannot be the key, and UNIQUE names C, a column the table lacks.
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE TABLE Table1 (A LONG)", "already exists"},
        {"CREATE TABLE T (A LONG DEFAULT 'x')", "A"},
        {"CREATE TABLE T (A MEMO PRIMARY KEY)", "Memo"},
        {"CREATE TABLE T (A TEXT(10), B LONG, UNIQUE (C))", "does not have"},
    };
    for (const auto& [sql, reason] : cases)
        EXPECT_NE(errorOf(session, sql).find(reason), std::string::npos) << sql << ": " << errorOf(session, sql);
    editor.reset();
    EXPECT_EQ(testing::fileBytes(file), before);
}

}  // namespace
}  // namespace morvik::jet::sql
