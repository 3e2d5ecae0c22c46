/*
 * Tests the two-way conversion between stored values and the text the grid shows, for each field
 * type. A table of cases checks that valueText gives the text and that valueFromText gives back
 * the same value. Further tests cover nulls, rounding half to even, text each type refuses, GUIDs
 * and the 64-bit and extended date types.
 */
#include "dbconn/ado_types.h"
#include "dbconn/db_error.h"
#include "dbconn/value_text.h"

#include <gtest/gtest.h>

using namespace morvik;

namespace {
// The name "F" is what refusal messages must mention, as checked in
// RefusesTextThatIsNoValueOfTheFieldsType.
FieldInfo field(int type, int precision = 0, int scale = 0)
{
    FieldInfo f;
    f.name = "F";
    f.type = type;
    f.precision = precision;
    f.scale = scale;
    return f;
}
}  // namespace

TEST(ValueText, ShowsValuesAsTheGridDoesAndReadsThemBack)
{
    struct Case {
        FieldInfo field;
        DbValue value;
        QString text;
    };
    const Case cases[] = {
        {field(adBoolean), true, "True"},
        {field(adBoolean), false, "False"},
        {field(adUnsignedTinyInt), std::uint8_t(255), "255"},
        {field(adSmallInt), std::int16_t(-32768), "-32768"},
        {field(adInteger), std::int32_t(2147483647), "2147483647"},
        {field(adSingle), 0.1f, "0.1"},
        {field(adDouble), 1.0 / 3.0, "0.3333333333333333"},
        {field(adDouble), -2.5e-300, "-2.5e-300"},
        {field(adCurrency), jet::Currency{123400}, "12.34"},
        {field(adCurrency), jet::Currency{-5}, "-0.0005"},
        {field(adCurrency), jet::Currency{70000}, "7"},
        {field(adCurrency), jet::Currency{INT64_MIN}, "-922337203685477.5808"},
        {field(adNumeric, 18, 2), jet::Decimal{12345, 2, true}, "-123.45"},
        {field(adDate), jet::DateTime{0}, "1899-12-30"},
        {field(adDate), jet::DateTime{45000.5}, "2023-03-15 12:00:00"},
        {field(adDate), jet::DateTime{-1.25}, "1899-12-29 06:00:00"},
        {field(adVarWChar), std::string("中文 text"), "中文 text"},
        {field(adVarWChar), std::string(""), ""},
        {field(adVarBinary), jet::Bytes{0x00, 0xab}, "00ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueText(c.value), c.text) << c.text.toStdString();
        // Equality needs the same kind of value, so parsing must give back the type the case
        // started with, not just the same number.
        EXPECT_EQ(valueFromText(c.text, c.field), c.value) << c.text.toStdString();
    }
}

TEST(ValueText, GuidsReadBackInBraces)
{
    const QString text = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
    const DbValue guid = valueFromText(text, field(adGUID));
    EXPECT_EQ(valueText(guid), text);
}

TEST(ValueText, EmptyTextIsNullExceptForTextFields)
{
    EXPECT_TRUE(valueFromText("", field(adInteger)).isNull());
    EXPECT_TRUE(valueFromText("  ", field(adDate)).isNull());
    // Text fields keep empty text as an empty string rather than a null.
    EXPECT_EQ(valueFromText("", field(adVarWChar)), DbValue(std::string()));
    EXPECT_EQ(valueText(DbValue()), "");
}

TEST(ValueText, ExactNumbersRoundHalfToEvenAtTheFieldsScale)
{
    // At scale 4, 1.23455 is a tie after digit 5, which is odd, so it rounds up to 12346. 1.23445
    // is a tie after the even 4, so it stays 12344. 1.234451 is past half and rounds up to 12345.
    EXPECT_EQ(valueFromText("1.23455", field(adCurrency)), DbValue(jet::Currency{12346}));
    EXPECT_EQ(valueFromText("1.23445", field(adCurrency)), DbValue(jet::Currency{12344}));
    EXPECT_EQ(valueFromText("1.234451", field(adCurrency)), DbValue(jet::Currency{12345}));
    // 2.5 at scale 0 is a tie and goes to the even 2.
    EXPECT_EQ(valueFromText("2.5", field(adNumeric, 5, 0)), DbValue(jet::Decimal{2, 0, false}));
    // -0.001 at scale 2 rounds to zero, and the zero carries no sign.
    EXPECT_EQ(valueFromText("-0.001", field(adNumeric, 5, 2)), DbValue(jet::Decimal{0, 2, false}));
}

TEST(ValueText, RefusesTextThatIsNoValueOfTheFieldsType)
{
    struct Case {
        FieldInfo field;
        const char* text;
    };
    const Case cases[] = {
        {field(adInteger), "abc"},        {field(adInteger), "2147483648"}, {field(adSmallInt), "40000"},
        {field(adUnsignedTinyInt), "-1"}, {field(adInteger), "1.5"},        {field(adBoolean), "maybe"},
        {field(adDouble), "1e999"},       {field(adSingle), "1e39"},        {field(adCurrency), "1e3"},
        {field(adCurrency), "922337203685478"}, {field(adNumeric, 4, 2), "123.45"},
        {field(adDate), "2023-02-30"},    {field(adDate), "yesterday"},    {field(adDate), "2023-01-01 24:00"},
        {field(adGUID), "{123}"},         {field(adVarBinary), "abc"},      {field(adVarBinary), "zz"},
    };
    for (const Case& c : cases) {
        try {
            valueFromText(c.text, c.field);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("field F"), std::string::npos) << e.what();
        }
    }
}

// Large Number shows every digit and is read back as an exact whole number;
// Date/Time Extended shows its seven fractional digits and goes to the
// engine as that text (its field is text to clients).
TEST(ValueText, AccessNewerTypes)
{
    EXPECT_EQ(valueText(DbValue(std::int64_t(INT64_MIN))), "-9223372036854775808");
    // Big integers come back as whole Decimals; 2^63 with the sign set is the 64-bit minimum.
    EXPECT_EQ(valueFromText("-9223372036854775808", field(adBigInt)),
              DbValue(jet::Decimal{jet::UInt128(1) << 63, 0, true}));
    EXPECT_THROW(valueFromText("9223372036854775808", field(adBigInt)), DbError);
    const jet::DateTimeExt moment = *jet::DateTimeExt::fromString("0100-06-14 12:45:00.1234567");
    EXPECT_EQ(valueText(DbValue(moment)), "0100-06-14 12:45:00.1234567");
    EXPECT_EQ(valueFromText("0100-06-14 12:45:00.1234567", field(adVarWChar)),
              DbValue(std::string("0100-06-14 12:45:00.1234567")));
}
