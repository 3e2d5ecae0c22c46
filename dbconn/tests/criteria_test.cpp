// Criteria against a small table whose fields cover each kind of value:
// which records a criteria selects, and which criteria are refused and why.
#include "dbconn/criteria.h"
#include "dbconn/db_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvik {
namespace {

using jet::Currency;
using jet::DateTime;
using jet::Decimal;
using jet::Null;

// Indexes into kFields and into each record of kRecords, so all three must list the fields in the
// same order: a field index that the criteria report or ask for picks the entry at that position.
enum Column { Id, Name, Price, Born, Vip, Score, Weight, Amount, Note, Misc, Tiny, Guid, Photo, FullName, XingMing };

// Each entry pairs a name, as criteria may write it, with a type number that the parser is given
// for that field. "full name" needs brackets because of its space, and 姓名 is written both bare and
// bracketed in the Text suite.
const std::vector<CriteriaField> kFields = {
    {"id", 3},        {"name", 202},   {"price", 6},  {"born", 7},   {"vip", 11},
    {"score", 5},     {"weight", 4},   {"amount", 131}, {"note", 203}, {"misc", 12},
    {"tiny", 17},     {"guid", 72},    {"photo", 205},  {"full name", 202}, {"姓名", 202},
};

// Builds a sign-and-magnitude Decimal worth unscaled / 10^scale. For example, decimal(10025, 2) is
// 100.25, and decimal(-35, 1) sets negative with magnitude 35 and scale 1, which is -3.5.
Decimal decimal(long long unscaled, int scale)
{
    Decimal d;
    d.negative = unscaled < 0;
    d.unscaled = jet::UInt128(unscaled < 0 ? -unscaled : unscaled);
    d.scale = uint8_t(scale);
    return d;
}

// Sets only the first byte. guid(1) is the value that the UndeclaredTypes cases write as
// {00000001-0000-0000-0000-000000000000}.
jet::Guid guid(uint8_t first)
{
    jet::Guid g;
    g.bytes[0] = first;
    return g;
}

// 2024-01-31 is day 45322; 1899-12-29 18:00 is stored as -1.75 (the fraction
// counts forward from midnight also before 1899-12-30).
const std::vector<std::vector<DbValue>> kRecords = {
    {int32_t(1), std::string("Quxo"), Currency{123456}, DateTime{45322.0}, true, 5.5, 1.1f, decimal(10025, 2),
     std::string("it's"), int32_t(5), uint8_t(200), guid(1), jet::Bytes{1}, std::string("Ann Lee"),
     std::string("张三")},
    {int32_t(2), std::string("quxo ltd"), Currency{100000}, DateTime{45322.0 + 13.75 / 24}, false, -2.0, 2.5f,
     decimal(-35, 1), Null{}, std::string("5"), uint8_t(0), guid(2), Null{}, std::string("Bo"), std::string("李四")},
    {int32_t(3), std::string("Ann"), Null{}, DateTime{-1.75}, true, 1e10, 0.5f, decimal(0, 0),
     std::string("50% off"), std::string("abc"), Null{}, Null{}, Null{}, Null{}, Null{}},
    {int32_t(4), Null{}, Currency{1}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{},
     Null{}, Null{}},
    {int32_t(5), std::string("007"), Currency{-50000}, DateTime{0.5}, false, 0.0, -1.0f, decimal(1, 28),
     std::string("a_b"), Null{}, uint8_t(7), Null{}, Null{}, Null{}, Null{}},
    {int32_t(6), std::string("Émile"), Currency{0}, DateTime{45323.0}, true, 2.0, 3.0f, decimal(99, 0),
     std::string("axb"), Null{}, Null{}, Null{}, Null{}, Null{}, Null{}},
};

// Parses text against kFields and returns the Id of each selected record in kRecords order, which
// is why every expected list is ascending. The callback gives matches the value at the field's
// index, and at() throws rather than read past the end of a record.
std::vector<int> selectedIds(const QString& text)
{
    const Criteria criteria = Criteria::parse(text, kFields);
    std::vector<int> ids;
    for (const auto& record : kRecords) {
        if (criteria.matches([&](int field) { return record.at(size_t(field)); }))
            ids.push_back(record[Id].as<int32_t>());
    }
    return ids;
}

// One parameterised case: the criteria as UTF-8 text and the ids it must select.
struct Selection {
    const char* criteria;
    std::vector<int> ids;
};

// gtest finds this overload and shows a failing case by its criteria text rather than its raw
// bytes.
void PrintTo(const Selection& s, std::ostream* os)
{
    *os << s.criteria;
}

class CriteriaSelects : public testing::TestWithParam<Selection> {};

TEST_P(CriteriaSelects, TheRecordsThatPass)
{
    const Selection& s = GetParam();
    // Uses fromUtf8 because several criteria hold non-ASCII names and values such as 'émile' and
    // 姓名.
    EXPECT_EQ(selectedIds(QString::fromUtf8(s.criteria)), s.ids) << s.criteria;
}

// Worked cases: name<>'quxo' gives {2, 3, 5, 6}, because record 2 differs and record 4's null name
// drops out. name >= 'b' takes Quxo, quxo ltd and Émile, while '007' and 'Ann' sort below 'b'.
INSTANTIATE_TEST_SUITE_P(Text, CriteriaSelects, testing::Values(
    // = and ordering ignore case, as Jet compares text; nulls never compare.
    Selection{"name='quxo'", {1}},
    Selection{"NAME = 'QUXO'", {1}},
    Selection{"name<>'quxo'", {2, 3, 5, 6}},
    Selection{"name >= 'b'", {1, 2, 6}},
    Selection{"name < 'ann'", {5}},
    Selection{"name = 'émile'", {6}},
    Selection{"note = 'it''s'", {1}},
    Selection{"note = \"it's\"", {1}},
    Selection{"note = \"say \"\"hi\"\"\"", {}},
    Selection{"name = ''", {}},
    // A number typed against a text field compares as the characters typed.
    Selection{"name = 007", {5}},
    Selection{"[full name] = 'ann lee'", {1}},
    Selection{"姓名 = '李四'", {2}},
    Selection{"[姓名] like '张*'", {1}}));

// name like '*' leaves out only record 4, whose name is null. note like 'a[_]b' keeps only a_b
// because the brackets make _ literal, while 'a_b' and 'a?b' also match axb.
INSTANTIATE_TEST_SUITE_P(Like, CriteriaSelects, testing::Values(
    Selection{"name LIKE 'qu*'", {1, 2}},
    Selection{"name like 'QU%'", {1, 2}},
    Selection{"name like '*LTD'", {2}},
    Selection{"name like '%x%'", {1, 2}},
    Selection{"name like 'quxo'", {1}},
    Selection{"note like 'a_b'", {5, 6}},
    Selection{"note like 'a?b'", {5, 6}},
    Selection{"note like 'a[_]b'", {5}},
    Selection{"note like '*[%]*'", {3}},
    Selection{"name like '*'", {1, 2, 3, 5, 6}},
    Selection{"name not like 'qu*'", {3, 5, 6}},
    // Other types match by the way they read.
    Selection{"born like '2024-01-31*'", {1, 2}},
    Selection{"id like '1'", {1}}));

// Currency holds ten-thousandths, so Currency{123456} is 12.3456 and Currency{-50000} is -5, which
// is below -4.99. A number that differs from 12.3456 only past the 40th decimal is still unequal
// and greater. 1e400, beyond double range, still orders against every non-null score.
INSTANTIATE_TEST_SUITE_P(Numbers, CriteriaSelects, testing::Values(
    Selection{"id = 2", {2}},
    Selection{"id <> 2", {1, 3, 4, 5, 6}},
    Selection{"id >= 5", {5, 6}},
    Selection{"id < 1.5", {1}},
    Selection{"id = 2.0", {2}},
    Selection{"id = '3'", {3}},
    Selection{"id = +4", {4}},
    Selection{"tiny > 100", {1}},
    Selection{"tiny >= -1", {1, 2, 5}},
    Selection{"score = -2", {2}},
    Selection{"score > 1E9", {3}},
    Selection{"score = 1e10", {3}},
    Selection{"score = .0", {5}},
    Selection{"score < 1e400", {1, 2, 3, 5, 6}},
    Selection{"score > -1e400", {1, 2, 3, 5, 6}},
    // A Single compares with the float nearest the number typed.
    Selection{"weight = 1.1", {1}},
    Selection{"weight <= -1", {5}},
    // Currency and decimal compare exactly.
    Selection{"price = 12.3456", {1}},
    Selection{"price = 12.34560", {1}},
    Selection{"price = 12.34561", {}},
    Selection{"price > 12.34559999999", {1}},
    Selection{"price = 12.3456000000000000000000000000000000000000001", {}},
    Selection{"price < 12.3456000000000000000000000000000000000000001", {1, 2, 4, 5, 6}},
    Selection{"price = 0.0001", {4}},
    Selection{"price = 1e-4", {4}},
    Selection{"price = $10", {2}},
    Selection{"price < -4.99", {5}},
    Selection{"amount = 100.25", {1}},
    Selection{"amount = -3.50", {2}},
    Selection{"amount > 0", {1, 5, 6}},
    Selection{"amount = 1e-28", {5}},
    Selection{"amount = 0.99e2", {6}},
    Selection{"amount < 1e50", {1, 2, 3, 5, 6}}));

// #12:00:00# alone matches DateTime{0.5}, half a day into day zero. Record 2's 45322 + 13.75/24 is
// 31 Jan at 13:45, so it meets 13:45 written three ways.
INSTANTIATE_TEST_SUITE_P(Dates, CriteriaSelects, testing::Values(
    // A date alone is midnight; dates compare to the second.
    Selection{"born = #2024-01-31#", {1}},
    Selection{"born = #1/31/2024#", {1}},
    Selection{"born = #1/31/24#", {1}},
    Selection{"born = #2024-01-31 13:45:00#", {2}},
    Selection{"born = #2024/1/31 13:45#", {2}},
    Selection{"born = #1/31/2024 1:45 PM#", {2}},
    Selection{"born = #12:00:00#", {5}},
    Selection{"born >= #2024-01-31#", {1, 2, 6}},
    Selection{"born > #2024-01-31# and born < #2024-02-01#", {2}},
    Selection{"born = '2024-02-01'", {6}},
    // Before 1899-12-30 the stored fraction still counts forward in the day.
    Selection{"born > #1899-12-29 12:00#", {1, 2, 3, 5, 6}},
    Selection{"born < #1899-12-29 19:00#", {3}}));

// Record 4's null vip appears in neither list, not even under <> true.
INSTANTIATE_TEST_SUITE_P(YesNo, CriteriaSelects, testing::Values(
    Selection{"vip = True", {1, 3, 6}},
    Selection{"vip = yes", {1, 3, 6}},
    Selection{"vip = ON", {1, 3, 6}},
    Selection{"vip = -1", {1, 3, 6}},
    Selection{"vip = 'Yes'", {1, 3, 6}},
    Selection{"vip = false", {2, 5}},
    Selection{"vip = No", {2, 5}},
    Selection{"vip = 0", {2, 5}},
    Selection{"vip = '0'", {2, 5}},
    Selection{"vip <> true", {2, 5}}));

// = null and <> NULL act as IS NULL and IS NOT NULL. A null comparison stays unselected even under
// NOT. For record 4, note = 'x' is unknown and id = 2 is false, so the AND is false and its
// negation selects 4, while the OR stays unknown and 4 is left out.
INSTANTIATE_TEST_SUITE_P(Nulls, CriteriaSelects, testing::Values(
    Selection{"note IS NULL", {2, 4}},
    Selection{"note is not null", {1, 3, 5, 6}},
    Selection{"note = null", {2, 4}},
    Selection{"note <> NULL", {1, 3, 5, 6}},
    Selection{"photo is not null", {1}},
    Selection{"not note = 'it''s'", {3, 5, 6}},
    Selection{"not (note = 'x' or id = 2)", {1, 3, 5, 6}},
    Selection{"not (note = 'x' and id = 2)", {1, 3, 4, 5, 6}},
    Selection{"note = 'x' or note is null", {2, 4}}));

// name='quxo'and[id]=1 shows that no space is needed beside a keyword. Blank or all-space criteria
// select every record.
INSTANTIATE_TEST_SUITE_P(Logic, CriteriaSelects, testing::Values(
    // AND binds tighter than OR.
    Selection{"vip = false or id = 1 and id = 3", {2, 5}},
    Selection{"(vip = false or id = 1) and id = 3", {}},
    Selection{"id = 1 and vip = true or id = 2", {1, 2}},
    Selection{"id = 1 AND (vip = false OR id = 1)", {1}},
    Selection{"((id = 1)) or ((id = 6))", {1, 6}},
    Selection{"id=1 or id=2 or id=3 and name like 'a*'", {1, 2, 3}},
    Selection{"NOT id = 1 and NOT id = 2", {3, 4, 5, 6}},
    Selection{"not not id = 1", {1}},
    Selection{"name='quxo'and[id]=1", {1}},
    Selection{"", {1, 2, 3, 4, 5, 6}},
    Selection{"   ", {1, 2, 3, 4, 5, 6}}));

// misc = 5 takes both the integer 5 and the string "5". misc > 4 selects the string 'abc' as well.
// guid <> ... leaves out records whose guid is null.
INSTANTIATE_TEST_SUITE_P(UndeclaredTypes, CriteriaSelects, testing::Values(
    // A field of no declared type compares by each value's own type.
    Selection{"misc = 5", {1, 2}},
    Selection{"misc = 'abc'", {3}},
    Selection{"misc > 4", {1, 2, 3}},
    Selection{"guid = '{00000001-0000-0000-0000-000000000000}'", {1}},
    Selection{"guid <> '00000002-0000-0000-0000-000000000000'", {1}}));

TEST(Criteria, ReferencedFieldsAreListedOnceInOrder)
{
    // note appears twice, once bracketed and in another case, and comes before id and vip. The
    // list still holds each index once, in ascending field order rather than the order named.
    const Criteria criteria = Criteria::parse("note='a' or (id=1 and [NOTE] is null) or not vip=true", kFields);
    EXPECT_EQ(criteria.referencedFields(), (std::vector<int>{Id, Vip, Note}));
    EXPECT_TRUE(Criteria::parse("", kFields).referencedFields().empty());
}

TEST(Criteria, ReadsOnlyTheFieldsItNames)
{
    // Record 2 has id 2, so id = 1 fails and price must be read as well. The test checks only that
    // no field other than these two is asked for.
    const Criteria criteria = Criteria::parse("id = 1 or price > 5", kFields);
    std::vector<int> read;
    criteria.matches([&](int field) {
        read.push_back(field);
        return kRecords[1][size_t(field)];
    });
    for (int field : read)
        EXPECT_TRUE(field == Id || field == Price) << field;
}

TEST(Criteria, CopiesSelectAlike)
{
    // A default Criteria selects even when the callback returns a default DbValue for every field.
    Criteria copy;
    EXPECT_TRUE(copy.matches([](int) { return DbValue(); }));
    {
        const Criteria original = Criteria::parse("name like 'qu*'", kFields);
        // The original is destroyed before the copy is used, so the copy must carry its own parsed
        // state.
        copy = original;
    }
    // The same value is returned for every field. 'QUIET' passes like 'qu*' regardless of case.
    EXPECT_TRUE(copy.matches([](int) { return DbValue(std::string("QUIET")); }));
    EXPECT_FALSE(copy.matches([](int) { return DbValue(std::string("loud")); }));
}

TEST(Criteria, AValueOfAnotherTypeThanDeclaredIsComparedByItsOwnType)
{
    // A Long field whose record yields text: the number meets it as text.
    const Criteria criteria = Criteria::parse("id = 7", kFields);
    // Each callback returns the same value for every field read. Text "7", a 16-bit integer and a
    // double all equal 7, while a byte array does not.
    EXPECT_TRUE(criteria.matches([](int) { return DbValue(std::string("7")); }));
    EXPECT_TRUE(criteria.matches([](int) { return DbValue(int16_t(7)); }));
    EXPECT_TRUE(criteria.matches([](int) { return DbValue(7.0); }));
    EXPECT_FALSE(criteria.matches([](int) { return DbValue(jet::Bytes{7}); }));
}

}  // namespace
}  // namespace morvik
