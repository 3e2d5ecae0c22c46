/*
 * Formats decoded values as text and parses Date/Time Extended text. Currency and Decimal print
 * from their integers through unsignedDigits and withPoint. Both date types turn day counts into
 * calendar dates with civilFromDays, and fromString uses daysFromCivil to go the other way.
 * Value::toText visits the variant and picks the matching formatter.
 */
#include "jet/rows/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace morvik::jet {

namespace {

std::string unsignedDigits(UInt128 value)
{
    // Zero is handled up front because the loop below emits no digit for it.
    if (value == 0)
        return "0";
    std::string digits;
    while (value != 0) {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    }
    return digits;
}

std::string withPoint(std::string digits, unsigned scale, bool negative)
{
    if (scale > 0) {
        // Digits no longer than the scale get leading zeros, so one digit stays before the point:
        // "5" with scale 4 becomes "00005", then "0.0005".
        if (digits.size() <= scale)
            digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.begin() + long(digits.size() - scale), '.');
    }
    if (negative)
        digits.insert(digits.begin(), '-');
    return digits;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day)
{
    // Shifts the count so that years begin on 0000-03-01, which puts the leap day at the end of
    // each year; 146097 is the number of days in a 400-year era. Day 0 comes out as 1970-01-01.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int64_t(yoe) + era * 400 + (month <= 2);
}

int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Months are counted from March, so January and February belong to the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Days from 1970-01-01 to 0001-01-01.
constexpr int64_t kFirstDayFromUnix = -719162;

// Reads exactly `count` digits at `at`.
std::optional<int64_t> digitsAt(std::string_view text, size_t at, size_t count)
{
    // Too few characters left, or any non-digit, gives nothing.
    if (at + count > text.size())
        return std::nullopt;
    int64_t value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string DateTimeExt::toString() const
{
    int64_t year;
    unsigned month, day;
    // days counts from 0001-01-01, so it is moved to the 1970 base before the calendar step; ticks
    // split into whole seconds and seven fractional digits.
    civilFromDays(days + kFirstDayFromUnix, year, month, day);
    const int64_t seconds = ticks / 10000000;
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld.%07lld", static_cast<long long>(year),
                  month, day, static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60), static_cast<long long>(ticks % 10000000));
    return text;
}

std::optional<DateTimeExt> DateTimeExt::fromString(std::string_view text)
{
    // Surrounding spaces are ignored; the rest is matched at fixed positions, so "2021-6-14" is
    // rejected.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-' || *year < 1 || *month < 1 || *month > 12 ||
        *day < 1)
        return std::nullopt;
    DateTimeExt value;
    value.days = daysFromCivil(*year, unsigned(*month), unsigned(*day)) - kFirstDayFromUnix;
    int64_t checkYear;
    unsigned checkMonth, checkDay;
    civilFromDays(value.days + kFirstDayFromUnix, checkYear, checkMonth, checkDay);
    // Mapping the date back catches days past the month's end, which daysFromCivil would otherwise
    // just add on.
    if (checkMonth != *month || checkDay != *day)
        return std::nullopt;  // 2021-02-30
    if (text.size() == 10)
        return value;
    auto hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
    if (text[10] != ' ' || !hour || !minute || text[13] != ':' || *hour > 23 || *minute > 59)
        return std::nullopt;
    int64_t second = 0, fraction = 0;
    if (text.size() > 16) {
        auto s = digitsAt(text, 17, 2);
        if (text[16] != ':' || !s || *s > 59)
            return std::nullopt;
        second = *s;
        if (text.size() > 19) {
            // The fraction runs to the end of the text and is padded to seven digits: ".5" gives
            // 5000000 ticks.
            size_t count = text.size() - 20;
            auto f = digitsAt(text, 20, count);
            if (text[19] != '.' || count == 0 || count > 7 || !f)
                return std::nullopt;
            fraction = *f;
            for (size_t i = count; i < 7; ++i)
                fraction *= 10;
        }
    } else if (text.size() != 16) {
        return std::nullopt;
    }
    // For "12:45:00.5": (12*60+45)*60 = 45900 seconds, times 10^7, plus 5000000.
    value.ticks = ((*hour * 60 + *minute) * 60 + second) * 10000000 + fraction;
    return value;
}

std::string Currency::toString() const
{
    bool negative = units < 0;
    // Negating units + 1 and then adding one keeps the most negative int64 from overflowing:
    // -123400 gives 123400 and prints as "-12.3400".
    UInt128 magnitude = negative ? UInt128(-(units + 1)) + 1 : UInt128(units);
    return withPoint(unsignedDigits(magnitude), 4, negative);
}

std::string Decimal::toString() const
{
    // A zero with the sign set prints without a minus.
    return withPoint(unsignedDigits(unscaled), scale, negative && unscaled != 0);
}

std::string DateTime::toString() const
{
    // Years 100..9999 are what Jet accepts as dates.
    constexpr double kLowest = -657434.0;   // 100-01-01
    constexpr double kHighest = 2958466.0;  // 10000-01-01
    if (!std::isfinite(days) || days < kLowest || days >= kHighest)
        return formatDouble(days);
    // Truncation, with the absolute fraction, keeps the time counting forward from midnight for
    // negative days too: -1.25 prints as 1899-12-29 06:00:00.
    double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    int64_t seconds = std::llround(fraction * 86400.0);
    int64_t dayNumber = int64_t(whole);
    // Rounding can reach a full day: 0.9999999 rounds to 86400 seconds, which becomes midnight of
    // the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        dayNumber += 1;
    }
    constexpr int64_t kJetEpochFromUnix = -25569;  // 1899-12-30
    int64_t year;
    unsigned month, day;
    civilFromDays(dayNumber + kJetEpochFromUnix, year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(year), month, day, int(seconds / 3600),
                  int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

std::string Guid::toString() const
{
    const auto& b = bytes;
    char text[40];
    // The first three groups are little-endian fields, so their bytes print reversed; the last
    // eight bytes print in stored order.
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string formatDouble(double value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string formatFloat(float value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string toHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // Two lowercase digits per byte, high nibble first.
        text += digits[b >> 4];
        text += digits[b & 0xf];
    }
    return text;
}

std::string Value::toText() const
{
    struct Visitor {
        std::string operator()(const Null&) const { return {}; }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        // to_string prints an 8-bit value as a number rather than as a character.
        std::string operator()(uint8_t v) const { return std::to_string(v); }
        std::string operator()(int16_t v) const { return std::to_string(v); }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return formatFloat(v); }
        std::string operator()(double v) const { return formatDouble(v); }
        std::string operator()(const Currency& v) const { return v.toString(); }
        std::string operator()(const DateTime& v) const { return v.toString(); }
        std::string operator()(const Decimal& v) const { return v.toString(); }
        std::string operator()(const Guid& v) const { return v.toString(); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const Bytes& v) const { return toHex(v); }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(const DateTimeExt& v) const { return v.toString(); }
    };
    // Each alternative of Storage needs a matching overload in the visitor.
    return std::visit(Visitor{}, storage_);
}

}  // namespace morvik::jet
