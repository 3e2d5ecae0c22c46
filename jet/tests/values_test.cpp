// Exact value types and their text forms, and the two text encodings.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "jet/rows/text_codec.h"
#include "jet/rows/value.h"
#include "jet/rows/value_decoder.h"

namespace morvik::jet {
namespace {

TEST(CurrencyTest, PrintsExactlyFourDecimals)
{
    // The value counts ten-thousandths: 35000 is 3.5000.
    EXPECT_EQ(Currency{35000}.toString(), "3.5000");
    EXPECT_EQ(Currency{0}.toString(), "0.0000");
    EXPECT_EQ(Currency{-1}.toString(), "-0.0001");
    EXPECT_EQ(Currency{-123456789}.toString(), "-12345.6789");
    // Both int64 extremes must print without overflow.
    EXPECT_EQ(Currency{std::numeric_limits<int64_t>::min()}.toString(), "-922337203685477.5808");
    EXPECT_EQ(Currency{std::numeric_limits<int64_t>::max()}.toString(), "922337203685477.5807");
}

TEST(DecimalTest, DecodesStoredWordsMostSignificantFirst)
{
    // sign byte, then four little-endian 32-bit words, the highest first.
    std::vector<uint8_t> stored = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x39, 0x30, 0, 0};
    Decimal value = decodeDecimal(stored, 2);
    EXPECT_TRUE(value.negative);
    EXPECT_EQ(value.unscaled, (UInt128(1) << 32) + 12345);
    EXPECT_EQ(value.toString(), "-42949796.41");
}

TEST(DecimalTest, PlacesThePointByScale)
{
    EXPECT_EQ((Decimal{12345, 2, false}).toString(), "123.45");
    EXPECT_EQ((Decimal{5, 3, true}).toString(), "-0.005");
    // A negative zero prints without a minus sign.
    EXPECT_EQ((Decimal{0, 2, true}).toString(), "0.00");
    // ~0 shifted right 32 bits is 2^96 - 1, the largest 96-bit magnitude.
    EXPECT_EQ((Decimal{~UInt128(0) >> 32, 0, false}).toString(), "79228162514264337593543950335");
}

TEST(DateTimeTest, FormatsJetDays)
{
    struct Case {
        double days;
        const char* text;
    };
    // Days count from 1899-12-30, and the fraction is the time of day. For -1.25, the day part is
    // -1 (Dec 29) and .25 is 06:00.
    const Case cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {27293.0, "1974-09-21 00:00:00"},
        {36526.5, "2000-01-01 12:00:00"},
        {-1.25, "1899-12-29 06:00:00"},  // before the epoch the fraction still runs forward
        {-700.75, "1898-01-29 18:00:00"},
        {1.0 - 1e-9, "1899-12-31 00:00:00"},  // rounds into the next day
        {2958465.999988426, "9999-12-31 23:59:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTime{c.days}.toString(), c.text) << c.days;
    // NaN and values outside the date range print as plain numbers.
    EXPECT_EQ(DateTime{std::numeric_limits<double>::quiet_NaN()}.toString(), "nan");
    EXPECT_EQ(DateTime{1e300}.toString(), "1e+300");
}

TEST(GuidTest, PrintsTheFirstThreeGroupsByteSwapped)
{
    // The first three groups come out byte-swapped: 40 fc 29 6b prints as 6B29FC40.
    Guid guid{{0x40, 0xfc, 0x29, 0x6b, 0x47, 0xca, 0x67, 0x10, 0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
    EXPECT_EQ(guid.toString(), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
}

TEST(ValueTest, FloatingPointTextRoundTrips)
{
    // Shortest text that reads back to the same value, so 0.1f prints "0.1" instead of its float
    // expansion.
    EXPECT_EQ(Value(444.555).toText(), "444.555");
    EXPECT_EQ(Value(0.1f).toText(), "0.1");
    EXPECT_EQ(Value(1.0 / 3).toText(), "0.3333333333333333");
    EXPECT_EQ(Value(Bytes{0x00, 0xab, 0x10}).toText(), "00ab10");
    EXPECT_EQ(Value(true).toText(), "true");
    // A null Value gives empty text.
    EXPECT_EQ(Value().toText(), "");
}

TEST(TextCodecTest, DecodesUcs2AndCompressedText)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // Plain bytes are UCS-2 little-endian. An FF FE prefix marks compressed text, where each byte
    // is a Latin-1 character and a 00 byte toggles to two-byte mode and back.
    const Case cases[] = {
        {{'a', 0, 'b', 0}, "ab"},
        {{0x2d, 0x4e, 0x87, 0x65}, "中文"},
        {{0x3d, 0xd8, 0x00, 0xde}, "\xf0\x9f\x98\x80"},  // a surrogate pair
        {{0x00, 0xd8}, "\xef\xbf\xbd"},                  // an unpaired surrogate
        {{0xff, 0xfe, 'a', 'b', 'c'}, "abc"},
        {{0xff, 0xfe, 'a', 0x00, 0x2d, 0x4e, 0x00, 'b'}, "a中b"},  // compressed, then two-byte, then back
        {{0xff, 0xfe, 0xe9}, "\xc3\xa9"},                           // one-byte chars are Latin-1
        {{0xff, 0xfe, 'a', 0x00, 0x2d}, "a"},                       // a dangling half character is dropped
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeJetText(c.bytes), c.text);
}

}  // namespace
}  // namespace morvik::jet
