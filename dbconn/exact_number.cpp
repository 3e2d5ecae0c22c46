/*
 * Reads decimal text into an ExactNumber: a sign, a 128-bit unscaled integer and a scale. It
 * allows at most 38 significant digits and 38 decimals, and it clears the sign of zero. rescaled
 * changes the scale, rounding half to even, and digitCount counts the digits of the unscaled
 * value.
 */
#include "exact_number.h"

namespace morvik {

namespace {
constexpr int kMaxDigits = 38;
}

std::optional<ExactNumber> parseExactNumber(const QString& input)
{
    const QString text = input.trimmed();
    ExactNumber number;
    int i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        number.negative = text[i] == '-';
        ++i;
    }
    int digits = 0;
    bool sawPoint = false;
    bool sawDigit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '.' && !sawPoint) {
            sawPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        sawDigit = true;
        // Leading zeros are not counted: "0007.50" counts 3 digits, with unscaled 750 and scale 2.
        if (number.unscaled != 0 || c != '0')
            ++digits;
        if (digits > kMaxDigits)
            return std::nullopt;
        number.unscaled = number.unscaled * 10 + unsigned(c.unicode() - '0');
        if (sawPoint && ++number.scale > kMaxDigits)
            return std::nullopt;
    }
    // "", "+" and "." are refused, while "5." and ".5" are accepted.
    if (!sawDigit)
        return std::nullopt;
    // -0 and -0.00 become positive zero.
    if (number.unscaled == 0)
        number.negative = false;
    return number;
}

std::optional<ExactNumber> ExactNumber::rescaled(int target) const
{
    ExactNumber out = *this;
    while (out.scale < target) {
        // Refused when multiplying by ten would overflow 128 bits.
        if (out.unscaled > (~jet::UInt128(0)) / 10)
            return std::nullopt;
        out.unscaled *= 10;
        ++out.scale;
    }
    if (out.scale > target) {
        // Drop the extra digits at once, so the tie is judged on all of them.
        jet::UInt128 divisor = 1;
        for (int i = target; i < out.scale; ++i)
            divisor *= 10;
        const jet::UInt128 remainder = out.unscaled % divisor;
        out.unscaled /= divisor;
        out.scale = target;
        const jet::UInt128 half = divisor / 2;
        // 1.251 to one decimal gives remainder 51, more than half of 100, so the result is 1.3. At
        // a tie the result goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
        if (remainder > half || (remainder == half && out.unscaled % 2 == 1))
            ++out.unscaled;
    }
    if (out.unscaled == 0)
        out.negative = false;
    return out;
}

int ExactNumber::digitCount() const
{
    // Zero counts as one digit.
    int count = 1;
    for (jet::UInt128 v = unscaled; v >= 10; v /= 10)
        ++count;
    return count;
}

}  // namespace morvik
