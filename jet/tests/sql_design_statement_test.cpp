// Parsing CREATE, ALTER and DROP statements: the shapes users type, and the
// malformed ones, each refused with a message that says what is wrong.
#include <gtest/gtest.h>

#include "jet/error.h"
#include "jet/sql/design_statement.h"

using namespace morvik::jet;
using namespace morvik::jet::sql;

namespace {

template <typename T>
T parsed(const std::string& sql)
{
    DesignStatement statement = parseDesignStatement(sql);
    EXPECT_TRUE(std::holds_alternative<T>(statement)) << sql;
    return std::get<T>(statement);
}

}  // namespace

TEST(DesignStatement, CreateTableWithEveryTypeAndConstraint)
{
    const auto t = parsed<CreateTable>(
        "CREATE TABLE [订单 明细] (Id COUNTER CONSTRAINT PK PRIMARY KEY, [Name] TEXT(50) NOT NULL "
        "DEFAULT \"无名\", Notes MEMO, B BYTE, S SHORT, L LONG, I INTEGER, F SINGLE, D DOUBLE, "
        "C CURRENCY, W DATETIME, Y YESNO, Bin BINARY(16), Pic LONGBINARY, G GUID, Amount DECIMAL(12, 2) "
        "DEFAULT 0, Plain TEXT, Code TEXT(8) UNIQUE, CONSTRAINT [By Name] UNIQUE ([Name], W));");
    EXPECT_EQ(t.table, "订单 明细");
    struct Expected {
        const char* name;
        ColumnType type;
        uint16_t length;
    };
    const Expected columns[] = {
        {"Id", ColumnType::Long, 0},        {"Name", ColumnType::Text, 50},     {"Notes", ColumnType::Memo, 0},
        {"B", ColumnType::Byte, 0},         {"S", ColumnType::Integer, 0},      {"L", ColumnType::Long, 0},
        {"I", ColumnType::Long, 0},         {"F", ColumnType::Single, 0},       {"D", ColumnType::Double, 0},
        {"C", ColumnType::Currency, 0},     {"W", ColumnType::DateTime, 0},     {"Y", ColumnType::Boolean, 0},
        {"Bin", ColumnType::Binary, 16},    {"Pic", ColumnType::Ole, 0},        {"G", ColumnType::Guid, 0},
        {"Amount", ColumnType::Numeric, 0}, {"Plain", ColumnType::Text, 255},   {"Code", ColumnType::Text, 8},
    };
    ASSERT_EQ(t.columns.size(), std::size(columns));
    for (size_t i = 0; i < t.columns.size(); ++i) {
        EXPECT_EQ(t.columns[i].name, columns[i].name);
        EXPECT_EQ(t.columns[i].type, columns[i].type) << columns[i].name;
        EXPECT_EQ(t.columns[i].length, columns[i].length) << columns[i].name;
    }
    EXPECT_TRUE(t.columns[0].autoNumber);
    EXPECT_TRUE(t.columns[1].notNull);
    EXPECT_EQ(t.columns[1].defaultExpression, "\"无名\"");
    EXPECT_EQ(t.columns[15].precision, 12);
    EXPECT_EQ(t.columns[15].scale, 2);
    EXPECT_EQ(t.columns[15].defaultExpression, "0");

    ASSERT_EQ(t.indexes.size(), 3u);
    EXPECT_EQ(t.indexes[0].name, "PK");
    EXPECT_TRUE(t.indexes[0].primaryKey);
    EXPECT_EQ(t.indexes[0].columns[0].name, "Id");
    EXPECT_TRUE(t.indexes[1].unique);
    EXPECT_FALSE(t.indexes[1].primaryKey);
    EXPECT_EQ(t.indexes[1].name, "");
    EXPECT_EQ(t.indexes[1].columns[0].name, "Code");
    EXPECT_EQ(t.indexes[2].name, "By Name");
    ASSERT_EQ(t.indexes[2].columns.size(), 2u);
    EXPECT_EQ(t.indexes[2].columns[1].name, "W");
}

TEST(DesignStatement, TableKeyWithoutNameAndColumnNamedLikeAKeyword)
{
    const auto t = parsed<CreateTable>("create table T (A long, [Unique] text(5), primary key (A, [Unique]))");
    ASSERT_EQ(t.columns.size(), 2u);
    EXPECT_EQ(t.columns[1].name, "Unique");
    ASSERT_EQ(t.indexes.size(), 1u);
    EXPECT_TRUE(t.indexes[0].primaryKey);
    EXPECT_TRUE(t.indexes[0].required);
    EXPECT_EQ(t.indexes[0].columns.size(), 2u);
}

TEST(DesignStatement, CreateIndexWithOrderAndOptions)
{
    const auto i = parsed<CreateIndex>("CREATE UNIQUE INDEX [By Total] ON Orders (Total DESC, [Name] ASC) "
                                       "WITH IGNORE NULL");
    EXPECT_EQ(i.table, "Orders");
    EXPECT_EQ(i.index.name, "By Total");
    EXPECT_TRUE(i.index.unique);
    EXPECT_TRUE(i.index.ignoreNulls);
    EXPECT_FALSE(i.index.primaryKey);
    ASSERT_EQ(i.index.columns.size(), 2u);
    EXPECT_FALSE(i.index.columns[0].ascending);
    EXPECT_TRUE(i.index.columns[1].ascending);

    const auto p = parsed<CreateIndex>("CREATE INDEX PK ON T (Id) WITH PRIMARY");
    EXPECT_TRUE(p.index.primaryKey);
    EXPECT_TRUE(p.index.unique);
}

TEST(DesignStatement, DefaultsKeepTheTextAsTyped)
{
    const struct {
        const char* sql;
        std::optional<std::string> expression;
    } cases[] = {
        {"ALTER TABLE [My Table] ALTER COLUMN [Price] SET DEFAULT 12.5", "12.5"},
        {"alter table T alter C set default 'it''s'", "'it''s'"},
        {"ALTER TABLE T ALTER C SET DEFAULT Date()  + 1", "Date()  + 1"},
        {"ALTER TABLE T ALTER C SET DEFAULT #2024-01-31#;", "#2024-01-31#"},
        {"ALTER TABLE T ALTER COLUMN C DROP DEFAULT", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = parsed<SetColumnDefault>(c.sql);
        EXPECT_EQ(s.expression, c.expression) << c.sql;
        EXPECT_FALSE(s.table.empty());
    }
    EXPECT_EQ(parsed<SetColumnDefault>("ALTER TABLE [My Table] ALTER [Price] SET DEFAULT 1").table, "My Table");
}

TEST(DesignStatement, DropTableAndIndex)
{
    EXPECT_EQ(parsed<DropTable>("DROP TABLE [Order Details];").table, "Order Details");
    const auto i = parsed<DropIndex>("DROP INDEX [By Name] ON `Customers`");
    EXPECT_EQ(i.index, "By Name");
    EXPECT_EQ(i.table, "Customers");
    // A bracket cannot be part of a Jet name, so a crafted name goes no further.
    EXPECT_THROW(parseDesignStatement("DROP TABLE [a]]b]"), Error);
}

TEST(DesignStatement, MalformedStatementsSayWhatIsWrong)
{
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"DROP TABLE", "expected a table name at the end"},
        {"DROP TABLE T; DELETE FROM U", "after the end of the statement"},
        {"DROP VIEW V", "only DROP TABLE and DROP INDEX"},
        {"CREATE VIEW V AS SELECT 1", "only CREATE TABLE"},
        {"CREATE TABLE T ()", "expected a column name"},
        {"CREATE TABLE T (A WIDGET)", "\"WIDGET\" is not a type"},
        {"CREATE TABLE T (A TEXT(300))", "more than 255"},
        {"CREATE TABLE T (A TEXT(0))", "at least 1"},
        {"CREATE TABLE T (A LONG(4))", "takes no size"},
        {"CREATE TABLE T (A DECIMAL(30, 2))", "more than 28"},
        {"CREATE TABLE T (A LONG, a TEXT)", "defined twice"},
        {"CREATE TABLE T (A LONG PRIMARY KEY, B LONG PRIMARY KEY)", "only one primary key"},
        {"CREATE TABLE T (A LONG, PRIMARY KEY (B))", "column \"B\", which the table does not have"},
        {"CREATE TABLE T (A LONG REFERENCES U (Id))", "foreign keys"},
        {"CREATE TABLE T (A LONG DEFAULT)", "default of column \"A\" is missing"},
        {"CREATE TABLE [a.b] (A LONG)", "may not contain"},
        {"CREATE TABLE T (A COUNTER(100, 5))", "count from 1"},
        {"CREATE INDEX I ON T (A) WITH SOMETHING", "expected PRIMARY, DISALLOW NULL or IGNORE NULL"},
        {"CREATE INDEX I T (A)", "expected ON"},
        {"ALTER TABLE T ADD COLUMN C LONG", "only change a column's default"},
        {"ALTER TABLE T ALTER C TEXT(5)", "only SET DEFAULT and DROP DEFAULT"},
        {"ALTER TABLE T ALTER C SET DEFAULT", "default is missing"},
        {"ALTER TABLE T ALTER C SET DEFAULT 1) x", "in the default"},
        {"DROP TABLE [unclosed", "is not closed"},
    };
    for (const auto& c : cases) {
        try {
            parseDesignStatement(c.sql);
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.sql << " -> " << e.what();
        }
    }
}

TEST(DesignStatement, RecognisesDesignStatements)
{
    EXPECT_TRUE(isDesignStatement("  create table T (A LONG)"));
    EXPECT_TRUE(isDesignStatement("/* c */ DROP TABLE T"));
    EXPECT_TRUE(isDesignStatement("ALTER TABLE T ALTER C DROP DEFAULT"));
    EXPECT_FALSE(isDesignStatement("SELECT * FROM [Create]"));
    EXPECT_FALSE(isDesignStatement("UPDATE T SET A = 'DROP'"));
}
