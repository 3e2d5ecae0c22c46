// Index keys of the cases the fixtures lack (no fixture indexes a Yes/No,
// Byte with rows, Integer, Currency, Single, Double, Date/Time, Decimal,
// GUID or Binary column, nor a descending Text column). The expected bytes
// are worked out by hand from the published descriptions of the format
// (mdbtools' HACKING.md, the Jackcess index code classes), not from Access
// files; the fixture test proves the Long and Text forms against Access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jet/error.h"
#include "jet/indexes/index_key.h"

namespace morvik::jet {
namespace {

std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

ColumnDefinition column(ColumnType type)
{
    ColumnDefinition c;
    c.name = "C";
    c.type = type;
    c.typeCode = uint8_t(type);
    c.number = 0;
    c.length = type == ColumnType::Text ? 510 : type == ColumnType::Binary ? 255 : 0;
    c.precision = 18;
    c.scale = 1;
    c.sortOrder = kGeneralSortOrder;
    return c;
}

std::string key(ColumnType type, const Value& value, bool ascending = true, const FileFormat& format = kJet4Format)
{
    std::vector<uint8_t> bytes;
    appendIndexKeyColumn(bytes, column(type), ascending, value, format);
    return hex(bytes);
}

Guid sampleGuid()  // {6B29FC40-CA47-1067-B31D-00DD010662DA} as stored
{
    return Guid{{0x40, 0xfc, 0x29, 0x6b, 0x47, 0xca, 0x67, 0x10, 0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
}

Decimal decimal(int64_t unscaled)  // scale 1
{
    return Decimal{UInt128(unscaled < 0 ? -unscaled : unscaled), 1, unscaled < 0};
}

TEST(IndexKeyCasesTest, EachTypeAscendingAndDescending)
{
    struct Case {
        ColumnType type;
        Value value;
        const char* ascending;
        const char* descending;
    };
    const Case cases[] = {
        {ColumnType::Boolean, true, "7f 00", "80 ff"},
        {ColumnType::Boolean, false, "7f ff", "80 00"},
        {ColumnType::Boolean, Null{}, "7f ff", "80 00"},  // Yes/No has no null: No
        {ColumnType::Byte, uint8_t(5), "7f 05", "80 fa"},
        {ColumnType::Integer, int16_t(1), "7f 80 01", "80 7f fe"},
        {ColumnType::Integer, int16_t(-1), "7f 7f ff", "80 80 00"},
        {ColumnType::Long, int32_t(0), "7f 80 00 00 00", "80 7f ff ff ff"},
        {ColumnType::Currency, Currency{10000}, "7f 80 00 00 00 00 00 27 10", "80 7f ff ff ff ff ff d8 ef"},
        {ColumnType::Single, 1.0f, "7f bf 80 00 00", "80 40 7f ff ff"},
        {ColumnType::Double, 1.0, "7f bf f0 00 00 00 00 00 00", "80 40 0f ff ff ff ff ff ff"},
        {ColumnType::Double, -1.0, "7f 40 0f ff ff ff ff ff ff", "80 bf f0 00 00 00 00 00 00"},
        {ColumnType::DateTime, DateTime{2.5}, "7f c0 04 00 00 00 00 00 00", "80 3f fb ff ff ff ff ff ff"},
        // Decimal: the sign byte is set after a descending column's inversion (Jet 4's form).
        {ColumnType::Numeric, decimal(15), "7f ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0f",
         "80 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff f0"},
        {ColumnType::Numeric, decimal(-15), "7f 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff f0",
         "80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0f"},
        {ColumnType::Guid, sampleGuid(), "7f 6b 29 fc 40 ca 47 10 67 09 b3 1d 00 dd 01 06 62 da 08",
         "80 94 d6 03 bf 35 b8 ef 98 09 4c e2 ff 22 fe f9 9d 25 f7"},
        {ColumnType::Binary, Bytes{1, 2, 3}, "7f 01 02 03 00 00 00 00 00 03", "80 fe fd fc ff ff ff ff ff fc"},
        {ColumnType::Binary, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9},
         "7f 01 02 03 04 05 06 07 08 09 09 00 00 00 00 00 00 00 01",
         "80 fe fd fc fb fa f9 f8 f7 09 f6 ff ff ff ff ff ff ff fe"},
        {ColumnType::Text, std::string("a"), "7f 4a 01 00", "80 b5 fe ff 00"},
        {ColumnType::Text, std::string("\u00e9"), "7f 51 01 0e 00", "80 ae fe f1 ff 00"},  // é: e and an accent
        // The hyphen sorts as if absent; its code and position follow.
        {ColumnType::Text, std::string("a-b"), "7f 4a 4c 01 01 01 01 80 0b 06 82 00",
         "80 b5 b3 fe fe fe fe 7f f4 f9 7d ff 00"},
        {ColumnType::Text, Null{}, "00", "ff"},
        {ColumnType::Long, Null{}, "00", "ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ascending) + " / " + c.value.toText());
        EXPECT_EQ(key(c.type, c.value, true), c.ascending);
        EXPECT_EQ(key(c.type, c.value, false), c.descending);
    }
}

// Access 2007 and later build a descending Decimal key the other way round,
// so that it sorts by value; ascending keys are the same in every version.
TEST(IndexKeyCasesTest, DecimalKeysOfAccess2007AndLater)
{
    struct Case {
        Value value;
        const char* ascending;
        const char* descending;
    };
    const Case cases[] = {
        {decimal(15), "7f ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0f",
         "80 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff f0"},
        {decimal(-15), "7f 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff f0",
         "80 ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toText());
        EXPECT_EQ(key(ColumnType::Numeric, c.value, true, kAce2010Format), c.ascending);
        EXPECT_EQ(key(ColumnType::Numeric, c.value, true, kJet4Format), c.ascending);
        EXPECT_EQ(key(ColumnType::Numeric, c.value, false, kAce2007Format), c.descending);
    }
}

// Keys sort as the values do (descending: in reverse), which is what lets a
// search walk an index by comparing bytes. Jet 4's descending Decimal is
// the one known exception and is left out; the series are keyed as Access
// 2007 and later key them.
TEST(IndexKeyCasesTest, KeysSortAsTheirValues)
{
    struct Series {
        ColumnType type;
        std::vector<Value> ascendingValues;
    };
    const Series series[] = {
        {ColumnType::Numeric, {decimal(-1000), decimal(-15), decimal(-1), decimal(0), decimal(1), decimal(256)}},
        {ColumnType::Boolean, {true, false}},
        {ColumnType::Byte, {uint8_t(0), uint8_t(1), uint8_t(255)}},
        {ColumnType::Integer, {int16_t(-32768), int16_t(-1), int16_t(0), int16_t(1), int16_t(32767)}},
        {ColumnType::Long, {int32_t(-2147483647 - 1), int32_t(-256), int32_t(0), int32_t(255), int32_t(65536)}},
        {ColumnType::Currency, {Currency{-1}, Currency{0}, Currency{1}, Currency{1'000'000'000}}},
        {ColumnType::Single, {-1e30f, -1.5f, -1e-30f, 0.0f, 1e-30f, 2.0f, 1e30f}},
        {ColumnType::Double, {-1e300, -2.0, -0.5, 0.0, 0.5, 2.0, 1e300}},
        {ColumnType::DateTime, {DateTime{-700000.25}, DateTime{-1}, DateTime{0}, DateTime{45000.5}}},
        {ColumnType::Binary, {Bytes{0}, Bytes{0, 0}, Bytes{1}, Bytes(8, 1), Bytes(9, 1), Bytes{2}}},
        {ColumnType::Text,
         {std::string(""), std::string("a"), std::string("\u00e1"), std::string("ab"), std::string("b"),
          std::string("z")}},
    };
    for (const auto& s : series) {
        for (bool ascending : {true, false}) {
            for (size_t i = 1; i < s.ascendingValues.size(); ++i) {
                SCOPED_TRACE(s.ascendingValues[i - 1].toText() + " before " + s.ascendingValues[i].toText());
                std::vector<uint8_t> lower, higher;
                appendIndexKeyColumn(lower, column(s.type), ascending, s.ascendingValues[i - 1], kAce2007Format);
                appendIndexKeyColumn(higher, column(s.type), ascending, s.ascendingValues[i], kAce2007Format);
                EXPECT_TRUE(ascending ? lower < higher : higher < lower) << hex(lower) << " / " << hex(higher);
            }
            // A null sorts before every value ascending and after every value descending.
            if (s.type == ColumnType::Boolean)
                continue;
            std::vector<uint8_t> null, first;
            appendIndexKeyColumn(null, column(s.type), ascending, Null{}, kAce2007Format);
            appendIndexKeyColumn(first, column(s.type), ascending, s.ascendingValues.front(), kAce2007Format);
            EXPECT_EQ(ascending, null < first);
        }
    }
}

TEST(IndexKeyCasesTest, TextKeysIgnoreCaseJoinAccentsAndKeepOnlyTheFirst255Characters)
{
    EXPECT_EQ(key(ColumnType::Text, std::string("Stra\u00dfe")), key(ColumnType::Text, std::string("STRASSE")));  // ß is ss
    EXPECT_EQ(key(ColumnType::Text, std::string("Hello World")), key(ColumnType::Text, std::string("hELLO wORLD")));
    EXPECT_NE(key(ColumnType::Text, std::string("resume")), key(ColumnType::Text, std::string("r\u00e9sum\u00e9")));
    // A combining accent adds its code to the letter's: e + U+0301 is é.
    EXPECT_EQ(key(ColumnType::Text, std::string("e\u0301")), key(ColumnType::Text, std::string("\u00e9")));

    std::string prefix(255, 'x');
    EXPECT_EQ(key(ColumnType::Memo, prefix + "abc"), key(ColumnType::Memo, prefix + "xyz"));
    EXPECT_NE(key(ColumnType::Memo, prefix.substr(1) + "a"), key(ColumnType::Memo, prefix.substr(1) + "b"));
}

// A column keeps the form of General it was made with; the two forms'
// tables give most characters different codes, and Access 2010's gives
// codes of up to eight inline and three extra bytes.
TEST(IndexKeyCasesTest, TextTakesTheCodesOfItsColumnsFormOfGeneral)
{
    struct Case {
        const char* text;
        const char* legacy;
        const char* access2010;
    };
    const Case cases[] = {
        {"a", "7f 4a 01 00", "7f 0e 02 01 00"},
        {"\u00e9", "7f 51 01 0e 00", "7f 0e 21 01 0e 00"},  // é: e and an accent
        // ㎣ (U+33A3) is "mm3" with three accent bytes in the newer form.
        {"a\u33a3", "7f 4a 61 0f 01 00", "7f 0e 02 0e 51 0f 18 0e 48 01 02 02 02 04 00"},
        // An Arabic ligature mark the legacy form leaves out.
        {"\u06d6", "7f 01 00", "7f 29 6e 29 20 0e 48 0e 35 01 00"},
    };
    ColumnDefinition legacy = column(ColumnType::Text);
    ColumnDefinition access2010 = legacy;
    access2010.sortOrderVersion = kGeneralSortOrder2010.version;
    auto keyIn = [](const ColumnDefinition& c, const std::string& text, bool ascending = true) {
        std::vector<uint8_t> bytes;
        appendIndexKeyColumn(bytes, c, ascending, text, kAce2010Format);
        return hex(bytes);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keyIn(legacy, c.text), c.legacy);
        EXPECT_EQ(keyIn(access2010, c.text), c.access2010);
    }
    EXPECT_EQ(keyIn(access2010, "a", false), "80 f1 fd fe ff 00");
    // Case still folds and accents still follow the letters.
    EXPECT_EQ(keyIn(access2010, "Stra\u00dfe"), keyIn(access2010, "STRASSE"));
    EXPECT_LT(keyIn(access2010, "resume"), keyIn(access2010, "r\u00e9sum\u00e9"));
    EXPECT_LT(keyIn(access2010, "r\u00e9sum\u00e9"), keyIn(access2010, "resumes"));
}

TEST(IndexKeyCasesTest, RefusesWhatItCannotEncode)
{
    // A character beyond U+FFFF has no code in the sort order's tables.
    EXPECT_THROW(key(ColumnType::Text, std::string("a\U0001F600")), Error);

    TableDefinition table;
    table.columns = {column(ColumnType::Long), column(ColumnType::Text)};
    table.columns[0].name = "Id";
    table.columns[1].name = "Name";
    table.columns[1].number = 1;
    RealIndex index;
    index.columns = {{0, "Id", true}, {1, "Name", true}};
    table.realIndexes = {RealIndex{{{0, "Id", true}}}, index};
    EXPECT_EQ(indexKeyUnsupportedReason(table, index), "");
    EXPECT_EQ(indexKeysUnsupportedReason(table), "");
    EXPECT_EQ(hex(encodeIndexKey(table, index, {int32_t(1), std::string("a")})),
              "7f 80 00 00 01 7f 4a 01 00");

    table.columns[1].sortOrder = 0x804;  // Chinese (pinyin)
    EXPECT_FALSE(canEncodeTextSortOrder(0x804, 0));
    EXPECT_TRUE(canEncodeTextSortOrder(kGeneralSortOrder, 0));
    EXPECT_TRUE(canEncodeTextSortOrder(kGeneralSortOrder, 1));   // Access 2010's General
    EXPECT_FALSE(canEncodeTextSortOrder(kGeneralSortOrder, 2));  // a form this program does not know
    DatabaseHeader header;
    header.sortOrder = kGeneralSortOrder;
    header.sortOrderVersion = 0x0100;  // version 1, in the high byte
    EXPECT_TRUE(canEncodeTextSortOrder(header));
    header.sortOrderVersion = 0x0200;
    EXPECT_FALSE(canEncodeTextSortOrder(header));
    std::string reason = indexKeyUnsupportedReason(table, index);
    EXPECT_NE(reason.find("\"Name\""), std::string::npos) << reason;
    EXPECT_NE(reason.find("0x804"), std::string::npos) << reason;
    EXPECT_EQ(indexKeysUnsupportedReason(table), reason);
    EXPECT_THROW(encodeIndexKey(table, index, {int32_t(1), std::string("a")}), Error);

    table.columns[1] = column(ColumnType::Ole);
    table.columns[1].number = 1;
    EXPECT_NE(indexKeyUnsupportedReason(table, index), "");

    index.columns = {{7, "Gone", true}};
    EXPECT_NE(indexKeyUnsupportedReason(table, index), "");
    EXPECT_THROW(encodeIndexKey(table, index, {int32_t(1), Null{}}), Error);

    // A value the column cannot take, and a row shorter than the table.
    index.columns = {{0, "Id", true}};
    EXPECT_THROW(encodeIndexKey(table, index, {std::string("one"), Null{}}), Error);
    EXPECT_THROW(encodeIndexKey(table, index, {}), Error);
}

}  // namespace
}  // namespace morvik::jet
