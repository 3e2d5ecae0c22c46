// The Jet dialect rewriter: what each Jet construct becomes in SQLite's
// dialect, what it leaves alone (strings, names, comments) and what it refuses.
#include <gtest/gtest.h>

#include "jet/error.h"
#include "jet/sql/dialect.h"
#include "jet/sql/jet_dates.h"

namespace morvik::jet::sql {
namespace {

struct Translation {
    const char* jet;
    const char* sqlite;
};

TEST(SqlDialectTest, JetConstructsBecomeSqlite)
{
    const Translation cases[] = {
        {"SELECT [Order Details].[Unit Price] FROM [Order Details]",
         "SELECT \"Order Details\".\"Unit Price\" FROM \"Order Details\""},
        {"SELECT [a\"b], [c]]d] FROM `t`", "SELECT \"a\"\"b\", \"c]d\" FROM \"t\""},
        {"SELECT * FROM t WHERE name = \"O'Brien\"", "SELECT * FROM t WHERE name = 'O''Brien'"},
        {"SELECT TOP 5 a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a\nLIMIT 5\n"},
        {"SELECT DISTINCT TOP 2 a FROM t;", "SELECT DISTINCT a FROM t\nLIMIT 2\n;"},
        {"SELECT a FROM t WHERE a IN (SELECT TOP 1 b FROM u ORDER BY b) ORDER BY a",
         "SELECT a FROM t WHERE a IN (SELECT b FROM u ORDER BY b\nLIMIT 1\n) ORDER BY a"},
        {"SELECT TOP 3 a FROM t -- first three", "SELECT a FROM t -- first three\nLIMIT 3\n"},
        {"SELECT * FROM t WHERE d >= #2024-01-31# AND d < #2/1/2024#",
         "SELECT * FROM t WHERE d >= 45322 AND d < 45323"},
        {"SELECT * FROM t WHERE d = #1899-12-29 06:00#", "SELECT * FROM t WHERE d = (-1.25)"},
        {"SELECT a & ' ' & b FROM t", "SELECT a || ' ' || b FROM t"},
        {"SELECT * FROM t WHERE a LIKE 'A*b?'", "SELECT * FROM t WHERE a LIKE 'A%b_'"},
        {"SELECT * FROM t WHERE a LIKE \"50[*]%_\"", "SELECT * FROM t WHERE a LIKE '50*\\%\\_' ESCAPE '\\'"},
        {"SELECT * FROM t WHERE f = True OR g = false", "SELECT * FROM t WHERE f = 1 OR g = 0"},
        {"SELECT a Mod 3, Left(b, 2), Right (b, 1) FROM t LEFT JOIN u ON t.x = u.x",
         "SELECT a % 3, jet_left(b, 2), jet_right (b, 1) FROM t LEFT JOIN u ON t.x = u.x"},
        {"SELECT DISTINCTROW a FROM t", "SELECT a FROM t"},
        {"DELETE * FROM t WHERE a = 1", "DELETE FROM t WHERE a = 1"},
        {"DELETE t.* FROM t", "DELETE FROM t"},
        // Strings, names and comments keep what looks like Jet syntax.
        {"SELECT '[x] & #1/1/2000# *' AS [True] FROM t /* TOP 5 */", "SELECT '[x] & #1/1/2000# *' AS \"True\" FROM t /* TOP 5 */"},
    };
    for (const Translation& c : cases)
        EXPECT_EQ(translateJetSql(c.jet), c.sqlite) << c.jet;
}

TEST(SqlDialectTest, WhatHasNoTranslationIsRefusedWithAReason)
{
    const Translation cases[] = {
        {"SELECT TOP 10 PERCENT a FROM t", "PERCENT"},
        {"SELECT TOP x a FROM t", "whole number"},
        {"SELECT TOP 1 a FROM t UNION SELECT b FROM u", "UNION"},
        {"SELECT a FROM t UNION SELECT TOP 1 b FROM u", "UNION"},
        {"SELECT a INTO t2 FROM t", "INTO"},
        {"SELECT 2 ^ 3", "^"},
        {"SELECT 7 \\ 2", "integer division"},
        {"SELECT * FROM t WHERE d = #31/31/2024#", "#31/31/2024#"},
        {"SELECT * FROM t WHERE a = 'open", "not closed"},
        {"SELECT [open FROM t", "not closed"},
        {"SELECT * FROM t WHERE a LIKE '[a-c]*'", "character lists"},
    };
    for (const Translation& c : cases) {
        try {
            translateJetSql(c.jet);
            ADD_FAILURE() << "accepted: " << c.jet;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
            EXPECT_NE(std::string(e.what()).find(c.sqlite), std::string::npos) << c.jet << ": " << e.what();
        }
    }
}

TEST(SqlDialectTest, DateLiteralsAreJetDayCounts)
{
    EXPECT_EQ(parseJetDateLiteral("1899-12-30"), 0.0);
    EXPECT_EQ(parseJetDateLiteral("2000-02-29"), 36585.0);
    EXPECT_EQ(parseJetDateLiteral("12/31/99"), parseJetDateLiteral("1999-12-31"));
    EXPECT_EQ(parseJetDateLiteral("1/2/29"), parseJetDateLiteral("2029-01-02"));
    EXPECT_EQ(parseJetDateLiteral("2024-01-31 6:00 PM"), 45322.75);
    EXPECT_EQ(parseJetDateLiteral("12:00:00"), 0.5);
    for (const char* bad : {"", "2023-02-29", "2024-13-01", "2024/01-31", "2024-01-31 25:00", "noon", "1/2"})
        EXPECT_FALSE(parseJetDateLiteral(bad).has_value()) << bad;
    const CivilDate d = civilFromJetDay(45322.75);
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20240131);
}

TEST(SqlDialectTest, LeadingKeywordSkipsCommentsAndParentheses)
{
    EXPECT_EQ(leadingKeyword("  -- note\n (select 1)"), "SELECT");
    EXPECT_EQ(leadingKeyword("update t set a = 1"), "UPDATE");
    EXPECT_EQ(leadingKeyword("  "), "");
}

}  // namespace
}  // namespace morvik::jet::sql
