// Criteria the language does not allow: each is refused with a message that
// names the fault and where it stands.
#include "dbconn/criteria.h"
#include "dbconn/db_error.h"

#include <gtest/gtest.h>

#include <string>

namespace morvik {
namespace {

// Each field is a name and a type code. The Fields and Values cases depend on these codes: photo
// is refused as binary, vip is compared as Yes/No, guid as a GUID, born as a date and id as a
// number. "order date" holds a space, so it can only be named in brackets.
const std::vector<CriteriaField> kFields = {
    {"id", 3}, {"name", 202}, {"born", 7}, {"vip", 11}, {"photo", 205}, {"guid", 72}, {"order date", 135},
};

// The message is matched as a substring, so a case may give only the part that matters.
struct Refusal {
    std::string criteria;
    std::string message;  // a part of the message
};

// gtest names a failing parameter through this, so a report shows the criteria text instead of the
// struct's bytes.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.criteria;
}

// Gives the DbError message, or "(accepted)" when parsing succeeds; any other exception passes
// through and fails the test.
std::string refusalOf(const std::string& criteria)
{
    try {
        Criteria::parse(QString::fromStdString(criteria), kFields);
    } catch (const DbError& e) {
        return e.what();
    }
    return "(accepted)";
}

class CriteriaRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(CriteriaRefuses, WithAMessage)
{
    const Refusal& r = GetParam();
    // The criteria are parsed again for the report only, so that it shows the message actually
    // given.
    EXPECT_NE(refusalOf(r.criteria).find(r.message), std::string::npos)
        << r.criteria << "\n  gave: " << refusalOf(r.criteria) << "\n  expected a part: " << r.message;
}

// Positions count characters from 1: in "name='abc" the quote is the 6th. In "name='it's'" the
// quote after 'it' closes the text, and the last quote, at 11, opens text that never ends. A
// fullwidth digit is refused as an unexpected character. A malformed number is reported with the
// characters read up to and including the first bad one, as '1.2.'.
INSTANTIATE_TEST_SUITE_P(Syntax, CriteriaRefuses, testing::Values(
    Refusal{"name='abc", "Unterminated text starting at position 6"},
    Refusal{"name=\"abc", "Unterminated text starting at position 6"},
    Refusal{"name='it's'", "Unterminated text starting at position 11"},
    Refusal{"name='it' s", "Expected AND, OR or the end of the criteria at position 11, found 's'"},
    Refusal{"born=#2024-01-31", "Unterminated date starting at position 6"},
    Refusal{"[order date=1", "Missing ']' for the field name starting at position 1"},
    Refusal{"[ ]=1", "Empty field name in brackets at position 1"},
    Refusal{"id=1 & id=2", "Unexpected character '&' at position 6"},
    Refusal{"id != 1", "Unexpected character '!' at position 4"},
    Refusal{"id=-", "Unexpected character '-' at position 4"},
    Refusal{"id=５", "Unexpected character '５' at position 4"},
    Refusal{"id=1.2.3", "Malformed number '1.2.' at position 4"},
    Refusal{"id=5abc", "Malformed number '5a' at position 4"},
    Refusal{"id=$", "Malformed number at position 4"},
    Refusal{"id=", "Expected a value after '=' at position 4, found the end of the criteria"},
    Refusal{"name=abc", "Expected a value after '=' at position 6, found 'abc'; write text in quotes"},
    Refusal{"id 5", "Expected =, <>, <, >, <=, >=, LIKE or IS after the field 'id' at position 4, found '5'"},
    Refusal{"id", "after the field 'id' at position 3, found the end of the criteria"},
    Refusal{"=5", "Expected a field name at position 1, found '='"},
    Refusal{"5=id", "Expected a field name at position 1, found '5'; put the field name first"},
    Refusal{"and=1", "Expected a field name at position 1, found 'and'"},
    Refusal{"id=1 and", "Expected a field name at position 9, found the end of the criteria"},
    Refusal{"id=1 or or id=2", "Expected a field name at position 9, found 'or'"},
    Refusal{"id=1 id=2", "Expected AND, OR or the end of the criteria at position 6, found 'id'"},
    Refusal{"(id=1", "Missing ')' for the '(' at position 1; found the end of the criteria at position 6"},
    Refusal{"(id=1 or (id=2)", "Missing ')' for the '(' at position 1"},
    Refusal{"id=1)", "Unmatched ')' at position 5"},
    Refusal{"()", "Expected a field name at position 2, found ')'"},
    Refusal{"name is 5", "Expected NULL after IS at position 9, found '5'"},
    Refusal{"name is not", "Expected NULL after IS NOT at position 12"},
    Refusal{"name not 'x'", "Expected LIKE after NOT at position 10"},
    Refusal{"name like abc", "Expected a pattern in quotes after LIKE at position 11, found 'abc'"},
    Refusal{"id like 5", "Expected a pattern in quotes after LIKE at position 9, found '5'"},
    Refusal{"id > null", "NULL at position 6 can only follow = or <>"}));

// A field name without brackets ends at a space, so "order date" fails on "order". Binary fields
// are refused for both comparison and LIKE.
INSTANTIATE_TEST_SUITE_P(Fields, CriteriaRefuses, testing::Values(
    Refusal{"foo=1", "Unknown field 'foo' at position 1"},
    Refusal{"id=1 or [full name]='x'", "Unknown field 'full name' at position 9"},
    Refusal{"order date = #2024-01-01#", "Unknown field 'order' at position 1"},
    Refusal{"photo = 'x'", "The field 'photo' holds binary data"},
    Refusal{"photo like 'x*'", "The field 'photo' holds binary data"}));

// Each value is checked against its field's type while parsing. Dates are checked against the
// calendar: 2023 has no 29 February, and 24:00 and 13:00 PM are refused.
INSTANTIATE_TEST_SUITE_P(Values, CriteriaRefuses, testing::Values(
    Refusal{"id='abc'", "Cannot compare the field 'id' with 'abc' at position 4: not a number"},
    Refusal{"id=''", "Cannot compare the field 'id' with '' at position 4: not a number"},
    Refusal{"id=#2024-01-01#", "Cannot compare the field 'id' with #2024-01-01# at position 4: a date is not a number"},
    Refusal{"born=#2024-02-30#", "Cannot compare the field 'born' with #2024-02-30# at position 6: not a valid date"},
    Refusal{"born=#2023-02-29#", "not a valid date"},
    Refusal{"born=#13/1/2024#", "not a valid date"},
    Refusal{"born=#2024-01-31 24:00#", "not a valid date"},
    Refusal{"born=#13:00 PM#", "not a valid date"},
    Refusal{"born=#2024-01-31 x#", "not a valid date"},
    Refusal{"born='tomorrow'", "not a valid date"},
    Refusal{"born=true", "Yes/No is not a date"},
    Refusal{"vip='maybe'", "Cannot compare the field 'vip' with 'maybe' at position 5: not a Yes/No value"},
    Refusal{"vip=#2024-01-01#", "not a Yes/No value"},
    Refusal{"guid='zzz'", "not a GUID"},
    Refusal{"guid=5", "not a GUID"}));

TEST(CriteriaRefusesNesting, PastTwoHundredLevels)
{
    // The limit is 200 levels: the 201st '(' is refused at position 201. Each "not " is four
    // characters long, so the 201st starts at 200 × 4 + 1 = 801. With 100000 of them, the refusal
    // has to come when the limit is reached.
    const std::string deepParens = std::string(201, '(') + "id=1" + std::string(201, ')');
    EXPECT_NE(refusalOf(deepParens).find("nested too deeply at position 201"), std::string::npos)
        << refusalOf(deepParens);
    std::string deepNots;
    for (int i = 0; i < 100000; ++i)
        deepNots += "not ";
    EXPECT_NE(refusalOf(deepNots + "id=1").find("nested too deeply at position 801"), std::string::npos);

    const std::string deepest = std::string(200, '(') + "id=1" + std::string(200, ')');
    EXPECT_EQ(refusalOf(deepest), "(accepted)");
}

TEST(CriteriaRefusesNesting, LongChainsAreNotNesting)
{
    // 20000 comparisons joined alternately by "or" and "and" must parse as one flat chain, not as
    // nesting past the limit.
    std::string chain = "id=0";
    for (int i = 1; i < 20000; ++i)
        chain += (i % 2 ? " or id=" : " and id=") + std::to_string(i);
    const Criteria criteria = Criteria::parse(QString::fromStdString(chain), kFields);
    // The lookup ignores the field index and gives every field 19999. The last term, "id=19999",
    // is joined by "or" (19999 is odd), so the chain is true whichever way "and" and "or" group.
    EXPECT_TRUE(criteria.matches([](int) { return DbValue(int32_t(19999)); }));
}

}  // namespace
}  // namespace morvik
