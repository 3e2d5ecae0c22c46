// INSERT, UPDATE and DELETE statements through the engine's write side: the
// count of changed rows, the file as a fresh reader sees it, and atomicity:
// a statement that fails at its n-th row leaves the file unchanged.
#include <gtest/gtest.h>

#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/sql/sql_session.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet::sql {
namespace {

std::vector<std::string> column(const std::filesystem::path& file, const std::string& table, size_t position)
{
    std::vector<std::string> values;
    for (const auto& row : testing::readRows(file, table))
        values.push_back(row.values[position].isNull() ? "NULL" : row.values[position].toText());
    return values;
}

using testing::errorOf;

TEST(SqlWriteTest, UpdateChangesThreeRecords)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("overflowTestV2000.mdb");
    {
        auto editor = DatabaseEditor::open(file);
        SqlSession session(*editor);
        const StatementResult r = session.run("UPDATE Table1 SET data5 = UCase([data3]) WHERE data3 LIKE 'row?col2'");
        EXPECT_FALSE(r.returnsRows);
        EXPECT_EQ(r.changes, 3);
        // The same session reads its own committed change.
        EXPECT_EQ(session.run("SELECT Count(*) FROM Table1 WHERE data5 IS NOT NULL").rows[0][0], Value(int32_t(3)));
    }
    EXPECT_EQ(column(file, "Table1", 3),
              (std::vector<std::string>{"NULL", "NULL", "NULL", "ROW4COL2", "ROW5COL2", "ROW6COL2", "NULL"}));
    EXPECT_EQ(column(file, "Table1", 0)[0], "row1col1");  // columns not set keep their values
    testing::checkFile(file);
}

TEST(SqlWriteTest, AStatementThatFailsAtALaterRowChangesNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("overflowTestV2000.mdb");
    const auto before = testing::fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    // Row 6 gets a text longer than the column's 100 characters, after rows 1 to 5 were changed.
    const std::string error = errorOf(session,
                                      "UPDATE Table1 SET data10 = IIf(data4 IS NULL, 'short', "
                                      "substr(hex(zeroblob(60)), 1, 101))");
    EXPECT_NE(error.find("data10"), std::string::npos) << error;
    EXPECT_EQ(testing::fileBytes(file), before);
    EXPECT_NE(errorOf(session, "DELETE FROM Table1 WHERE data1 = 'row1col1' OR Mid(data3, 0) = 'x'")
                  .find("start position"),
              std::string::npos);
    EXPECT_EQ(testing::fileBytes(file), before);
    // The session goes on after the failures.
    EXPECT_EQ(session.run("DELETE * FROM Table1 WHERE data1 IS NULL").changes, 3);
    EXPECT_EQ(column(file, "Table1", 0), (std::vector<std::string>{"row1col1", "row2col1", "row4col1", "row7col1"}));
}

TEST(SqlWriteTest, InsertGivesDefaultsAndConvertsJetValues)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::everyTypeDatabase("sql_insert.mdb");
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    EXPECT_EQ(session.run("INSERT INTO test (Name, Money, [When], Price, Flag) "
                          "VALUES ('Cy', 12.34, #2024-02-01 12:00#, '12345678901234.5678', True)")
                  .changes,
              1);
    EXPECT_EQ(session.run("INSERT INTO test (Name, Big) VALUES (\"Di\", 7)").changes, 1);
    // Rows inserted by a statement are not read again by its own SELECT.
    EXPECT_EQ(session.run("INSERT INTO test (Name, Big) SELECT Name & '2', Big * 2 FROM test").changes, 2);

    const auto rows = testing::readRows(file, "test");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].values[0], Value(int32_t(1)));  // the autonumber
    EXPECT_EQ(rows[0].values[1], Value(true));
    EXPECT_EQ(rows[0].values[5], Value(Currency{123400}));
    EXPECT_EQ(rows[0].values[8], Value(DateTime{45323.5}));
    EXPECT_EQ(rows[0].values[10].toText(), "12345678901234.5678");
    EXPECT_EQ(rows[1].values[1], Value(false));  // Yes/No left out is No
    EXPECT_EQ(rows[3].values[11], Value(std::string("Di2")));
    EXPECT_EQ(rows[3].values[4], Value(int32_t(14)));
    EXPECT_EQ(rows[3].values[0], Value(int32_t(4)));

    for (const char* bad : {"INSERT INTO test (Id, Name) VALUES (99, 'x')", "INSERT INTO test (Small) VALUES (300)",
                            "UPDATE test SET [When] = 'soon'"})
        EXPECT_NE(errorOf(session, bad), "no error") << bad;
    EXPECT_EQ(testing::readRows(file, "test").size(), 4u);
    testing::checkFile(file);
}

TEST(SqlWriteTest, RefusedStatementsLeaveTheFileWhole)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("indexTestV2000.mdb");
    const auto before = testing::fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    SqlSession session(*editor);
    // Table1 refers to the keys of Table2 and Table3 through relationships that enforce
    // integrity; neither cascades this change.
    EXPECT_NE(errorOf(session, "UPDATE Table2 SET id = id + 5").find("Table2Table1"), std::string::npos);
    EXPECT_NE(errorOf(session, "DELETE FROM Table3").find("Table3Table1"), std::string::npos);
    EXPECT_NE(errorOf(session, "UPDATE MSysObjects SET Name = 'x'").find("no such table"), std::string::npos);
    EXPECT_EQ(testing::fileBytes(file), before);
}

}  // namespace
}  // namespace morvik::jet::sql
