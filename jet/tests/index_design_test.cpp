// CREATE INDEX and DROP INDEX on real files. An index Access built, dropped
// and made again by us holds the same entries byte for byte; new indexes on
// a table of thousands of rows pass the structure check (every entry against
// its row), walk in key order and stay exact through later writes; refused
// statements leave the file byte-identical; dropped indexes give their pages
// back and relationships keep pointing at the right index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "command_output.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/indexes/index_reader.h"
#include "jet/indexes/index_tree.h"
#include "jet/sql/sql_session.h"
#include "jet/structure_check.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet::sql {
namespace {

using jet::testing::commandOutput;

// The indexes mdb-schema lists for the table (its postgres dialect prints them).
std::string mdbSchemaIndexes(const std::filesystem::path& file, const std::string& table)
{
    return commandOutput("mdb-schema --indexes -T '" + table + "' '" + file.string() +
                    "' postgres 2>/dev/null | grep -E 'INDEX|PRIMARY KEY'");
}

std::string mdbJson(const std::filesystem::path& file, const std::string& table)
{
    return commandOutput("mdb-json '" + file.string() + "' '" + table + "' 2>/dev/null");
}

using testing::errorOf;

// Opens a fresh editor and session and runs the statements in order; the first one that throws
// stops the rest and fails the calling test. The editor is destroyed on return, before the caller
// reopens the file.
void run(const std::filesystem::path& file, const std::vector<std::string>& statements)
{
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    for (const std::string& sql : statements)
        session.run(sql);
}

// Forwards to findIndex, which throws Error when the table has no logical index of that name; the
// drop check in the first test relies on that.
const IndexDefinition& logicalIndex(const TableDefinition& table, const std::string& name)
{
    return findIndex(table, name);
}

// The entries of a logical index's tree, as stored.
std::vector<IndexEntry> storedEntries(Database& db, const std::string& table, const std::string& index)
{
    // The logical index only names a real index by number. Several logical indexes can share one
    // real index and its tree, so entries are read through that number. `at` throws if the number
    // is out of range.
    const TableDefinition& definition = db.table(table).definition();
    const RealIndex& real = definition.realIndexes.at(logicalIndex(definition, index).realIndex);
    PageTransaction pages(db.channel());
    // Walks the tree from its root page and returns its entries in stored order, so two trees
    // holding the same keys compare equal entry by entry.
    return IndexTree(pages, real.rootPage, real.ownedPagesPointer, definition.page, index).entries();
}

// Opens the file afresh and returns the structure check's free page count, so each call sees only
// what earlier statements committed.
size_t freePages(const std::filesystem::path& file)
{
    auto db = Database::open(file);
    return checkStructure(*db).freePages;
}

// For each case, the index Access built is read from the untouched fixture. A copy then has the
// index dropped and created again, and the copy must match that fixture byte for byte in its
// entries and field for field in its definition.
TEST(IndexDesignTest, RebuiltAccessIndexesHoldAccessKeys)
{
    MORVIK_NEEDS_FIXTURES();
    // Numbers (indexTestV2000), descending numbers (compIndexTestV2000, 512
    // rows over several pages) and text (testV2000): each index is dropped and
    // made again from its rows; its entries and its definition are Access's.
    const struct {
        const char* fixture;
        const char* table;
        const char* index;
        const char* create;
    } cases[] = {
        {"indexTestV2000.mdb", "Table1", "id", "CREATE INDEX id ON Table1 (id)"},
        {"compIndexTestV2000.mdb", "Table1", "CD_AGENTE", "CREATE INDEX CD_AGENTE ON Table1 (CD_AGENTE DESC)"},
        {"testV2000.mdb", "Table1", "B", "CREATE INDEX B ON Table1 (B)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.create);
        auto access = Database::open(testing::fixture(c.fixture));
        const std::vector<IndexEntry> expected = storedEntries(*access, c.table, c.index);
        const TableDefinition& original = access->table(c.table).definition();
        const RealIndex& originalReal = original.realIndexes.at(logicalIndex(original, c.index).realIndex);
        // An empty tree would make the entry comparison pass for nothing, so the fixture must hold
        // entries.
        ASSERT_FALSE(expected.empty());

        const auto file = testing::copyFixture(c.fixture);
        run(file, {std::string("DROP INDEX [") + c.index + "] ON " + c.table});
        {
            auto db = Database::open(file);
            // Once the index is dropped, the name no longer resolves.
            EXPECT_THROW(findIndex(db->table(c.table).definition(), c.index), Error);
        }
        // Checks the dropped-only state too, so a fault in DROP is caught before CREATE can hide
        // it.
        testing::checkFile(file);
        run(file, {c.create});

        auto db = Database::open(file);
        EXPECT_EQ(storedEntries(*db, c.table, c.index), expected);
        const TableDefinition& rebuilt = db->table(c.table).definition();
        const IndexDefinition& index = logicalIndex(rebuilt, c.index);
        const RealIndex& real = rebuilt.realIndexes.at(index.realIndex);
        // Columns with their directions and the real index flags must be the ones Access wrote,
        // not just the entries.
        EXPECT_EQ(real.columns, originalReal.columns);
        EXPECT_EQ(real.flags, originalReal.flags);
        EXPECT_EQ(rebuilt.indexes.size(), original.indexes.size());
        // Access keeps the logical indexes in name order; so do we.
        for (size_t i = 0; i < rebuilt.indexes.size(); ++i)
            EXPECT_EQ(rebuilt.indexes[i].name, original.indexes[i].name);
        testing::checkFile(file);
        testing::expectMdbtoolsAgrees(file);
        // The table's rows must be untouched by the drop and rebuild; the non-empty check keeps an
        // mdb-json failure from passing as two equal empty strings.
        const std::string rows = mdbJson(file, c.table);
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(rows, mdbJson(testing::fixture(c.fixture), c.table));
    }
}

// One row's ByQtyDay key parts and its row id, sorted in the test to give the expected index order
// without the index code.
struct Ordered {
    std::optional<int16_t> qty;
    double day;
    RowId id;
};

TEST(IndexDesignTest, NewIndexesOnThousandsOfRowsStayExact)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("testV2000.mdb");
    constexpr int kRows = 3000;
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        session.run("CREATE TABLE Orders (Id LONG, Name TEXT(40), Qty SHORT, Day DATETIME, Code TEXT(12), "
                    "Amount CURRENCY, Notes MEMO)");
        std::vector<std::vector<ColumnValue>> rows;
        for (int i = 0; i < kRows; ++i) {
            // Two rows in three get the Chinese prefix and the number (i * 7919) % 1000 repeats,
            // so names share keys: i = 1 gives "客户 919", i = 3 gives "Client 757".
            const std::string name = (i % 3 ? "客户 " : "Client ") + std::to_string((i * 7919) % 1000);
            // Ids run down from 3000 to 1 (i = 0 gives 3000), unique and opposite to insert order.
            std::vector<ColumnValue> row = {{"Id", int32_t(kRows - i)},
                                            {"Name", name},
                                            {"Day", DateTime{45000.0 + (i * 37) % 400}},
                                            {"Amount", Currency{int64_t(i) * 12345}},
                                            {"Notes", std::string(size_t(1 + i % 5) * 100, 'n')}};
            // Rows 0, 50, 100 … leave Qty null (60 rows); the rest take values from -40 to 56, so
            // Qty has many ties for Day to break.
            if (i % 50 != 0)
                row.push_back({"Qty", int16_t((i * 13) % 97 - 40)});
            // Every fourth row leaves Code null (750 of 3000); the other codes "C" + i are all
            // different.
            if (i % 4 != 0)
                row.push_back({"Code", "C" + std::to_string(i)});
            rows.push_back(std::move(row));
        }
        // All rows go in before any index exists, so each CREATE INDEX below must build its tree
        // from rows already stored.
        editor->insertMany("Orders", rows);
    }
    const auto sizeBefore = std::filesystem::file_size(file);
    run(file, {
                  "CREATE INDEX ByName ON Orders (Name)",
                  "CREATE INDEX ByQtyDay ON Orders (Qty DESC, Day ASC)",
                  "CREATE UNIQUE INDEX ByCode ON Orders (Code) WITH IGNORE NULL",
                  "CREATE INDEX ByAmount ON Orders (Amount) WITH DISALLOW NULL",
                  "CREATE INDEX PrimaryKey ON Orders (Id) WITH PRIMARY",
              });
    // Several thousand keys take several pages each: the tree has levels.
    EXPECT_GT(std::filesystem::file_size(file), sizeBefore + 5 * 4096);
    {
        auto db = Database::open(file);
        const TableDefinition& table = db->table("Orders").definition();
        std::vector<std::string> names;
        for (const IndexDefinition& index : table.indexes)
            names.push_back(index.name + (index.isPrimaryKey() ? " primary" : "") + (index.unique ? " unique" : "") +
                            (index.ignoreNulls ? " ignore-nulls" : "") + (index.required ? " required" : ""));
        // Logical indexes come back in name order. DISALLOW NULL sets only required; PRIMARY also
        // makes the index unique and required.
        EXPECT_EQ(names, (std::vector<std::string>{"ByAmount required", "ByCode unique ignore-nulls", "ByName",
                                                   "ByQtyDay", "PrimaryKey primary unique required"}));
        // IGNORE NULL leaves the 750 null codes out: 3000 - 750 = 2250 entries.
        EXPECT_EQ(storedEntries(*db, "Orders", "ByCode").size(), size_t(kRows - kRows / 4));

        // Qty descending puts its nulls last; ties go by Day, then by row.
        std::vector<Ordered> rows;
        for (const auto& row : testing::readRows(file, "Orders")) {
            // Values follow the CREATE TABLE column order: 2 is Qty and 3 is Day.
            Ordered o{std::nullopt, row.values[3].as<DateTime>().days, row.id};
            if (!row.values[2].isNull())
                o.qty = row.values[2].as<int16_t>();
            rows.push_back(o);
        }
        // Rows with a Qty come before null ones, higher Qty first. Equal Qty goes by earlier Day,
        // then by lower row id.
        std::sort(rows.begin(), rows.end(), [](const Ordered& a, const Ordered& b) {
            if (a.qty.has_value() != b.qty.has_value())
                return a.qty.has_value();
            if (a.qty != b.qty)
                return *a.qty > *b.qty;
            if (a.day != b.day)
                return a.day < b.day;
            return a.id < b.id;
        });
        std::vector<RowId> expected;
        for (const Ordered& o : rows)
            expected.push_back(o.id);
        // The index walk must give the same row ids in the same order as the sort.
        EXPECT_EQ(rowsInIndexOrder(db->channel(), table, "ByQtyDay"), expected);
    }
    testing::checkFile(file);
    // mdb-schema reads our definitions as Access's would be read: names lowercased, an _idx
    // suffix, DESC kept, and the primary index printed as a constraint. The header line stays
    // because it also matches the grep's INDEX pattern.
    EXPECT_EQ(mdbSchemaIndexes(file, "Orders"),
              "-- CREATE INDEXES ...\n"
              "CREATE INDEX \"orders_byamount_idx\" ON \"orders\" (\"amount\");\n"
              "CREATE UNIQUE INDEX \"orders_bycode_idx\" ON \"orders\" (\"code\");\n"
              "CREATE INDEX \"orders_byname_idx\" ON \"orders\" (\"name\");\n"
              "CREATE INDEX \"orders_byqtyday_idx\" ON \"orders\" (\"qty\" DESC, \"day\");\n"
              "ALTER TABLE \"orders\" ADD CONSTRAINT \"orders_pkey\" PRIMARY KEY (\"id\");\n");

    // Later writes keep every new index exact; the new rules hold.
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        session.run("INSERT INTO Orders (Id, Name, Qty, Day, Code, Amount) VALUES (9001, 'new', 5, #2024-01-02#, "
                    "'N1', 1)");
        // Ids 1 to 499 match; the new row 9001 does not. The update changes key columns of ByName
        // and ByQtyDay for each of those rows.
        EXPECT_EQ(session.run("UPDATE Orders SET Qty = Qty + 1, Name = Name & 'x' WHERE Id < 500").changes, 499);
        // Ids 2001 to 2599 are 599 rows. Their entries must leave all five trees.
        EXPECT_EQ(session.run("DELETE FROM Orders WHERE Id > 2000 AND Id < 2600").changes, 599);
        // Row i = 1 holds Code "C1". Text keys fold case, so 'c1' repeats it in the unique ByCode.
        EXPECT_NE(errorOf(session, "INSERT INTO Orders (Id, Code, Amount) VALUES (9002, 'c1', 1)").find("ByCode"),
                  std::string::npos);
        // 9001 repeats the id inserted above, and the error names the primary key.
        EXPECT_NE(errorOf(session, "INSERT INTO Orders (Id, Amount) VALUES (9001, 1)").find("PrimaryKey"),
                  std::string::npos);
        // No Amount is given, and ByAmount was made with DISALLOW NULL. The missing Code is
        // allowed because ByCode ignores nulls.
        EXPECT_NE(errorOf(session, "INSERT INTO Orders (Id) VALUES (9003)").find("ByAmount"), std::string::npos);
    }
    testing::checkFile(file);
    testing::expectMdbtoolsAgrees(file);
}

TEST(IndexDesignTest, DropIndexGivesPagesBackAndKeepsRelationshipsPointingRight)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("indexTestV2000.mdb");
    // Index "id" of Table1 is logical index 0: dropping it renumbers the
    // primary key and both foreign keys, which Table2 and Table3 name.
    run(file, {"DROP INDEX id ON Table1"});
    {
        auto db = Database::open(file);
        const TableDefinition& table1 = db->table("Table1").definition();
        // The drop leaves three logical indexes and three real indexes.
        ASSERT_EQ(table1.indexes.size(), 3u);
        EXPECT_EQ(table1.realIndexes.size(), 3u);
        for (const IndexDefinition& index : table1.indexes) {
            // Logical numbers stay dense after the drop, 0 to 2, so nothing may still carry an old
            // number.
            EXPECT_LT(index.number, 3u) << index.name;
            if (!index.foreignKey)
                continue;
            // The other side names this index back, by its new number.
            const auto& other = db->table(index.foreignKey->otherTablePage == db->table("Table2").definition().page
                                              ? "Table2"
                                              : "Table3")
                                    .definition();
            const auto back = std::find_if(other.indexes.begin(), other.indexes.end(), [&](const IndexDefinition& i) {
                return i.foreignKey && i.foreignKey->otherTablePage == table1.page;
            });
            ASSERT_NE(back, other.indexes.end());
            // Both sides must agree: the other table's back-pointer names this index's new number,
            // and this index names the other side's.
            EXPECT_EQ(back->foreignKey->otherIndexNumber, int32_t(index.number)) << index.name;
            EXPECT_EQ(int64_t(back->number), index.foreignKey->otherIndexNumber) << index.name;
        }
    }
    testing::checkFile(file);
    testing::expectMdbtoolsAgrees(file);

    // A plain index's pages come back and serve the next index.
    const auto copy = testing::copyFixture("compIndexTestV2000.mdb");
    const size_t freeBefore = freePages(copy);
    run(copy, {"DROP INDEX CD_AGENTE ON Table1"});
    EXPECT_GT(freePages(copy), freeBefore + 1);  // the root, its leaves and the map page
    testing::checkFile(copy);
    // Size is taken after the drop, with the freed pages still inside the file.
    const auto size = std::filesystem::file_size(copy);
    // Only the header line is left: the table has no index at all.
    EXPECT_EQ(mdbSchemaIndexes(copy, "Table1"), "-- CREATE INDEXES ...\n");
    run(copy, {"CREATE INDEX Again ON Table1 (CD_AGENTE, RS_AGENTE)"});
    // The new index takes the pages the drop freed, so the file does not grow.
    EXPECT_EQ(std::filesystem::file_size(copy), size);
    EXPECT_EQ(mdbSchemaIndexes(copy, "Table1"),
              "-- CREATE INDEXES ...\nCREATE INDEX \"table1_again_idx\" ON \"table1\" (\"cd_agente\", \"rs_agente\");\n");
    testing::checkFile(copy);
    testing::expectMdbtoolsAgrees(copy);
}

TEST(IndexDesignTest, IndexesGrowTheDefinitionOntoAContinuationPageAndBack)
{
    MORVIK_NEEDS_FIXTURES();
    // 55 columns with long names fill most of a definition page.
    const auto file = testing::copyFixture("testV2000.mdb");
    std::string create = "CREATE TABLE Wide (";
    // Names run "Column 100 of Wide" to "Column 154 of Wide".
    for (int i = 0; i < 55; ++i)
        create += std::string(i ? ", " : "") + "[Column " + std::to_string(100 + i) + " of Wide] LONG";
    create += ")";
    // The first index is made while the table is empty; the rows go into it.
    std::vector<std::string> statements{
        create, "CREATE INDEX [Index number 0] ON Wide ([Column 100 of Wide] DESC, [Column 154 of Wide])"};
    for (int i = 0; i < 5; ++i)
        statements.push_back("INSERT INTO Wide ([Column 100 of Wide], [Column 154 of Wide]) VALUES (" +
                             std::to_string(i) + ", " + std::to_string(10 - i) + ")");
    run(file, statements);
    size_t freeBefore = freePages(file);
    {
        auto db = Database::open(file);
        // Before the extra indexes, the definition still fits on one page.
        ASSERT_EQ(db->table("Wide").definition().pages.size(), 1u);
        ASSERT_EQ(db->table("Wide").definition().indexes.size(), 1u);
    }
    statements.clear();
    // Indexes 1 to 5 lead with columns 110, 120, 130, 140 and 150, each followed by column 154.
    for (int i = 1; i < 6; ++i)
        statements.push_back("CREATE INDEX [Index number " + std::to_string(i) + "] ON Wide ([Column " +
                             std::to_string(100 + i * 10) + " of Wide] DESC, [Column 154 of Wide])");
    run(file, statements);
    {
        auto db = Database::open(file);
        const TableDefinition& table = db->table("Wide").definition();
        // Five more index definitions push the table definition onto a second page.
        EXPECT_EQ(table.pages.size(), 2u);
        ASSERT_EQ(table.indexes.size(), 6u);
        // Moving the definition must not lose index 0's tree: it still walks all five rows.
        EXPECT_EQ(rowsInIndexOrder(db->channel(), table, "Index number 0").size(), 5u);
    }
    testing::checkFile(file);
    testing::expectMdbtoolsAgrees(file);

    statements.clear();
    for (int i = 0; i < 6; ++i)
        statements.push_back("DROP INDEX [Index number " + std::to_string(i) + "] ON Wide");
    run(file, statements);
    {
        auto db = Database::open(file);
        // With every index dropped, the definition fits on one page again and no real index is
        // left.
        EXPECT_EQ(db->table("Wide").definition().pages.size(), 1u);
        EXPECT_TRUE(db->table("Wide").definition().realIndexes.empty());
    }
    // Trees, their map rows' page and the continuation page all came back.
    EXPECT_GE(freePages(file), freeBefore);
    testing::checkFile(file);
    testing::expectMdbtoolsAgrees(file);
}

TEST(IndexDesignTest, IndexesWithTheSameKeysShareTheirTree)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("indexTestV2000.mdb");
    size_t realBefore = 0;
    {
        auto db = Database::open(file);
        realBefore = db->table("Table2").definition().realIndexes.size();
    }
    // The same column and rules as the primary key: no second tree.
    run(file, {"CREATE UNIQUE INDEX Twin ON Table2 (id) WITH DISALLOW NULL"});
    {
        auto db = Database::open(file);
        const TableDefinition& table = db->table("Table2").definition();
        EXPECT_EQ(table.realIndexes.size(), realBefore);
        EXPECT_EQ(findIndex(table, "Twin").realIndex, findIndex(table, "PrimaryKey").realIndex);
    }
    // Dropping it leaves the shared tree to the others.
    run(file, {"DROP INDEX Twin ON Table2"});
    {
        auto db = Database::open(file);
        EXPECT_EQ(db->table("Table2").definition().realIndexes.size(), realBefore);
        // After the drop, Table2's definition equals the untouched fixture's again.
        EXPECT_EQ(db->table("Table2").definition(), Database::open(testing::fixture("indexTestV2000.mdb"))
                                                        ->table("Table2")
                                                        .definition());
    }
    testing::checkFile(file);
}

TEST(IndexDesignTest, ACommitStoppedHalfwayLeavesTheFileAsItWas)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("compIndexTestV2000.mdb");
    const auto before = testing::fileBytes(file);
    // One stop at page write number 2 and one at sync number 0. Both the CREATE and the DROP reach
    // each stop.
    const std::pair<WriteStep, size_t> stops[] = {{WriteStep::PageWrite, 2}, {WriteStep::FileSync, 0}};
    for (const auto& [stop, at] : stops) {
        // The hook is called at each write step and throws at the chosen one, failing the commit
        // partway through.
        auto editor = DatabaseEditor::open(file, [&](WriteStep step, size_t index) {
            if (step == stop && index == at)
                throw Error(ErrorKind::Io, "stopped");
        });
        SqlSession session(*editor);
        EXPECT_NE(errorOf(session, "CREATE INDEX ByName ON Table1 (RS_AGENTE, DC_AGENTE DESC)").find("stopped"),
                  std::string::npos);
        EXPECT_NE(errorOf(session, "DROP INDEX CD_AGENTE ON Table1").find("stopped"), std::string::npos);
    }
    // After four failed commits the file is byte-identical to before.
    EXPECT_EQ(testing::fileBytes(file), before);
    // Nothing left over from the failed commits stops the same CREATE from succeeding.
    run(file, {"CREATE INDEX ByName ON Table1 (RS_AGENTE, DC_AGENTE DESC)"});
    testing::checkFile(file);
}

// A copy of testV2000 whose column B (indexed text) claims the Chinese
// pinyin sort order, whose keys this engine cannot build.
std::filesystem::path pinyinDatabase()
{
    const auto file = testing::copyFixture("testV2000.mdb", "pinyin.mdb");
    PageNumber page = 0;
    size_t at = 0;
    {
        auto db = Database::open(file);
        const TableDefinition& table = db->table("Table1").definition();
        const ColumnDefinition* b = table.findColumn("B");
        page = table.page;
        // The offset depends on the number of real indexes and on column B's number, and is
        // counted from the start of the definition's first page.
        at = 63 + table.realIndexes.size() * 12 + b->number * 25 + 11;  // the column's sort order
    }
    // Opening for both reading and writing keeps the rest of the file; only the two bytes written
    // change.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(std::streamoff(page) * 4096 + std::streamoff(at));
    // Read as a little-endian pair, these bytes give 0x804, the value the refusal below must
    // quote.
    const char pinyin[2] = {0x04, 0x08};
    out.write(pinyin, 2);
    return file;
}

TEST(IndexDesignTest, RefusedStatementsChangeNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("indexTestV2000.mdb");
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        // T has a repeated A, two B values that differ only in case, and two rows with no B. This
        // lets the unique, required and primary cases fail on real rows.
        session.run("CREATE TABLE T (A LONG, B TEXT(10), M MEMO, O LONGBINARY)");
        session.run("INSERT INTO T (A, B) VALUES (1, 'x')");
        session.run("INSERT INTO T (A, B) VALUES (1, 'X')");
        session.run("INSERT INTO T (A) VALUES (2)");
        session.run("INSERT INTO T (A) VALUES (3)");
    }
    const auto before = testing::fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    const std::pair<const char*, const char*> cases[] = {
        // Rows that break the new rules.
        {"CREATE UNIQUE INDEX U ON T (A)", "index U of table T cannot allow each key once"},
        {"CREATE UNIQUE INDEX U ON T (B)", "index U of table T cannot allow each key once"},  // text folds case
        {"CREATE INDEX U ON T (B) WITH DISALLOW NULL", "index U of table T requires a value in column B"},
        {"CREATE INDEX U ON T (A, B) WITH PRIMARY", "requires a value in column B"},
        // Definitions Jet does not take.
        {"CREATE INDEX PrimaryKey ON Table1 (data)", "already has an index named PrimaryKey"},
        {"CREATE INDEX primarykey ON Table1 (data)", "already has an index named PrimaryKey"},
        {"CREATE INDEX P2 ON Table1 (data) WITH PRIMARY", "already has a primary key (PrimaryKey)"},
        {"CREATE INDEX U ON T (M)", "cannot use the Memo or OLE Object column M"},
        {"CREATE INDEX U ON T (O)", "cannot use the Memo or OLE Object column O"},
        {"CREATE INDEX U ON T (Nope)", "names column Nope, which the table does not have"},
        {"CREATE INDEX U ON T (A, a)", "names column A twice"},
        {"CREATE INDEX [U.V] ON T (A)", "\"U.V\" may not"},
        {"CREATE INDEX U ON Nope (A)", "no table named Nope"},
        {"CREATE INDEX U ON MSysObjects (Name)", "the database's own tables"},
        {"DROP INDEX Nope ON T", "table T has no index named Nope"},
        {"DROP INDEX U ON Nope", "no table named Nope"},
        {"DROP INDEX Id ON MSysObjects", "the database's own tables"},
        // Indexes a relationship rests on.
        {"DROP INDEX Table2Table1 ON Table1", "belongs to the relationship Table2Table1"},
        {"DROP INDEX PrimaryKey ON Table2", "belongs to the relationship Table2Table1"},
        {"DROP INDEX PrimaryKey ON Table3", "belongs to the relationship Table3Table1"},
        // Malformed statements.
        {"CREATE INDEX ON T (A)", "expected"},
        {"CREATE INDEX U ON T ()", "expected a column name"},
        {"CREATE INDEX U ON T (A) WITH NOTHING", "expected PRIMARY, DISALLOW NULL or IGNORE NULL"},
        {"CREATE INDEX U ON T (A, B, A, B, A, B, A, B, A, B, A)", "at most 10 columns"},
        {"DROP INDEX U", "expected ON"},
    };
    // Every statement must fail with its expected reason. The second errorOf call runs only on
    // failure, to show the full message.
    for (const auto& [sql, reason] : cases)
        EXPECT_NE(errorOf(session, sql).find(reason), std::string::npos) << sql << ": " << errorOf(session, sql);
    // The editor is destroyed before the bytes are compared.
    editor.reset();
    EXPECT_EQ(testing::fileBytes(file), before);

    // The copy has its own name, so the changed sort order never touches the shared fixture.
    const auto pinyin = pinyinDatabase();
    const auto pinyinBefore = testing::fileBytes(pinyin);
    {
        auto writer = DatabaseEditor::open(pinyin);
        SqlSession pinyinSession(*writer);
        // The index cannot be built for a column with that sort order, and the message quotes the
        // order.
        EXPECT_NE(errorOf(pinyinSession, "CREATE INDEX ByB ON Table1 (B DESC)").find("sort order 0x804"),
                  std::string::npos)
            << errorOf(pinyinSession, "CREATE INDEX ByB ON Table1 (B DESC)");
    }
    // The refused CREATE INDEX must leave the pinyin copy untouched.
    EXPECT_EQ(testing::fileBytes(pinyin), pinyinBefore);
}

}  // namespace
}  // namespace morvik::jet::sql
