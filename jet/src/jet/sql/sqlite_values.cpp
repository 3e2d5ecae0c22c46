/*
 * Converts values between the engine's Value and SQLite in three ways. setSqliteResult hands a
 * Value to SQLite, choosing a real or text where SQLite has no matching type. valueForColumnType
 * reads a SQLite value strictly as a column's type and gives nothing when it does not fit, and
 * valueForWrite reads one leniently for storing. Both fall back on valueFromSqlite, the plain
 * mapping by storage class. Currency, Decimal and Guid travel as text where a real would lose
 * digits, and parseExact reads such text back without going through a double.
 */
#include "jet/sql/sqlite_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace morvik::jet::sql {

namespace {

// A double keeps any decimal of 15 significant digits through writing and reading back, so
// Decimals with no more digits than this may travel as reals.
constexpr int kDoubleExactDigits = 15;

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// Counts the digits from the first nonzero one to the last nonzero one, ignoring sign, point and
// zeros at either end: "-0012.3400" gives 4 (1234), and "0.000" gives 0.
size_t significantDigits(std::string digits)
{
    const size_t first = digits.find_first_not_of("-0.");
    if (first == std::string::npos)
        return 0;
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const size_t start = digits.find_first_not_of("-0");
    const size_t end = digits.find_last_not_of('0');
    return end - start + 1;
}

// Text is read before bytes, as in jet_functions, so the length is that of the UTF-8 form.
std::string text(sqlite3_value* value)
{
    const unsigned char* t = sqlite3_value_text(value);
    return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_value_bytes(value))) : std::string();
}

// "-123.45" -> unscaled digits at `scale` decimals; empty when the text is
// not such a number or has more decimals than `scale` that are not zero.
std::optional<std::pair<UInt128, bool>> parseExact(const std::string& s, int scale)
{
    // Digits go into unscaled as they come, decimals counts those after the point, and zeros are
    // appended until scale is reached: "-123.45" at scale 4 gives 1234500 and negative; "1.50000"
    // passes since its fifth decimal is zero, while "1.23456" does not.
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    UInt128 unscaled = 0;
    int decimals = -1;
    bool anyDigit = false;
    // Checked before each multiply by ten and add, which leaves room for the largest digit without
    // wrapping.
    const UInt128 limit = ~UInt128(0) / 10 - 10;
    for (; i < s.size(); ++i) {
        // Only the first point is a point; a second one falls to the digit test and fails, as does
        // a sign after the first character, and "+" or "." alone fail for want of a digit.
        if (s[i] == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        anyDigit = true;
        if (decimals >= 0 && decimals >= scale) {
            if (s[i] != '0')
                return std::nullopt;
            continue;
        }
        if (unscaled > limit)
            return std::nullopt;
        unscaled = unscaled * 10 + UInt128(s[i] - '0');
        if (decimals >= 0)
            ++decimals;
    }
    if (!anyDigit)
        return std::nullopt;
    for (int d = std::max(decimals, 0); d < scale; ++d) {
        if (unscaled > limit)
            return std::nullopt;
        unscaled *= 10;
    }
    return std::make_pair(unscaled, negative);
}

std::optional<Currency> currencyFromText(const std::string& s)
{
    auto exact = parseExact(s, 4);
    // The magnitude must fit int64, so the range is ±(2^63 - 1) units, one unit being 1/10000.
    if (!exact || exact->first > UInt128(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    const int64_t units = int64_t(exact->first);
    return Currency{exact->second ? -units : units};
}

std::optional<Decimal> decimalFromText(const std::string& s, int scale)
{
    auto exact = parseExact(s, scale);
    if (!exact)
        return std::nullopt;
    // The sign is kept only for a nonzero value, so "-0.00" gives an unsigned zero.
    return Decimal{exact->first, uint8_t(scale), exact->second && exact->first != 0};
}

std::string fixedText(double d, int decimals)
{
    char buffer[400];
    // %.*f rounds to the given number of decimals: 1.23456 with 4 gives "1.2346".
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, d);
    return buffer;
}

std::optional<Guid> guidFromText(const std::string& s)
{
    // {6B29FC40-CA47-1067-B31D-00DD010662DA}: Data1..3 little-endian, Data4 as written.
    if (s.size() != 38 || s.front() != '{' || s.back() != '}')
        return std::nullopt;
    std::string hex;
    // Hyphens are dropped wherever they stand; what is left must be exactly 32 hex digits.
    for (size_t i = 1; i + 1 < s.size(); ++i)
        if (s[i] != '-')
            hex += s[i];
    if (hex.size() != 32 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    std::array<uint8_t, 16> written{};
    for (size_t i = 0; i < 16; ++i)
        written[i] = uint8_t(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    Guid guid;
    // order gives, for each stored byte, the position of the written byte it takes.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < 16; ++i)
        guid.bytes[i] = written[size_t(order[i])];
    return guid;
}

}  // namespace

void setSqliteResult(sqlite3_context* context, const Value& value)
{
    std::visit(Overloaded{
                   [&](const Null&) { sqlite3_result_null(context); },
                   [&](bool b) { sqlite3_result_int(context, b ? 1 : 0); },
                   [&](uint8_t v) { sqlite3_result_int(context, v); },
                   [&](int16_t v) { sqlite3_result_int(context, v); },
                   [&](int32_t v) { sqlite3_result_int(context, v); },
                   [&](float v) { sqlite3_result_double(context, double(v)); },
                   [&](double v) { sqlite3_result_double(context, v); },
                   [&](const Currency& c) {
                       // Below 2^49 units the amount goes as a real; a larger amount goes as its
                       // text, which keeps every digit.
                       if (std::llabs(c.units) < (int64_t(1) << 49))
                           sqlite3_result_double(context, double(c.units) / 10000.0);
                       else
                           sqlite3_result_text(context, c.toString().c_str(), -1, SQLITE_TRANSIENT);
                   },
                   [&](const DateTime& d) { sqlite3_result_double(context, d.days); },
                   [&](const Decimal& d) {
                       const std::string s = d.toString();
                       // A Decimal of at most 15 significant digits goes as a real, a longer one
                       // as its text.
                       if (significantDigits(s) <= size_t(kDoubleExactDigits))
                           sqlite3_result_double(context, std::strtod(s.c_str(), nullptr));
                       else
                           sqlite3_result_text(context, s.c_str(), -1, SQLITE_TRANSIENT);
                   },
                   [&](const Guid& g) { sqlite3_result_text(context, g.toString().c_str(), -1, SQLITE_TRANSIENT); },
                   [&](const std::string& s) {
                       sqlite3_result_text64(context, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                   },
                   [&](const Bytes& b) { sqlite3_result_blob64(context, b.data(), b.size(), SQLITE_TRANSIENT); },
                   [&](int64_t v) { sqlite3_result_int64(context, v); },
                   [&](const DateTimeExt& d) {
                       // Its text sorts and compares as the moment it names.
                       sqlite3_result_text(context, d.toString().c_str(), -1, SQLITE_TRANSIENT);
                   },
               },
               value.storage());
}

Value valueFromSqlite(sqlite3_value* value)
{
    // Maps by storage class alone: integers within 32 bits become Long and wider ones a double
    // (3000000000 becomes 3e9).
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(value);
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            return Value(int32_t(v));
        return Value(double(v));
    }
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return Value(text(value));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const uint8_t*>(sqlite3_value_blob(value));
        return Value(Bytes(data, data + sqlite3_value_bytes(value)));
    }
    default:
        return Value();
    }
}

std::optional<Value> valueForColumnType(sqlite3_value* value, const ColumnDefinition& column)
{
    // Null fits every column type. The other cases accept only the storage classes that the
    // column's type can hold and return nothing otherwise, so text in a Long column or a real in a
    // Boolean column marks the column mixed.
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return Value();
    const bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    const double d = number ? sqlite3_value_double(value) : 0;
    const sqlite3_int64 i = sqlite3_value_int64(value);
    // fits accepts integers only: 255.0 stored as a real is no Byte.
    auto fits = [&](long long low, long long high) { return type == SQLITE_INTEGER && i >= low && i <= high; };
    switch (column.type) {
    case ColumnType::Boolean:
        if (type == SQLITE_INTEGER)
            return Value(i != 0);
        return std::nullopt;
    case ColumnType::Byte:
        if (fits(0, 255))
            return Value(uint8_t(i));
        return std::nullopt;
    case ColumnType::Integer:
        if (fits(-32768, 32767))
            return Value(int16_t(i));
        return std::nullopt;
    case ColumnType::Long:
        if (fits(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
            return Value(int32_t(i));
        return std::nullopt;
    case ColumnType::BigInt:
        if (type == SQLITE_INTEGER)
            return Value(int64_t(i));
        return std::nullopt;
    case ColumnType::DateTimeExt:
        if (type == SQLITE_TEXT)
            if (auto e = DateTimeExt::fromString(text(value)))
                return Value(*e);
        return std::nullopt;
    case ColumnType::Single:
        // Any number fits a Single, narrowed to float.
        if (number)
            return Value(float(d));
        return std::nullopt;
    case ColumnType::Double:
        if (number)
            return Value(d);
        return std::nullopt;
    case ColumnType::DateTime:
        if (number)
            return Value(DateTime{d});
        return std::nullopt;
    case ColumnType::Currency:
        if (type == SQLITE_TEXT)
            if (auto c = currencyFromText(text(value)))
                return Value(*c);
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
            if (auto c = currencyFromText(fixedText(d, 4)))
                return Value(*c);
        return std::nullopt;
    case ColumnType::Numeric:
        if (type == SQLITE_TEXT)
            if (auto c = decimalFromText(text(value), column.scale))
                return Value(*c);
        if (number)
            if (auto c = decimalFromText(type == SQLITE_INTEGER ? std::to_string(i) : fixedText(d, column.scale),
                                         column.scale))
                return Value(*c);
        return std::nullopt;
    case ColumnType::Guid:
        if (type == SQLITE_TEXT)
            if (auto g = guidFromText(text(value)))
                return Value(*g);
        return std::nullopt;
    case ColumnType::Text:
    case ColumnType::Memo:
        // A number in a text column does not fit here, unlike in valueForWrite.
        if (type == SQLITE_TEXT)
            return Value(text(value));
        return std::nullopt;
    case ColumnType::Binary:
    case ColumnType::Ole:
        if (type == SQLITE_BLOB)
            return valueFromSqlite(value);
        return std::nullopt;
    }
    return std::nullopt;
}

// Cases that have an exact form are converted in the switch; any value no case takes goes on as
// valueFromSqlite gives it.
Value valueForWrite(sqlite3_value* value, const ColumnDefinition& column)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return Value();
    switch (column.type) {
    case ColumnType::DateTime:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return Value(DateTime{sqlite3_value_double(value)});
        break;
    case ColumnType::Currency:
        if (type == SQLITE_TEXT)
            if (auto c = currencyFromText(text(value)))
                return Value(*c);
        // The bound keeps units * 10000 within int64, since 2^49 times 10000 is below 2^63; reals
        // and larger integers fall through to valueFromSqlite.
        if (type == SQLITE_INTEGER && std::llabs(sqlite3_value_int64(value)) < (int64_t(1) << 49))
            return Value(Currency{sqlite3_value_int64(value) * 10000});
        break;
    case ColumnType::Numeric:
        if (type == SQLITE_TEXT)
            if (auto d = decimalFromText(text(value), column.scale))
                return Value(*d);
        if (type == SQLITE_INTEGER)
            if (auto d = decimalFromText(std::to_string(sqlite3_value_int64(value)), column.scale))
                return Value(*d);
        break;
    case ColumnType::Guid:
        if (type == SQLITE_TEXT)
            if (auto g = guidFromText(text(value)))
                return Value(*g);
        break;
    case ColumnType::Text:
    case ColumnType::Memo:
        // Jet stores a number given to a text column as its text.
        if (type != SQLITE_BLOB)
            return Value(text(value));
        break;
    case ColumnType::BigInt:
        if (type == SQLITE_INTEGER)
            return Value(int64_t(sqlite3_value_int64(value)));
        break;
    case ColumnType::DateTimeExt:
        if (type == SQLITE_TEXT)
            return Value(text(value));  // the engine reads its text
        break;
    default:
        break;
    }
    // Boolean takes any integer, with nonzero meaning Yes; it is checked after the switch because
    // Boolean falls to default there.
    if (type == SQLITE_INTEGER && column.type == ColumnType::Boolean)
        return Value(sqlite3_value_int64(value) != 0);
    return valueFromSqlite(value);
}

}  // namespace morvik::jet::sql
