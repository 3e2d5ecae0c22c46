// The value types of Access 2010 and later: Date/Time Extended and Large
// Number (their stored form, text and writing), and calculated columns
// (the stored result inside its wrapper), read from the Access-made files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "jet/catalog/table_definition.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/rows/calculated_value.h"
#include "jet/rows/column_facts.h"
#include "jet/rows/value_decoder.h"
#include "jet/rows/value_encoder.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

using testing::fixture;

// A bare column named c of the given type, with typeCode set to the enum's own value; enough for
// the encoders and decoders, which need no table around it.
ColumnDefinition columnOf(ColumnType type)
{
    ColumnDefinition column;
    column.name = "c";
    column.type = type;
    column.typeCode = uint8_t(type);
    return column;
}

// The text's bytes followed by one zero byte, so "ab" becomes a, b, 0; the stored strings in the
// cases leave that byte out and this adds it.
std::vector<uint8_t> ascii(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

TEST(DateTimeExtTest, StoredFormTextAndBack)
{
    // Each case is run both ways, stored bytes to text and text back to stored bytes, so the
    // decoder and encoder must agree to the seventh fraction digit; the rows include both ends of
    // the range, 0001-01-01 and 9999-12-31 23:59:59.9999999.
    struct Case {
        const char* stored;  // as Access writes it, less its closing zero
        const char* text;
    };
    const Case cases[] = {
        {"0000000000000737592:0000000000000000000:7", "2020-06-17 00:00:00.0000000"},
        {"0000000000000737954:0000000819123456789:7", "2021-06-14 22:45:12.3456789"},
        {"0000000000000036323:0000000459001234567:7", "0100-06-14 12:45:00.1234567"},
        {"0000000000000000000:0000000000000000000:7", "0001-01-01 00:00:00.0000000"},
        {"0000000000003652058:0000000863999999999:7", "9999-12-31 23:59:59.9999999"},
    };
    const ColumnDefinition column = columnOf(ColumnType::DateTimeExt);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Decoding starts at offset 0 of the vector; the ASSERT ends this case before toText when
        // the result is not a DateTimeExt.
        const Value decoded = decodeFixedValue(ColumnType::DateTimeExt, ascii(c.stored), 0);
        ASSERT_TRUE(decoded.is<DateTimeExt>());
        EXPECT_EQ(decoded.toText(), c.text);
        // Written from its text, the value is stored as Access stores it.
        EXPECT_EQ(encodeFieldValue(column, Value(std::string(c.text))), ascii(c.stored));
    }
    // Shorter forms are read too; the missing parts are zero.
    EXPECT_EQ(DateTimeExt::fromString("2021-06-14")->toString(), "2021-06-14 00:00:00.0000000");
    // Missing seconds and fraction digits are padded with zeros to seven fraction digits, so
    // 12:45:01.5 shows as 12:45:01.5000000.
    EXPECT_EQ(DateTimeExt::fromString("2021-06-14 12:45")->toString(), "2021-06-14 12:45:00.0000000");
    EXPECT_EQ(DateTimeExt::fromString("2021-06-14 12:45:01.5")->toString(), "2021-06-14 12:45:01.5000000");
    // Order follows the moment.
    EXPECT_LT(*DateTimeExt::fromString("0100-06-14 12:45"), *DateTimeExt::fromString("2021-06-14"));
}

TEST(DateTimeExtTest, RefusesWhatIsNotADate)
{
    const ColumnDefinition column = columnOf(ColumnType::DateTimeExt);
    // Each text must fail both ways, fromString giving no value and the encoder throwing: an
    // impossible day and month, year zero, hour 24, minute 60, eight fraction digits, a T
    // separator, a day-first form, a one-digit seconds field and the empty string.
    for (const char* text : {"", "2021-02-30", "2021-13-01", "0000-01-01", "2021-06-14 24:00", "2021-06-14 12:60",
                             "2021-06-14 12:45:00.12345678", "2021-06-14T12:45", "14/06/2021", "2021-06-14 12:45:0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateTimeExt::fromString(text).has_value());
        EXPECT_THROW(encodeFieldValue(column, Value(std::string(text))), Error);
    }
    // Stored bytes not in Access's form are shown as they are, not misread.
    EXPECT_TRUE(decodeFixedValue(ColumnType::DateTimeExt, ascii("00000000000007375x2:0000000000000000000:7"), 0)
                    .is<Bytes>());
}

TEST(LargeNumberTest, StoresEightBytesAndKeepsEveryDigit)
{
    const ColumnDefinition column = columnOf(ColumnType::BigInt);
    struct Case {
        Value given;
        int64_t stored;
    };
    // Integers of either width, a negative Decimal, a double and a boolean all go into the same
    // eight-byte field; the two ends of int64_t check that no digit is lost.
    const Case cases[] = {
        {Value(int64_t(9223372036854775807)), 9223372036854775807},
        {Value(int64_t(-9223372036854775807 - 1)), -9223372036854775807 - 1},
        {Value(int32_t(-5)), -5},
        {Value(Decimal{UInt128(123456789012345678), 0, true}), -123456789012345678},
        {Value(2.5), 2},  // half to even, as Access rounds
        {Value(true), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toText());
        const std::vector<uint8_t> bytes = encodeFieldValue(column, c.given);
        // The stored field is eight bytes whatever type the value was given in.
        ASSERT_EQ(bytes.size(), 8u);
        const Value back = decodeFixedValue(ColumnType::BigInt, bytes, 0);
        ASSERT_TRUE(back.is<int64_t>());
        EXPECT_EQ(back.as<int64_t>(), c.stored);
    }
    EXPECT_EQ(Value(int64_t(-9223372036854775807 - 1)).toText(), "-9223372036854775808");
    // A positive Decimal of 2 to the 63rd, one more than the largest int64_t, does not fit and
    // must throw.
    EXPECT_THROW(encodeFieldValue(column, Value(Decimal{UInt128(1) << 63, 0, false})), Error);
    // A string is refused even when its text reads as a number.
    EXPECT_THROW(encodeFieldValue(column, Value(std::string("12"))), Error);

    // No column properties are given; the precision of 19 is the number of decimal digits in the
    // largest int64_t, 9223372036854775807.
    const ColumnFacts facts = columnFacts(column, {});
    EXPECT_EQ(facts.adoType, 20);   // adBigInt
    EXPECT_EQ(facts.dataType, 20);  // DBTYPE_I8
    EXPECT_EQ(facts.numericPrecision, 19u);
}

TEST(CalculatedValueTest, WrapperRoundTripsEachResultType)
{
    struct Case {
        ColumnType type;
        Value value;
    };
    // One result of each type, including a Decimal of scale 18 whose digits exceed 64 bits and a
    // negative Decimal of scale 4, the -36.2222 that DecimalTest holds for the second fixture row
    // below.
    const Case cases[] = {
        {ColumnType::Text, Value(std::string("Wayne, Bruce"))},
        {ColumnType::Long, Value(int32_t(12))},
        {ColumnType::Currency, Value(Currency{833333333})},
        {ColumnType::Double, Value(19230.769230769231)},
        {ColumnType::Boolean, Value(true)},
        {ColumnType::DateTime, Value(DateTime{44361.53125})},
        {ColumnType::Numeric, Value(Decimal{UInt128(56505085819424791) * 1000000000000 + 296572280180, 18, false})},
        {ColumnType::Numeric, Value(Decimal{362222, 4, true})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toText());
        ColumnDefinition column = columnOf(c.type);
        // The column carries the calculated flags, as a calculated column read from a file would.
        column.extFlags = ColumnDefinition::kCalculatedFlags;
        const std::vector<uint8_t> wrapped = encodeCalculatedValue(column, c.value);
        // The wrapper adds exactly kCalculatedWrapperSize bytes around the plain result, whatever
        // its type or length, and unwrapCalculated takes them off again.
        EXPECT_EQ(wrapped.size(), unwrapCalculated(wrapped).size() + kCalculatedWrapperSize);
        // The value read back must equal the one written, type and all.
        EXPECT_EQ(decodeCalculatedValue(column, wrapped), c.value);
    }
}

// Each calculated column against the value its expression gives for the row.
TEST(CalculatedValueTest, ReadsTheResultsAccessStored)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("accdb/calcFieldTestV2010.accdb"));
    Table table = db->table("Table1");
    auto value = [](const Row& row, const char* name) { return row.value(name).toText(); };
    std::vector<RowId> ids = table.rowIds();
    // Rows are taken in rowIds order; the checks below rely on the first being Bruce and the
    // second Bart.
    ASSERT_EQ(ids.size(), 4u);
    const Row bruce = table.row(ids[0]);
    EXPECT_EQ(value(bruce, "LastFirst"), "Wayne, Bruce");              // [LastName] & ", " & [FirstName]
    EXPECT_EQ(value(bruce, "LastFirstLen"), "12");                     // Len([LastFirst])
    // Currency shows four decimal places; in the wrapper test above, Currency{833333333} is the
    // same 83333.3333.
    EXPECT_EQ(value(bruce, "MonthlySalary"), "83333.3333");            // [Salary]/12, a Currency result
    EXPECT_EQ(value(bruce, "IsRich"), "true");                         // [Salary]>100000
    EXPECT_EQ(value(bruce, "AllNames"), "Wayne, Bruce=Wayne, Bruce");  // a long text result
    EXPECT_EQ(value(bruce, "WeeklySalary"), "19230.7692307692");       // [Salary]/52, a Decimal result
    EXPECT_EQ(value(bruce, "DecimalTest"), "50.325000");               // [Popularity]
    const Row bart = table.row(ids[1]);
    EXPECT_EQ(value(bart, "IsRich"), "false");
    EXPECT_EQ(value(bart, "MonthlySalary"), "-0.0833");
    EXPECT_EQ(value(bart, "DecimalTest"), "-36.222200");

    // A null result is null.
    auto dates = Database::open(fixture("accdb/extDateTestV2019.accdb"));
    // Values are collected in rowIds order so the checks below can pick rows by position.
    Table dateTable = dates->table("Table1");
    std::vector<std::string> calculated, extended;
    for (RowId id : dateTable.rowIds()) {
        const Row row = dateTable.row(id);
        calculated.push_back(row.value("DateNormalCalc").toText());
        extended.push_back(row.value("DateExt").toText());
    }
    EXPECT_EQ(calculated[2], "2021-06-14 12:45:00");
    // A null shows as empty text, so this row's calculated date was stored as null.
    EXPECT_EQ(calculated[4], "");
    EXPECT_EQ(extended[5], "2021-06-14 22:45:12.3456789");
    EXPECT_EQ(extended[7], "0100-06-14 12:45:00.1234567");
}

}  // namespace
}  // namespace morvik::jet
