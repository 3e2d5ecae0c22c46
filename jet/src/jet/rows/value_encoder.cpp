/*
 * Checks a value against a column and turns it into the bytes that column stores. coerceValue is
 * the gate: it reads any numeric alternative through asNumber into a Number, converts it to the
 * exact alternative the column type holds, and refuses with an Error naming the column when it
 * cannot. encodeFieldValue and longValueBytes both coerce first and then lay the coerced value out
 * as little-endian fields, a Numeric record, Date/Time Extended text or encoded Jet text. The
 * rounding helpers rescale, wholeNumber and toDecimal keep Decimal arithmetic exact in 128-bit
 * integers, going through double only for Single and Double input.
 */
#include "jet/rows/value_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "jet/error.h"
#include "jet/rows/text_encoder.h"

namespace morvik::jet {

namespace {

// The longest Memo Access accepts through its interface; OLE objects may be
// up to a gigabyte, the limit of a long value's 30-bit length.
constexpr size_t kMaxLongValueBytes = 0x3fffffff;

// Every refusal has the form "column <name> (<type name>): <why>" with kind Unsupported, so the
// caller can always tell which column refused the value.
Error refused(const ColumnDefinition& column, const std::string& why)
{
    return Error(ErrorKind::Unsupported, "column " + column.name + " (" + columnTypeName(column.type) + "): " + why);
}

const char* alternativeName(const Value& value)
{
    // The phrase is picked by the index of the value's storage alternative, so this table has to
    // follow the order of the alternatives in Value's storage.
    static constexpr const char* kNames[] = {"null", "a Yes/No value", "a byte", "an integer", "an integer",
                                             "a number", "a number", "a currency amount", "a date",
                                             "a decimal number", "a GUID", "text", "binary data", "an integer",
                                             "a date"};
    return kNames[value.storage().index()];
}

// Whole numbers exactly; floating point only when finite.
struct Number {
    // approx is filled for every numeric kind, so Boolean, Single, Double and DateTime can all
    // read it; whole is exact only when integral is set, and decimal only when isDecimal is set.
    bool integral = false;
    __int128 whole = 0;  // when integral
    double approx = 0;
    bool isDecimal = false;
    Decimal decimal;
};

// Gives nothing for non-numeric alternatives such as bool, text, bytes, dates and GUIDs; each
// caller then refuses the value or handles that alternative itself.
std::optional<Number> asNumber(const Value& value)
{
    Number n;
    if (value.is<uint8_t>()) {
        n.integral = true, n.whole = value.as<uint8_t>();
    } else if (value.is<int16_t>()) {
        n.integral = true, n.whole = value.as<int16_t>();
    } else if (value.is<int32_t>()) {
        n.integral = true, n.whole = value.as<int32_t>();
    } else if (value.is<int64_t>()) {
        n.integral = true, n.whole = value.as<int64_t>();
    } else if (value.is<float>()) {
        n.approx = value.as<float>();
    } else if (value.is<double>()) {
        n.approx = value.as<double>();
    } else if (value.is<Currency>()) {
        n.isDecimal = true;
        int64_t units = value.as<Currency>().units;
        n.decimal.negative = units < 0;
        // The negation is done in __int128, so even the most negative int64 becomes its magnitude
        // without overflow.
        n.decimal.unscaled = units < 0 ? UInt128(-(__int128(units))) : UInt128(units);
        // Currency counts ten-thousandths, so 12.5 arrives as 125000 units and is read as unscaled
        // 125000 at scale 4.
        n.decimal.scale = 4;
    } else if (value.is<Decimal>()) {
        n.isDecimal = true, n.decimal = value.as<Decimal>();
    } else {
        return std::nullopt;
    }
    if (n.integral)
        n.approx = double(n.whole);
    if (n.isDecimal) {
        // For example, unscaled 12345 at scale 2 with negative set gives -123.45.
        n.approx = double(n.decimal.unscaled) / std::pow(10.0, n.decimal.scale) * (n.decimal.negative ? -1 : 1);
    }
    return n;
}

UInt128 pow10(unsigned exponent)
{
    UInt128 result = 1;
    while (exponent--)
        result *= 10;
    return result;
}

// Rescales to `scale` digits after the point, rounding half away from zero.
Decimal rescale(Decimal value, uint8_t scale)
{
    if (value.scale < scale) {
        // Widening adds zeros: 1.5 (15, scale 1) at scale 3 becomes 1500.
        value.unscaled *= pow10(scale - value.scale);
    } else if (value.scale > scale) {
        UInt128 divisor = pow10(value.scale - scale);
        UInt128 rest = value.unscaled % divisor;
        value.unscaled /= divisor;
        // Half away from zero, because the sign is kept apart: 1.25 to scale 1 has divisor 10 and
        // rest 5, and 5 * 2 >= 10 lifts 12 to 13, giving 1.3; -1.25 gives -1.3.
        if (rest * 2 >= divisor)
            value.unscaled += 1;
    }
    value.scale = scale;
    // A value that rounds to zero loses its sign, so -0.004 at scale 2 is stored as 0 and not as a
    // negative zero.
    if (value.unscaled == 0)
        value.negative = false;
    return value;
}

// A value as a whole number: floating point is rounded half to even, decimal
// amounts half away from zero.
std::optional<__int128> wholeNumber(const Number& n)
{
    if (n.integral)
        return n.whole;
    if (n.isDecimal) {
        Decimal d = rescale(n.decimal, 0);
        // Decimal amounts beyond the int64 range give nothing; integerOf then checks the narrower
        // range of the column type.
        if (d.unscaled > UInt128(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return d.negative ? -__int128(d.unscaled) : __int128(d.unscaled);
    }
    // The 9.2e18 bound keeps the rounded double inside the int64 range. Under the default rounding
    // mode nearbyint rounds halves to even, so 2.5 becomes 2 and 3.5 becomes 4.
    if (!std::isfinite(n.approx) || std::fabs(n.approx) > 9.2e18)
        return std::nullopt;
    return __int128(std::nearbyint(n.approx));
}

Decimal toDecimal(const ColumnDefinition& column, const Number& n)
{
    if (n.isDecimal)
        return rescale(n.decimal, column.scale);
    Decimal d;
    if (n.integral) {
        d.negative = n.whole < 0;
        d.unscaled = UInt128(n.whole < 0 ? -n.whole : n.whole);
        return rescale(d, column.scale);
    }
    // Infinities and NaN have no decimal form, so they are refused here.
    if (!std::isfinite(n.approx))
        throw refused(column, "the number is not finite");
    // Through the shortest text of the double, so 0.1 stays 0.1.
    std::string text = formatDouble(n.approx);
    // If the text is "-1.5e-07", the sign is taken from the first character, the exponent -7 is
    // split off, and the digits 1 and 5 give unscaled 15 with one digit after the point.
    d.negative = !text.empty() && text[0] == '-';
    int exponent = 0;
    if (auto e = text.find_first_of("eE"); e != std::string::npos) {
        exponent = std::stoi(text.substr(e + 1));
        text.resize(e);
    }
    int fraction = 0;
    bool afterPoint = false;
    for (char c : text) {
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            // The check comes before the multiplication, so the next multiply by 10 cannot leave
            // the range of UInt128.
            if (d.unscaled > pow10(36))
                throw refused(column, "the number has too many digits");
            d.unscaled = d.unscaled * 10 + UInt128(c - '0');
            fraction += afterPoint;
        }
    }
    // Continuing the example, fraction becomes 1 - (-7) = 8, so the value is 15 at scale 8, which
    // is 0.00000015. Text "1e+20" gives fraction -20, which the next step turns into 10^20 at
    // scale 0.
    fraction -= exponent;
    if (fraction < 0) {
        // A magnitude needing more than 38 trailing zeros is refused before pow10 is called.
        if (fraction < -38)
            throw refused(column, "the number is too large");
        d.unscaled *= pow10(unsigned(-fraction));
        fraction = 0;
    }
    d.scale = uint8_t(std::min(fraction, 60));
    if (fraction > 38)
        d = rescale(Decimal{d.unscaled / pow10(unsigned(fraction - 38)), 38, d.negative}, 38);
    return rescale(d, column.scale);
}

template <typename T>
Value integerOf(const ColumnDefinition& column, const Value& value, const Number& n)
{
    auto whole = wholeNumber(n);
    // A missing whole number, meaning a non-finite or huge value, is refused the same way as one
    // outside the type's range. For example, 300 into a Byte column names the range 0 to 255.
    if (!whole || *whole < __int128(std::numeric_limits<T>::min()) || *whole > __int128(std::numeric_limits<T>::max()))
        throw refused(column, "the number " + value.toText() + " is outside the column's range (" +
                                  std::to_string(std::numeric_limits<T>::min()) + " to " +
                                  std::to_string(std::numeric_limits<T>::max()) + ")");
    return T(*whole);
}

// Writes the low `bytes` bytes of value, least significant first: 0x1234 with 2 gives 34 12.
void putLittleEndian(std::vector<uint8_t>& out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

Value coerceValue(const ColumnDefinition& column, const Value& value)
{
    if (value.isNull())
        return value;
    // A column whose stored type code differs from the code of the type it maps to is refused for
    // every non-null value.
    if (column.typeCode != uint8_t(column.type))
        throw refused(column, "this column type cannot be written");
    std::optional<Number> number = asNumber(value);
    auto wrongKind = [&] { return refused(column, std::string("cannot take ") + alternativeName(value)); };
    switch (column.type) {
    case ColumnType::Boolean:
        if (value.is<bool>())
            return value;
        // Any non-zero number becomes true, and 0 becomes false.
        if (number)
            return number->approx != 0;
        throw wrongKind();
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
        // Because True becomes -1, a Byte column refuses True (outside 0 to 255) but takes False.
        if (value.is<bool>())  // Access stores True as -1
            number = Number{true, value.as<bool>() ? -1 : 0, 0, false, {}};
        if (!number)
            throw wrongKind();
        if (column.type == ColumnType::Byte)
            return integerOf<uint8_t>(column, value, *number);
        if (column.type == ColumnType::Integer)
            return integerOf<int16_t>(column, value, *number);
        return integerOf<int32_t>(column, value, *number);
    }
    case ColumnType::Currency: {
        if (!number)
            throw wrongKind();
        ColumnDefinition fourDecimals = column;
        fourDecimals.scale = 4;
        // The copy with scale 4 makes toDecimal round to four places, so 1.23456 becomes 1.2346,
        // which is 12346 units.
        Decimal d = toDecimal(fourDecimals, *number);
        if (d.unscaled > UInt128(std::numeric_limits<int64_t>::max()))
            throw refused(column, "the amount " + value.toText() + " is outside the range of Currency");
        return Currency{d.negative ? -int64_t(d.unscaled) : int64_t(d.unscaled)};
    }
    case ColumnType::Single: {
        if (!number)
            throw wrongKind();
        // Only finite values are compared, so infinities and NaN pass through as float, and a
        // double too precise for float simply loses digits.
        if (std::isfinite(number->approx) && std::fabs(number->approx) > std::numeric_limits<float>::max())
            throw refused(column, "the number " + value.toText() + " is outside the range of Single");
        return float(number->approx);
    }
    case ColumnType::Double:
        if (!number)
            throw wrongKind();
        return number->approx;
    case ColumnType::DateTime:
        if (value.is<DateTime>())
            return value;
        // A plain number is taken as a count of days.
        if (number && std::isfinite(number->approx))
            return DateTime{number->approx};
        throw wrongKind();
    case ColumnType::Guid:
        if (value.is<Guid>())
            return value;
        throw wrongKind();
    case ColumnType::BigInt:
        if (value.is<bool>())
            number = Number{true, value.as<bool>() ? -1 : 0, 0, false, {}};
        if (!number)
            throw wrongKind();
        return integerOf<int64_t>(column, value, *number);
    case ColumnType::DateTimeExt:
        if (value.is<DateTimeExt>())
            return value;
        if (value.is<std::string>()) {
            if (auto parsed = DateTimeExt::fromString(value.as<std::string>()))
                return *parsed;
            throw refused(column, "\"" + value.as<std::string>() +
                                      "\" is not a date written as YYYY-MM-DD HH:MM:SS.fffffff");
        }
        if (value.is<DateTime>()) {
            // A Date/Time value, to the nearest tick; years 100..9999 only.
            const double days = value.as<DateTime>().days;
            auto text = value.as<DateTime>().toString();
            if (auto parsed = DateTimeExt::fromString(text.substr(0, 10))) {
                double whole = std::trunc(days);
                // Only the fractional part of the day becomes ticks, and it is taken as a
                // magnitude, so a negative day count still gives a time of day counted forward.
                // For example, 0.5 gives half of kTicksPerDay.
                int64_t ticks = std::llround(std::fabs(days - whole) * double(DateTimeExt::kTicksPerDay));
                // Rounding just before midnight could give a full day of ticks, so the clamp keeps
                // the time inside the date that was parsed.
                parsed->ticks = std::min<int64_t>(ticks, DateTimeExt::kTicksPerDay - 1);
                return *parsed;
            }
        }
        throw wrongKind();
    case ColumnType::Numeric: {
        if (!number)
            throw wrongKind();
        Decimal d = toDecimal(column, *number);
        // An unset precision counts as 18, and none above 28 is used. With precision 5 and scale
        // 2, 123.456 becomes 12346 and is kept, while 1234.5 becomes 123450, which is at least
        // 10^5 and is refused.
        uint8_t precision = column.precision == 0 ? 18 : std::min<uint8_t>(column.precision, 28);
        if (d.unscaled >= pow10(precision))
            throw refused(column, "the number " + value.toText() + " has more than " + std::to_string(precision) +
                                      " digits (" + std::to_string(column.scale) + " after the point)");
        return d;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        if (!value.is<std::string>())
            throw wrongKind();
        if (column.type == ColumnType::Text) {
            // The length is counted in UTF-16 units, so a character outside the Basic Multilingual
            // Plane counts as two against maxLength.
            size_t units = utf8ToUtf16(value.as<std::string>(), "column " + column.name).size();
            if (units > column.maxLength())
                throw refused(column, "the text has " + std::to_string(units) + " characters; the column holds " +
                                          std::to_string(column.maxLength()));
        }
        return value;
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
        if (!value.is<Bytes>())
            throw wrongKind();
        // Only Binary has a declared length to check; OLE Object values are bounded only by the
        // long-value limit below.
        if (column.type == ColumnType::Binary && value.as<Bytes>().size() > column.maxLength())
            throw refused(column, "the value has " + std::to_string(value.as<Bytes>().size()) +
                                      " bytes; the column holds " + std::to_string(column.maxLength()));
        if (value.as<Bytes>().size() > kMaxLongValueBytes)
            throw refused(column, "the value is too large");
        return value;
    }
    // Reached by any column type none of the cases above names.
    throw wrongKind();
}

std::vector<uint8_t> encodeFieldValue(const ColumnDefinition& column, const Value& input)
{
    // Coercing first guarantees that each value.as<> below matches the alternative the column type
    // holds.
    Value value = coerceValue(column, input);
    std::vector<uint8_t> out;
    switch (column.type) {
    case ColumnType::Byte: out.push_back(value.as<uint8_t>()); break;
    // The cast keeps the two's-complement bits, so -2 is written as FE FF.
    case ColumnType::Integer: putLittleEndian(out, uint16_t(value.as<int16_t>()), 2); break;
    case ColumnType::Long: putLittleEndian(out, uint32_t(value.as<int32_t>()), 4); break;
    case ColumnType::Currency: putLittleEndian(out, uint64_t(value.as<Currency>().units), 8); break;
    case ColumnType::Single: {
        uint32_t bits;
        float f = value.as<float>();
        std::memcpy(&bits, &f, 4);
        putLittleEndian(out, bits, 4);
        break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        double d = column.type == ColumnType::Double ? value.as<double>() : value.as<DateTime>().days;
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        putLittleEndian(out, bits, 8);
        break;
    }
    case ColumnType::Guid: {
        const auto& bytes = value.as<Guid>().bytes;
        out.assign(bytes.begin(), bytes.end());
        break;
    }
    case ColumnType::Numeric: {
        const Decimal& d = value.as<Decimal>();
        // Seventeen bytes in all: a sign byte, then the 128-bit magnitude. The scale is not
        // written here.
        out.push_back(d.negative ? 0x80 : 0x00);
        // Four 32-bit little-endian words, the most significant first.
        for (int word = 3; word >= 0; --word)
            putLittleEndian(out, uint32_t(d.unscaled >> (32 * word)), 4);
        break;
    }
    case ColumnType::BigInt: putLittleEndian(out, uint64_t(value.as<int64_t>()), 8); break;
    case ColumnType::DateTimeExt: {
        const DateTimeExt& d = value.as<DateTimeExt>();
        char text[kDateTimeExtSize + 1];
        // Days and ticks are written as 19-digit zero-padded decimal text followed by ":7".
        // snprintf's terminating zero is kept as the last of the kDateTimeExtSize bytes.
        std::snprintf(text, sizeof text, "%019lld:%019lld:7", static_cast<long long>(d.days),
                      static_cast<long long>(d.ticks));
        out.assign(text, text + kDateTimeExtSize);  // the terminating zero is part of the value
        break;
    }
    case ColumnType::Text:
        // Text returns the encoded UTF-16, compressed when the column allows it, instead of
        // filling out.
        return encodeJetText(utf8ToUtf16(value.as<std::string>(), "column " + column.name),
                             column.isCompressedUnicode());
    case ColumnType::Binary: return value.as<Bytes>();
    case ColumnType::Boolean:
    case ColumnType::Memo:
    // These types never get a field's bytes from here: Yes/No is refused, and Memo and OLE Object
    // values go through longValueBytes.
    case ColumnType::Ole: throw refused(column, "is not stored as a plain field");
    }
    return out;
}

// OLE Object bytes are returned as coerced. Memo text is converted to UTF-16 and encoded like
// Text, and any other column type is refused.
std::vector<uint8_t> longValueBytes(const ColumnDefinition& column, const Value& input)
{
    Value value = coerceValue(column, input);
    if (column.type == ColumnType::Ole)
        return value.as<Bytes>();
    if (column.type != ColumnType::Memo)
        throw refused(column, "is not a long-value column");
    auto units = utf8ToUtf16(value.as<std::string>(), "column " + column.name);
    // The limit is checked against two bytes per UTF-16 unit, the size before any compression.
    if (units.size() * 2 > kMaxLongValueBytes)
        throw refused(column, "the text is too long");
    // Memo text is stored compressed when the column allows it, like Text.
    return encodeJetText(units, column.isCompressedUnicode());
}

}  // namespace morvik::jet
