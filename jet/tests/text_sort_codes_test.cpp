// The compiled-in tables of both forms of the General sort order give every
// code unit the code the published code tables give it (one line per unit: a
// letter for the kind, then comma-separated hexadecimal fields).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "jet/indexes/text_sort_codes.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

// An odd-length field gets a leading '0', so "abc" becomes 0a bc. An empty field gives no bytes.
std::vector<uint8_t> hexBytes(std::string field)
{
    if (field.size() % 2)
        field.insert(field.begin(), '0');
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < field.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(field.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Skips the kind letter and splits the rest on commas. getline yields no trailing empty field, so
// one is added: "S1a," gives "1a" and "".
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> result;
    std::stringstream rest(line.substr(1));
    std::string field;
    while (std::getline(rest, field, ','))
        result.push_back(field);
    if (line.size() > 1 && line.back() == ',')
        result.push_back("");
    return result;
}

// Prints only the bytes within each length, so the comparison ignores array contents past the
// lengths and a mismatch reads as text.
std::string describe(const TextSortCode& code)
{
    std::ostringstream out;
    out << "kind " << int(code.kind) << " inline";
    for (int i = 0; i < code.inlineLength; ++i)
        out << ' ' << int(code.inlineBytes[i]);
    out << " extra";
    for (int i = 0; i < code.extraLength; ++i)
        out << ' ' << int(code.extraBytes[i]);
    out << " flag " << int(code.flag);
    return out.str();
}

// Builds the expected code from one table line, with the letter choosing the kind and which fields
// fill the inline and extra bytes.
TextSortCode expectedCode(const std::string& line)
{
    TextSortCode code;
    std::vector<std::string> f = fields(line);
    auto setInline = [&](const std::string& hex) {
        auto bytes = hexBytes(hex);
        code.inlineLength = uint8_t(bytes.size());
        std::copy(bytes.begin(), bytes.end(), code.inlineBytes.begin());
    };
    auto setExtra = [&](const std::string& hex) {
        auto bytes = hexBytes(hex);
        code.extraLength = uint8_t(bytes.size());
        std::copy(bytes.begin(), bytes.end(), code.extraBytes.begin());
    };
    switch (line.at(0)) {
    case 'X': code.kind = TextSortKind::Ignored; break;
    case 'S': code.kind = TextSortKind::Simple, setInline(f.at(0)); break;
    case 'I': code.kind = TextSortKind::International, setInline(f.at(0)), setExtra(f.at(1)); break;
    case 'U': code.kind = TextSortKind::Unprintable, setExtra(f.at(0)); break;
    case 'P': code.kind = TextSortKind::ExtraModifier, setExtra(f.at(0)); break;
    case 'Z':
        code.kind = TextSortKind::InternationalExt, setInline(f.at(0)), setExtra(f.at(1));
        // A third field of "1" gives flag 2; any other value gives 3.
        code.flag = f.at(2) == "1" ? 2 : 3;
        break;
    default: ADD_FAILURE() << "unknown line " << line;
    }
    return code;
}

// Pairs a sort order with its two code-table files.
struct TableFiles {
    SortOrder order;
    const char* low;   // code units 0x00-0xff
    const char* high;  // 0x100-0xffff without the surrogates
};

class TextSortCodesTest : public ::testing::TestWithParam<TableFiles> {};

TEST_P(TextSortCodesTest, EveryCodeUnitHasItsTableCode)
{
    MORVIK_NEEDS_SORT_TABLES();
    const TextSortTable* table = textSortTable(GetParam().order);
    ASSERT_NE(table, nullptr);
    const std::filesystem::path dir = testing::sortTablesDir();
    std::ifstream low(dir / GetParam().low), high(dir / GetParam().high);
    ASSERT_TRUE(low && high) << "the code tables are not in " << dir;
    std::string line;
    // Covers all 65536 code units. Units D800 to DFFF have no table lines and must report the
    // Surrogate kind.
    for (uint32_t unit = 0; unit <= 0xffff; ++unit) {
        if (unit >= 0xd800 && unit <= 0xdfff) {
            EXPECT_EQ(textSortCode(*table, char16_t(unit)).kind, TextSortKind::Surrogate);
            continue;
        }
        // Units below 0x100 read the low file and the rest read the high file, one line per unit
        // in order, so the low file supplies 256 lines.
        ASSERT_TRUE(std::getline(unit < 0x100 ? low : high, line)) << "tables end at " << unit;
        EXPECT_EQ(describe(textSortCode(*table, char16_t(unit))), describe(expectedCode(line))) << "unit " << unit;
    }
    // The high file must end exactly after U+FFFF.
    EXPECT_FALSE(std::getline(high, line)) << "the table has codes beyond U+FFFF";
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, TextSortCodesTest,
    ::testing::Values(TableFiles{kGeneralLegacySortOrder, "index_codes_genleg.txt", "index_codes_ext_genleg.txt"},
                      TableFiles{kGeneralSortOrder2010, "index_codes_gen.txt", "index_codes_ext_gen.txt"}),
    [](const auto& info) { return info.param.order.version == 0 ? "Legacy" : "Access2010"; });

TEST(TextSortTableTest, OnlyTheGeneralSortOrderHasATable)
{
    // The two forms must have different tables, and other orders or versions get none.
    EXPECT_NE(textSortTable(kGeneralLegacySortOrder), textSortTable(kGeneralSortOrder2010));
    EXPECT_EQ(textSortTable(SortOrder{0x804, 0}), nullptr);  // Chinese (pinyin)
    EXPECT_EQ(textSortTable(SortOrder{0x409, 2}), nullptr);  // a form not known yet
}

}  // namespace
}  // namespace morvik::jet
