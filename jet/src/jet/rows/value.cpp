#include "jet/rows/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace morvik::jet {

namespace {

std::string unsignedDigits(UInt128 value)
{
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

}  // namespace

std::string Currency::toString() const
{
    bool negative = units < 0;
    UInt128 magnitude = negative ? UInt128(-(units + 1)) + 1 : UInt128(units);
    return withPoint(unsignedDigits(magnitude), 4, negative);
}

std::string Decimal::toString() const
{
    return withPoint(unsignedDigits(unscaled), scale, negative && unscaled != 0);
}

std::string DateTime::toString() const
{
    // Years 100..9999 are what Jet accepts as dates.
    constexpr double kLowest = -657434.0;   // 100-01-01
    constexpr double kHighest = 2958466.0;  // 10000-01-01
    if (!std::isfinite(days) || days < kLowest || days >= kHighest)
        return formatDouble(days);
    double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    int64_t seconds = std::llround(fraction * 86400.0);
    int64_t dayNumber = int64_t(whole);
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
    };
    return std::visit(Visitor{}, storage_);
}

}  // namespace morvik::jet
