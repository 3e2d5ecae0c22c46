/*
 * Compares one record value with one criteria operand in three-valued logic. compareWithOperand
 * visits the value's stored type and uses that type's ordering helper when the operand is of the
 * kind the type accepts. apply then turns the ordering into True, False or Unknown. A value and
 * operand of unrelated kinds, or an unordered pair such as one holding NaN, give Unknown.
 * domainOfValue sorts values into the same type groups, and likeText gives the text that LIKE
 * patterns are matched against.
 */
#include "dbconn/criteria_compare.h"

#include <cmath>
#include <compare>
#include <type_traits>

namespace morvik {

namespace {

template <typename T>
constexpr bool isPlainNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

Truth truthOf(bool b)
{
    return b ? Truth::True : Truth::False;
}

Truth apply(CompareOp op, std::partial_ordering order)
{
    // NaN is unordered against anything, so every operator, <> included, gives Unknown.
    if (order == std::partial_ordering::unordered)
        return Truth::Unknown;
    switch (op) {
    case CompareOp::Equal: return truthOf(order == 0);
    case CompareOp::NotEqual: return truthOf(order != 0);
    case CompareOp::Less: return truthOf(order < 0);
    case CompareOp::Greater: return truthOf(order > 0);
    case CompareOp::LessOrEqual: return truthOf(order <= 0);
    case CompareOp::GreaterOrEqual: return truthOf(order >= 0);
    }
    return Truth::Unknown;
}

// Divides the unscaled integer by ten once per scale digit, in long double. Example: unscaled
// 12345, scale 2, negative gives -123.45.
double approximate(const jet::Decimal& d)
{
    long double value = (long double)d.unscaled;
    for (int i = 0; i < d.scale; ++i)
        value /= 10;
    return double(d.negative ? -value : value);
}

// Every numeric type of a value, including any added later, goes through here.
template <typename T>
std::partial_ordering orderNumber(const T& value, const NumberLiteral& literal)
{
    if constexpr (std::is_same_v<T, float>) {
        // A single compares with the literal as a float, so a stored single equals a typed literal
        // that rounds to the same float, such as 0.1.
        return value <=> literal.asFloat;
    } else if constexpr (std::is_floating_point_v<T>) {
        return double(value) <=> literal.asDouble;
    } else {
        // Integers, currencies and decimals compare exactly as scaled numbers when the literal has
        // an exact form, so currency 1.10 equals 1.1 with no binary rounding.
        ScaledNumber exact;
        double approx = 0;
        if constexpr (std::is_same_v<T, jet::Currency>) {
            exact = ScaledNumber::fromCurrency(value);
            // Currency units are ten-thousandths: 12345 units is about 1.2345.
            approx = double(value.units) / 10000.0;
        } else if constexpr (std::is_same_v<T, jet::Decimal>) {
            exact = ScaledNumber::fromDecimal(value);
            approx = approximate(value);
        } else if constexpr (std::is_signed_v<T>) {
            exact = ScaledNumber::fromInteger((long long)value);
            approx = double(value);
        } else {
            exact = ScaledNumber::fromUnsigned((unsigned long long)value);
            approx = double(value);
        }
        if (literal.exact)
            return compareScaled(exact, *literal.exact) <=> 0;
        return approx <=> literal.asDouble;  // a literal too long to hold exactly
    }
}

// Dates compare to the second: a time typed as 13:45:00 equals the stored
// 13:45:00 whatever the last bits of the stored fraction.
std::partial_ordering orderDays(LinearDays value, LinearDays literal)
{
    constexpr double kSecondsLimit = 1e12;  // far past year 9999, still exact in a double
    // Example: 0.5 days is 43200 seconds; a stored value a few microseconds off still rounds to
    // 43200 and equals 12:00:00. Beyond 1e12 seconds the raw doubles are compared.
    const double a = value * 86400.0;
    const double b = literal * 86400.0;
    if (std::fabs(a) < kSecondsLimit && std::fabs(b) < kSecondsLimit)
        return std::llround(a) <=> std::llround(b);
    return a <=> b;
}

// Yes/No orders as its stored number: Yes is -1, No is 0.
std::partial_ordering orderBoolean(bool value, bool literal)
{
    // Mapping Yes to -1 makes Yes sort below No, so the test Yes < No is True.
    return (value ? -1 : 0) <=> (literal ? -1 : 0);
}

std::partial_ordering orderText(const std::string& value, const TextOperand& literal)
{
    // Both sides are case-folded, so "ABC" = "abc". The comparison is by UTF-16 code units after
    // folding, not by locale.
    return QString::fromUtf8(value).toCaseFolded().compare(literal.folded) <=> 0;
}

}  // namespace

ValueDomain domainOfValue(const DbValue& value)
{
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return ValueDomain::Boolean;
            else if constexpr (isPlainNumber<T> || std::is_same_v<T, jet::Currency> ||
                               std::is_same_v<T, jet::Decimal>)
                return ValueDomain::Number;
            else if constexpr (std::is_same_v<T, jet::DateTime>)
                return ValueDomain::Date;
            else if constexpr (std::is_same_v<T, std::string>)
                return ValueDomain::Text;
            else if constexpr (std::is_same_v<T, jet::Guid>)
                return ValueDomain::Guid;
            else if constexpr (std::is_same_v<T, jet::Bytes>)
                return ValueDomain::Binary;
            else
                return ValueDomain::Unknown;
        },
        value.storage());
}

Truth compareWithOperand(const DbValue& value, CompareOp op, const Operand& operand)
{
    // Each value type accepts one operand kind. Any other pairing, such as a number against a text
    // literal, returns nullopt.
    const std::optional<std::partial_ordering> order = std::visit(
        [&](const auto& v) -> std::optional<std::partial_ordering> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                if (auto* b = std::get_if<BooleanOperand>(&operand))
                    return orderBoolean(v, b->value);
            } else if constexpr (isPlainNumber<T> || std::is_same_v<T, jet::Currency> ||
                                 std::is_same_v<T, jet::Decimal>) {
                if (auto* n = std::get_if<NumberLiteral>(&operand))
                    return orderNumber(v, *n);
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                if (auto* d = std::get_if<DateOperand>(&operand))
                    return orderDays(linearDays(v), d->days);
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (auto* t = std::get_if<TextOperand>(&operand))
                    return orderText(v, *t);
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                if (auto* g = std::get_if<jet::Guid>(&operand))
                    return v.toString() <=> g->toString();
            }
            return std::nullopt;
        },
        value.storage());
    // nullopt means no comparable pairing and gives Unknown.
    return order ? apply(op, *order) : Truth::Unknown;
}

std::optional<QString> likeText(const DbValue& value)
{
    // Null and binary values get no LIKE text.
    if (value.isNull() || value.is<jet::Bytes>())
        return std::nullopt;
    if (value.is<std::string>())
        return QString::fromUtf8(value.as<std::string>());
    // Values that are not text are matched against their display text from toText.
    return QString::fromStdString(value.toText());
}

}  // namespace morvik
