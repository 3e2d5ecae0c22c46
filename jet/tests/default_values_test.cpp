// A new row's left-out columns take their DefaultValue where it is a literal
// or Date()/Now()/Time(); other expressions give null; a required column left
// without a value is refused.
#include <gtest/gtest.h>

#include "jet/database.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/storage/journal.h"
#include "jet/storage/page_source.h"
#include "jet/storage/page_transaction.h"
#include "jet/writing/table_writer.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

// The reference time 45000.75 splits into day 45000 and fraction 0.75: Date() gives the whole
// days, Time() the fraction and Now() both. Numeric literals become Decimal (so -12.50 becomes
// 1250 at scale 2, negative), a leading = is accepted, and a doubled quote inside a double-quoted
// string stands for one quote. Arithmetic, column references, concatenation and an empty text give
// null.
TEST(DefaultValueTest, LiteralsAndDateFunctionsAreEvaluatedOtherExpressionsAreNull)
{
    const double now = 45000.75;  // 2023-03-15 18:00
    struct Case {
        const char* expression;
        Value expected;
    };
    const std::vector<Case> cases = {
        {"0", Decimal{0, 0, false}},
        {"-12.50", Decimal{1250, 2, true}},
        {"=3", Decimal{3, 0, false}},
        {R"("it""s")", std::string("it\"s")},
        {"'x'", std::string("x")},
        {"True", true},
        {"no", false},
        {"#2024-05-31#", DateTime{*jetDate(2024, 5, 31)}},
        {"#5/31/2024 2:30:00 PM#", DateTime{*jetDate(2024, 5, 31, 14, 30)}},
        {"Date()", DateTime{45000}},
        {"now()", DateTime{now}},
        {"Time()", DateTime{0.75}},
        {"1+2", Null{}},
        {"[Other]", Null{}},
        {R"("a" & "b")", Null{}},
        {"", Null{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluateDefaultValue(c.expression, now), c.expected) << c.expression;
}

// Each property gets zero for its two middle fields.
PropertyMap columnMap(const std::string& column, const std::vector<std::pair<std::string, Value>>& properties)
{
    PropertyMap map;
    map.name = column;
    for (const auto& [name, value] : properties)
        map.properties.push_back(Property{name, 0, 0, value});
    return map;
}

// A first insert with no values is refused because Int is required. The second insert gives only
// Int, and the other columns must come out as their defaults.
TEST(DefaultValueTest, LeftOutColumnsTakeTheirDefaultsAndRequiredOnesAreRefused)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = testing::everyTypeDatabase("defaults.mdb");
    ObjectProperties properties;
    properties.columns = {
        columnMap("Small", {{"DefaultValue", std::string("7")}}),
        columnMap("Flag", {{"DefaultValue", std::string("Yes")}}),
        columnMap("Name", {{"DefaultValue", std::string("\"hello\"")}}),
        columnMap("Money", {{"DefaultValue", std::string("12.5")}}),
        columnMap("When", {{"DefaultValue", std::string("Date()")}}),
        columnMap("Big", {{"DefaultValue", std::string("=1+2")}}),
        columnMap("Notes", {{"DefaultValue", std::string("0")}}),
        columnMap("Int", {{"Required", true}}),
    };
    auto db = Database::openSource(std::make_unique<FilePageSource>(file, OpenMode::ReadWrite));
    const TableDefinition& definition = db->table(testing::kEveryTypeTable).definition();
    {
        // The refused insert's transaction is dropped without commit, so it writes nothing.
        PageTransaction pages(db->channel());
        TableWriter writer(pages, definition, properties, "test", 45000.75);
        try {
            writer.insert({});
            ADD_FAILURE() << "a required column was left null";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("column Int is required"), std::string::npos) << error.what();
        }
    }
    PageTransaction pages(db->channel());
    TableWriter writer(pages, definition, properties, "test", 45000.75);
    // Int is the one required column, so giving it alone lets the defaults fill the rest.
    writer.insert({{"Int", int16_t(1)}});
    // Only this second transaction is committed to the file.
    commitPages(file, db->channel(), pages, {});
    db.reset();

    auto rows = testing::readRows(file, testing::kEveryTypeTable);
    ASSERT_EQ(rows.size(), 1u);
    const auto& v = rows[0].values;
    // Small's "7" becomes a byte, and Money's "12.5" becomes 125000 ten-thousandths.
    EXPECT_EQ(v[2], Value(uint8_t(7)));
    EXPECT_EQ(v[1], Value(true));
    EXPECT_EQ(v[11], Value(std::string("hello")));
    EXPECT_EQ(v[5], Value(Currency{125000}));
    EXPECT_EQ(v[8], Value(DateTime{45000}));
    // Big's "=1+2" is an expression, so the column stays null.
    EXPECT_EQ(v[4], Value(Null{}));
    EXPECT_EQ(v[13], Value(std::string("0")));  // a number as a Memo's default is its text
    testing::checkFile(file);
}

}  // namespace
}  // namespace morvik::jet
