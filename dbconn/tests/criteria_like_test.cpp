// The LIKE pattern on its own: wildcards, case, characters, and time that
// stays linear in the pattern whatever the text.
#include "dbconn/criteria_like.h"

#include <gtest/gtest.h>

#include <chrono>

namespace morvik {
namespace {

struct LikeCase {
    const char* pattern;
    const char* text;
    bool matches;
};

void PrintTo(const LikeCase& c, std::ostream* os)
{
    *os << "'" << c.text << "' LIKE '" << c.pattern << "'";
}

class CriteriaLikeMatches : public testing::TestWithParam<LikeCase> {};

TEST_P(CriteriaLikeMatches, AsExpected)
{
    const LikeCase& c = GetParam();
    EXPECT_EQ(LikePattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.text)), c.matches);
}

// '*' and '%' match any run, including an empty one. '?' matches exactly one character, so "a?c"
// refuses "ac", and it also matches one emoji, so characters are counted rather than UTF-16 units.
// Brackets make '*' literal, while a '[' never closed is matched as itself. Case is ignored,
// accented letters included. An empty pattern matches only empty text.
INSTANTIATE_TEST_SUITE_P(Wildcards, CriteriaLikeMatches, testing::Values(
    LikeCase{"", "", true},
    LikeCase{"", "a", false},
    LikeCase{"*", "", true},
    LikeCase{"%%", "anything", true},
    LikeCase{"abc", "abc", true},
    LikeCase{"abc", "abcd", false},
    LikeCase{"a*c", "abbbc", true},
    LikeCase{"a*c", "abcb", false},
    LikeCase{"a%b%c", "a--b--c", true},
    LikeCase{"*ab*ab", "xabyabab", true},
    LikeCase{"*aab", "aaab", true},
    LikeCase{"a?c", "abc", true},
    LikeCase{"a?c", "ac", false},
    LikeCase{"a_c", "a_c", true},
    LikeCase{"*?", "", false},
    LikeCase{"[*]", "*", true},
    LikeCase{"[*]", "x", false},
    LikeCase{"[a", "[a", true},
    LikeCase{"AbC*", "aBcdef", true},
    LikeCase{"é*", "Émile", true},
    LikeCase{"数据?", "数据库", true},
    LikeCase{"a?b", "a😀b", true}));

TEST(CriteriaLikePattern, ManyWildcardsOnALongTextStayFast)
{
    // With 40 stars and no 'b' in 200000 characters, the match must fail within five seconds. A
    // matcher that tried every split point for each star could not finish in that time.
    const LikePattern pattern(QString("*a").repeated(40) + "b");
    const QString text(200000, u'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pattern.matches(text));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace morvik
