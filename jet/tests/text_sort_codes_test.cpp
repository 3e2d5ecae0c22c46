// The compiled-in sort order tables give every code unit the code the two
// published code tables give it (one line per unit: a letter for the kind,
// then comma-separated hexadecimal fields).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "jet/indexes/text_sort_codes.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

std::vector<uint8_t> hexBytes(std::string field)
{
    if (field.size() % 2)
        field.insert(field.begin(), '0');
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < field.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(field.substr(i, 2), nullptr, 16)));
    return bytes;
}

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
        code.flag = f.at(2) == "1" ? 2 : 3;
        break;
    default: ADD_FAILURE() << "unknown line " << line;
    }
    return code;
}

TEST(TextSortCodesTest, EveryCodeUnitHasItsTableCode)
{
    MORVIK_NEEDS_SORT_TABLES();
    const std::filesystem::path dir = testing::sortTablesDir();
    std::ifstream low(dir / "index_codes_genleg.txt"), high(dir / "index_codes_ext_genleg.txt");
    ASSERT_TRUE(low && high) << "the code tables are not in " << dir;
    std::string line;
    for (uint32_t unit = 0; unit <= 0xffff; ++unit) {
        if (unit >= 0xd800 && unit <= 0xdfff) {
            EXPECT_EQ(textSortCode(char16_t(unit)).kind, TextSortKind::Surrogate);
            continue;
        }
        ASSERT_TRUE(std::getline(unit < 0x100 ? low : high, line)) << "tables end at " << unit;
        EXPECT_EQ(describe(textSortCode(char16_t(unit))), describe(expectedCode(line))) << "unit " << unit;
    }
}

}  // namespace
}  // namespace morvik::jet
