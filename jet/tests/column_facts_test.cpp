// The column facts the record access layer reports, for the fixtures' columns.
#include <gtest/gtest.h>

#include "jet/rows/column_facts.h"
#include "jet/database.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

// Text and Memo share one OLE DB code and Ole and Binary another; every other type here has the
// same number in both schemes.
TEST(ColumnFactsTest, TypesMapToAdoAndOleDbCodes)
{
    struct Case {
        ColumnType type;
        int ado;
        int oleDb;
    };
    const Case cases[] = {
        {ColumnType::Text, 202, 130},   {ColumnType::Memo, 203, 130},     {ColumnType::Ole, 205, 128},
        {ColumnType::Binary, 204, 128}, {ColumnType::Boolean, 11, 11},    {ColumnType::Byte, 17, 17},
        {ColumnType::Integer, 2, 2},    {ColumnType::Long, 3, 3},         {ColumnType::Single, 4, 4},
        {ColumnType::Double, 5, 5},     {ColumnType::Currency, 6, 6},     {ColumnType::DateTime, 7, 7},
        {ColumnType::Guid, 72, 72},     {ColumnType::Numeric, 131, 131},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adoFieldType(c.type), c.ado) << columnTypeName(c.type);
        EXPECT_EQ(oleDbDataType(c.type), c.oleDb) << columnTypeName(c.type);
    }
}

TEST(ColumnFactsTest, FactsOfFixtureColumns)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(testing::fixture("testV2000.mdb"));
    const CatalogObject& object = *db->catalog().findTable("Table1");
    Table table = db->table(object);
    ObjectProperties properties = db->properties(object);
    // Facts combine the column's definition with the properties read from the table's stored
    // property block under the same column name.
    auto facts = [&](const char* name) {
        const ColumnDefinition& column = *table.definition().findColumn(name);
        return columnFacts(column, readColumnProperties(properties.column(name)));
    };

    ColumnFacts text = facts("A");  // Text(50), no default
    EXPECT_EQ(text.characterMaximumLength, 50u);
    EXPECT_EQ(text.numericPrecision, std::nullopt);
    EXPECT_EQ(text.columnDefault, std::nullopt);
    EXPECT_TRUE(text.isNullable);
    // A nullable Text column has exactly these four flags and no fixed-length flag, unlike the
    // Long column E below.
    EXPECT_EQ(text.columnFlags, kDbColumnFlagMayDefer | kDbColumnFlagWriteUnknown | kDbColumnFlagIsNullable |
                                    kDbColumnFlagMayBeNull);

    ColumnFacts number = facts("E");  // Long Integer, default 0
    EXPECT_EQ(number.numericPrecision, 10u);
    EXPECT_EQ(number.characterMaximumLength, std::nullopt);
    EXPECT_EQ(number.columnDefault, "0");
    EXPECT_TRUE(number.columnFlags & kDbColumnFlagIsFixedLength);

    ColumnFacts yesNo = facts("I");
    EXPECT_FALSE(yesNo.isNullable);
    EXPECT_FALSE(yesNo.columnFlags & kDbColumnFlagIsNullable);
}

TEST(ColumnFactsTest, LongColumnsCarryTheLongFlag)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(testing::fixture("test2V2000.mdb"));
    Table table = db->table("MSP_PROJECTS");
    int longColumns = 0;
    for (const auto& column : table.columns()) {
        // With empty properties the long flag depends on the column type alone; it must be set
        // exactly when isLongValueType is true, and the table must have more than one such column
        // for the check to mean something.
        ColumnFacts facts = columnFacts(column, ColumnProperties{});
        EXPECT_EQ(bool(facts.columnFlags & kDbColumnFlagIsLong), isLongValueType(column.type)) << column.name;
        longColumns += isLongValueType(column.type);
    }
    EXPECT_GT(longColumns, 1);
}

TEST(ColumnFactsTest, RequiredAndDescriptionComeFromProperties)
{
    PropertyMap map;
    map.properties.push_back({"Required", 1, 0, Value(true)});
    map.properties.push_back({"Description", 10, 0, Value(std::string("客户名称"))});
    map.properties.push_back({"DecimalPlaces", 2, 0, Value(uint8_t(2))});
    ColumnProperties properties = readColumnProperties(map);
    EXPECT_TRUE(properties.required);
    EXPECT_EQ(properties.decimalPlaces, 2);
    ColumnDefinition column;
    column.type = ColumnType::Text;
    column.length = 40;
    ColumnFacts facts = columnFacts(column, properties);
    // Required in the properties alone makes the column not nullable.
    EXPECT_FALSE(facts.isNullable);
    EXPECT_EQ(facts.description, "客户名称");
    // The definition's length of 40 comes out as 20 characters, two length units per character.
    EXPECT_EQ(facts.characterMaximumLength, 20u);
}

}  // namespace
}  // namespace morvik::jet
