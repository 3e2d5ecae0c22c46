#include "dbconn/criteria_number.h"

#include <charconv>
#include <limits>
#include <string>

namespace morvik {

namespace {

constexpr jet::UInt128 kMaxMagnitude = ~jet::UInt128(0);

// Multiplies by 10^times; false when the product leaves 128 bits.
bool multiplyByPowerOfTen(jet::UInt128& value, long long times)
{
    for (long long i = 0; i < times && value != 0; ++i) {
        if (value > kMaxMagnitude / 10)
            return false;
        value *= 10;
    }
    return true;
}

int compareMagnitudes(const ScaledNumber& a, const ScaledNumber& b)
{
    jet::UInt128 left = a.magnitude;
    jet::UInt128 right = b.magnitude;
    // A magnitude that overflows when scaled up is larger than any 128-bit one.
    if (a.scale < b.scale && !multiplyByPowerOfTen(left, b.scale - a.scale))
        return 1;
    if (b.scale < a.scale && !multiplyByPowerOfTen(right, a.scale - b.scale))
        return -1;
    return left < right ? -1 : (left > right ? 1 : 0);
}

int signOf(const ScaledNumber& n)
{
    if (n.magnitude == 0)
        return 0;
    return n.negative ? -1 : 1;
}

// The exact form of digits with an exponent, trailing zeros of the fraction
// dropped so that 1.50000000000000000000000000000000000000000 still fits.
// Fraction digits past 128 bits are cut off and remembered as `truncated`;
// a number whose whole part does not fit has no exact form.
std::optional<ScaledNumber> exactFrom(const std::string& mantissa, long long exponent, bool negative)
{
    std::string digits;
    long long scale = 0;
    bool afterPoint = false;
    for (char c : mantissa) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        digits += c;
        if (afterPoint)
            ++scale;
    }
    while (scale > 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    scale -= exponent;
    ScaledNumber result;
    result.negative = negative;
    for (size_t k = 0; k < digits.size(); ++k) {
        if (result.magnitude > (kMaxMagnitude - 9) / 10) {
            const long long dropped = (long long)(digits.size() - k);
            if (dropped > scale)  // the digit would count units or more
                return std::nullopt;
            scale -= dropped;
            result.truncated = digits.find_first_not_of('0', k) != std::string::npos;
            break;
        }
        result.magnitude = result.magnitude * 10 + jet::UInt128(digits[k] - '0');
    }
    if (scale < 0) {
        if (!multiplyByPowerOfTen(result.magnitude, -scale))
            return std::nullopt;
        scale = 0;
    }
    if (scale > std::numeric_limits<int>::max())
        return std::nullopt;
    result.scale = int(scale);
    return result;
}

}  // namespace

ScaledNumber ScaledNumber::fromInteger(long long value)
{
    ScaledNumber n;
    n.negative = value < 0;
    n.magnitude = n.negative ? jet::UInt128(-(value + 1)) + 1 : jet::UInt128(value);
    return n;
}

ScaledNumber ScaledNumber::fromUnsigned(unsigned long long value)
{
    ScaledNumber n;
    n.magnitude = value;
    return n;
}

ScaledNumber ScaledNumber::fromCurrency(const jet::Currency& value)
{
    ScaledNumber n = fromInteger(value.units);
    n.scale = 4;
    return n;
}

ScaledNumber ScaledNumber::fromDecimal(const jet::Decimal& value)
{
    ScaledNumber n;
    n.magnitude = value.unscaled;
    n.scale = value.scale;
    n.negative = value.negative;
    return n;
}

int compareScaled(const ScaledNumber& a, const ScaledNumber& b)
{
    const int signA = signOf(a);
    const int signB = signOf(b);
    if (signA != signB)
        return signA < signB ? -1 : 1;
    if (signA == 0)
        return 0;
    int byMagnitude = compareMagnitudes(a, b);
    // Cut-off digits lie past every digit a stored value has.
    if (byMagnitude == 0 && a.truncated != b.truncated)
        byMagnitude = a.truncated ? 1 : -1;
    return signA > 0 ? byMagnitude : -byMagnitude;
}

std::optional<NumberLiteral> parseNumberLiteral(const QString& text)
{
    const std::string s = text.toStdString();
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    const size_t mantissaStart = i;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            sawDigit = true;
        else if (s[i] == '.' && !sawPoint)
            sawPoint = true;
        else
            break;
    }
    if (!sawDigit)
        return std::nullopt;
    const std::string mantissa = s.substr(mantissaStart, i - mantissaStart);
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            exponentNegative = s[i++] == '-';
        const size_t exponentStart = i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (exponent < 1'000'000)  // far past any double; keeps the sum small
                exponent = exponent * 10 + (s[i] - '0');
        }
        if (i == exponentStart)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != s.size())
        return std::nullopt;

    NumberLiteral literal;
    literal.exact = exactFrom(mantissa, exponent, negative);
    // from_chars reads no leading '+'; it rounds correctly and ignores the locale.
    const char* first = s.data() + mantissaStart;
    const char* last = s.data() + s.size();
    // Out of range leaves the target untouched: past the largest number it is
    // infinite, below the smallest it is zero.
    const size_t integerDigits = mantissa.find('.') == std::string::npos ? mantissa.size() : mantissa.find('.');
    const bool huge = exponent + (long long)integerDigits > 0;
    if (std::from_chars(first, last, literal.asDouble).ec == std::errc::result_out_of_range)
        literal.asDouble = huge ? std::numeric_limits<double>::infinity() : 0.0;
    if (std::from_chars(first, last, literal.asFloat).ec == std::errc::result_out_of_range)
        literal.asFloat = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    if (negative) {
        literal.asDouble = -literal.asDouble;
        literal.asFloat = -literal.asFloat;
    }
    return literal;
}

NumberLiteral numberLiteralFromInteger(long long value)
{
    NumberLiteral literal;
    literal.exact = ScaledNumber::fromInteger(value);
    literal.asDouble = double(value);
    literal.asFloat = float(value);
    return literal;
}

}  // namespace morvik
