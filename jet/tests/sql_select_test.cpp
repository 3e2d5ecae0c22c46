// SELECT over the engine's tables: joins, grouping and aggregates, result
// types (a bare column keeps its table column's type and exact value), the
// Jet functions, and the errors a user meets, with no crash and no hang.
#include <gtest/gtest.h>

#include <cmath>

#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/sql/sql_session.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet::sql {
namespace {

using testing::errorOf;
using testing::fixture;

std::vector<std::string> texts(const StatementResult& r)
{
    std::vector<std::string> rows;
    for (const auto& row : r.rows) {
        std::string line;
        for (const Value& v : row)
            line += (line.empty() ? "" : "|") + (v.isNull() ? std::string("NULL") : v.toText());
        rows.push_back(line);
    }
    return rows;
}

TEST(SqlSelectTest, JoinWithGroupingAggregatesAndOrdering)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("indexTestV2000.mdb"));
    SqlSession session(*db);
    const StatementResult r = session.run(
        "SELECT t2.[data], Count(*) AS n, Sum(t1.otherfk2) AS total "
        "FROM Table1 AS t1 INNER JOIN [table2] AS t2 ON t1.otherfk1 = t2.id "
        "GROUP BY t2.data HAVING Count(*) >= 1 ORDER BY n DESC, t2.data");
    ASSERT_TRUE(r.returnsRows);
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(r.columns[0].name, "data");
    EXPECT_EQ(r.columns[0].table, "Table2");
    EXPECT_EQ(r.columns[0].adoType, 202);
    EXPECT_EQ(r.columns[1].name, "n");
    EXPECT_EQ(r.columns[1].adoType, 3);
    EXPECT_FALSE(r.columns[1].table);
    EXPECT_EQ(texts(r), (std::vector<std::string>{"foo1|2|22", "foo0|1|10", "foo2|1|13"}));
    EXPECT_EQ(r.tablesRead, (std::vector<std::string>{"Table1", "Table2"}));
    EXPECT_EQ(r.rows[0][0], Value(std::string("foo1")));
    EXPECT_EQ(r.rows[0][1], Value(int32_t(2)));
}

TEST(SqlSelectTest, SameNamedColumnsOfAJoinAreQualifiedAndTopLimits)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("indexTestV2000.mdb"));
    SqlSession session(*db);
    const StatementResult r =
        session.run("SELECT TOP 2 * FROM Table2, Table3 WHERE Table3.id = Table2.id + 10 ORDER BY Table3.[data] DESC");
    std::vector<std::string> names;
    for (const auto& c : r.columns)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Table2.id", "Table2.data", "Table3.id", "Table3.data"}));
    EXPECT_EQ(texts(r), (std::vector<std::string>{"2|foo2|12|bar12", "1|foo1|11|bar11"}));
}

// A table with a value of every type, written through the engine.
std::filesystem::path everyTypeWithRows()
{
    auto file = testing::everyTypeDatabase("sql_select.mdb");
    auto editor = DatabaseEditor::open(file);
    Decimal price{UInt128(123456789012345678ull), 4, true};  // 18 digits: more than a double holds
    editor->insert(testing::kEveryTypeTable,
                   {{"Flag", true}, {"Small", uint8_t(200)}, {"Int", int16_t(-3)}, {"Big", int32_t(70000)},
                    {"Money", Currency{9223372036854775807}}, {"Ratio", 0.1f}, {"Amount", 2.5},
                    {"When", DateTime{45322.75}}, {"Price", price}, {"Name", std::string("Ann")},
                    {"Raw", Bytes{1, 2}}});
    editor->insert(testing::kEveryTypeTable,
                   {{"Flag", false}, {"Money", Currency{12345}}, {"When", DateTime{45000.0}},
                    {"Price", Decimal{15, 4, false}}, {"Name", std::string("bob")}});
    return file;
}

TEST(SqlSelectTest, BareColumnsKeepTheirTypesAndExactValues)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = everyTypeWithRows();
    auto db = Database::open(file);
    SqlSession session(*db);
    const StatementResult r = session.run(
        "SELECT Flag, Small, [Int], Big, Money, Ratio, Amount, [When], Price, Name, Raw FROM test ORDER BY Id");
    std::vector<int> types;
    for (const auto& c : r.columns)
        types.push_back(c.adoType);
    EXPECT_EQ(types, (std::vector<int>{11, 17, 2, 3, 6, 4, 5, 7, 131, 202, 204}));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], Value(true));
    EXPECT_EQ(r.rows[0][4], Value(Currency{9223372036854775807}));
    EXPECT_EQ(r.rows[0][5], Value(0.1f));
    EXPECT_EQ(r.rows[0][7], Value(DateTime{45322.75}));
    EXPECT_EQ(r.rows[0][8].toText(), "-12345678901234.5678");
    EXPECT_EQ(r.rows[0][10], Value(Bytes{1, 2}));
    EXPECT_EQ(r.rows[1][4], Value(Currency{12345}));
    EXPECT_EQ(r.rows[1][8].toText(), "0.0015");

    // Comparisons and ordering on dates, money and text (without case, as Jet compares).
    EXPECT_EQ(texts(session.run("SELECT Name FROM test WHERE [When] > #2023-03-15# AND Money > 1 "
                                "AND Name = 'ANN'")),
              (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(texts(session.run("SELECT Name FROM test WHERE Money < 2 ORDER BY Name DESC")),
              (std::vector<std::string>{"bob"}));
    EXPECT_EQ(texts(session.run("SELECT Name FROM test ORDER BY Name DESC")), (std::vector<std::string>{"bob", "Ann"}));
}

TEST(SqlSelectTest, JetFunctionsAndExpressionTypes)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = everyTypeWithRows();
    auto db = Database::open(file);
    SqlSession session(*db);
    const StatementResult r = session.run(
        "SELECT Len(Name), Left(Name, 2), Right(Name, 2), Mid(Name, 2), Mid(Name, 2, 1), UCase(Name), LCase(Name), "
        "Trim('  x '), IIf(Flag, 'yes', 'no'), Nz(Small, -1), InStr(Name, 'N'), Val(' 12.5kg'), "
        "Name & '!', Year([When]), Month([When]), Day([When]), Amount * 2, Nz(Raw) "
        "FROM test ORDER BY Id");
    EXPECT_EQ(texts(r), (std::vector<std::string>{
                            "3|An|nn|nn|n|ANN|ann|x|yes|200|2|12.5|Ann!|2024|1|31|5|0102",
                            "3|bo|ob|ob|o|BOB|bob|x|no|-1|0|12.5|bob!|2023|3|15|NULL|",
                        }));
    std::vector<int> types;
    for (const auto& c : r.columns)
        types.push_back(c.adoType);
    EXPECT_EQ(types, (std::vector<int>{3, 202, 202, 202, 202, 202, 202, 202, 202, 3, 3, 5, 202, 3, 3, 3, 5, 202}));

    const StatementResult today = session.run("SELECT Date(), Now() - Date() >= 0, Now() - Date() < 1");
    EXPECT_EQ(today.rows[0][0].as<double>(), std::floor(today.rows[0][0].as<double>()));
    EXPECT_EQ(texts(today)[0].substr(texts(today)[0].find('|')), "|1|1");
}

TEST(SqlSelectTest, MalformedAndRefusedStatementsSayWhy)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("indexTestV2000.mdb"));
    SqlSession session(*db);
    const std::pair<const char*, const char*> cases[] = {
        {"SELEC * FROM Table1", "not valid"},
        {"SELECT * FROM Table1 WHERE", "not valid"},
        {"SELECT * FROM NoSuchTable", "no such table"},
        {"SELECT nosuch FROM Table1", "no such column"},
        {"", "empty"},
        {"SELECT 1; SELECT 2", "one statement"},
        {"CREATE TABLE x (a int)", "reading only"},
        {"DROP TABLE Table1", "reading only"},
        {"ALTER TABLE Table1 ADD COLUMN b int", "only change a column's default"},
        {"PRAGMA table_info(Table1)", "only SELECT"},
        {"ATTACH 'other.db' AS o", "only SELECT"},
        {"BEGIN", "transactions"},
        {"UPDATE Table1 SET data = 'x'", "reading only"},
        {"SELECT Mid(data, 0) FROM Table1", "start position"},
    };
    for (const auto& [sql, reason] : cases)
        EXPECT_NE(errorOf(session, sql).find(reason), std::string::npos) << sql << ": " << errorOf(session, sql);
    // The session stays usable after errors.
    EXPECT_EQ(session.run("SELECT Count(*) FROM Table1").rows[0][0], Value(int32_t(4)));
}

TEST(SqlSelectTest, RunawayStatementsStopAtTheirLimits)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("compIndexTestV2000.mdb"));  // Table1 has 512 rows
    SqlSession rowLimited(*db, {.maxRows = 1000});
    EXPECT_NE(errorOf(rowLimited, "SELECT * FROM Table1 a, Table1 b").find("more than 1000 rows"),
              std::string::npos);
    SqlSession timeLimited(*db, {.timeLimit = std::chrono::milliseconds(200)});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(errorOf(timeLimited, "SELECT Count(*) FROM Table1 a, Table1 b, Table1 c, Table1 d").find("was stopped"),
              std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace morvik::jet::sql
