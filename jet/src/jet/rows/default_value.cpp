/*
 * Turns a column's DefaultValue text into a Value when it is a literal, and converts calendar
 * dates to Jet day numbers. evaluateDefaultValue tries each form in turn: keywords and date
 * functions, quoted text, #date#, then a plain number; anything left gives null. Date literals go
 * through parseDateLiteral, which hands calendar fields to jetDate. jetDate counts days with
 * daysFromCivil and shifts them to the 1899-12-30 epoch. The caller passes the current time in,
 * normally from currentJetTime, so evaluation itself never reads the clock.
 */
#include "jet/rows/default_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <string>

namespace morvik::jet {

namespace {

std::string_view trim(std::string_view text)
{
    // Characters are cast to unsigned before isspace and tolower, since a negative char value is
    // undefined for those functions.
    while (!text.empty() && std::isspace(uint8_t(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(uint8_t(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(uint8_t(c)));
    return out;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long daysFromCivil(long y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year. For 1970-01-01, y
    // becomes 1969, era is 4, yoe is 369, doy is 306 and doe is 135080, so 4 × 146097 + 135080 −
    // 719468 = 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

constexpr long kJetEpochFromUnix = -25569;  // 1899-12-30 counted from 1970-01-01

std::optional<double> parseDateLiteral(std::string_view text)
{
    int numbers[6] = {0, 0, 0, 0, 0, 0};
    char separators[6] = {};
    size_t count = 0;
    // Collects up to six digit runs, skipping any other characters, and records the character just
    // after each run as its separator. For example, "5/31/2024 2:30 PM" gives 5, 31, 2024, 2, 30
    // with separators '/', '/', ' ', ':', ' '.
    for (size_t i = 0; i < text.size() && count < 6;) {
        if (!std::isdigit(uint8_t(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && std::isdigit(uint8_t(text[end])))
            ++end;
        std::from_chars(text.data() + i, text.data() + end, numbers[count]);
        separators[count] = end < text.size() ? text[end] : '\0';
        ++count;
        i = end;
    }
    // AM and PM are searched for anywhere in the text. They change the hour only in the slash form
    // and the time-only form: 2 PM becomes 14, and 12 AM becomes 0.
    bool pm = lower(text).find("pm") != std::string::npos;
    bool am = lower(text).find("am") != std::string::npos;
    if (count >= 3 && separators[0] == '-')  // 2024-05-31
        return jetDate(numbers[0], numbers[1], numbers[2], count > 3 ? numbers[3] : 0, count > 4 ? numbers[4] : 0,
                       count > 5 ? numbers[5] : 0);
    if (count >= 3 && separators[0] == '/') {  // 5/31/2024, as Access writes dates in expressions
        int hour = count > 3 ? numbers[3] : 0;
        if (pm && hour < 12)
            hour += 12;
        if (am && hour == 12)
            hour = 0;
        return jetDate(numbers[2], numbers[0], numbers[1], hour, count > 4 ? numbers[4] : 0, count > 5 ? numbers[5] : 0);
    }
    // A time alone has no day part, so "18:00" gives 0.75.
    if (count >= 2 && separators[0] == ':') {  // a time alone
        int hour = numbers[0];
        if (pm && hour < 12)
            hour += 12;
        if (am && hour == 12)
            hour = 0;
        return (hour * 3600.0 + numbers[1] * 60.0 + (count > 2 ? numbers[2] : 0)) / 86400.0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> jetDate(int year, int month, int day, int hour, int minute, double second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second >= 60)
        return std::nullopt;
    // Subtracting the negative epoch adds 25569 days. 1899-12-30 therefore gives 0, and 1900-01-01
    // gives 2.
    double days = double(daysFromCivil(year, unsigned(month), unsigned(day)) - kJetEpochFromUnix);
    // The fraction is applied away from zero for dates before the epoch. For example, 1899-12-29
    // 06:00 gives −1 − 0.25 = −1.25.
    double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before 1899-12-30 the whole part is negative and the fraction still counts forward.
    return days < 0 ? days - fraction : days + fraction;
}

double currentJetTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX thread-safe form of localtime.
    localtime_r(&now, &local);
    // tm_sec can be 60 on a leap second, which jetDate rejects. It is clamped because the result
    // is dereferenced without a check.
    return *jetDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    std::min(local.tm_sec, 59));
}

Value evaluateDefaultValue(std::string_view expression, double now)
{
    std::string_view text = trim(expression);
    // A leading '=', as in "=Now()", is dropped so both spellings are recognised.
    if (!text.empty() && text.front() == '=')
        text = trim(text.substr(1));
    if (text.empty())
        return Null{};
    std::string word = lower(text);
    if (word == "true" || word == "yes" || word == "on")
        return true;
    if (word == "false" || word == "no" || word == "off")
        return false;
    // Date() keeps the whole days, truncated toward zero, so −1.25 gives −1. Time() keeps the
    // fraction as a positive value, so −1.25 gives 0.25.
    if (word == "date()")
        return DateTime{now < 0 ? std::ceil(now) : std::floor(now)};
    if (word == "now()")
        return DateTime{now};
    if (word == "time()")
        return DateTime{std::fabs(now - std::trunc(now))};
    char quote = text.front();
    if ((quote == '"' || quote == '\'') && text.size() >= 2 && text.back() == quote) {
        std::string out;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == quote) {
                // The i + 2 test stops the closing quote from being read as half of a doubled
                // quote. For example, "it""s" gives it"s.
                if (i + 2 < text.size() && text[i + 1] == quote)
                    ++i;  // a doubled quote stands for one
                else
                    return Null{};  // text then more: an expression
            }
            out += text[i];
        }
        return out;
    }
    if (text.front() == '#' && text.back() == '#' && text.size() > 2) {
        // A #...# literal that parseDateLiteral cannot read gives null rather than falling through
        // to the number parser.
        if (auto days = parseDateLiteral(text.substr(1, text.size() - 2)))
            return DateTime{*days};
        return Null{};
    }
    // A plain number; an integer keeps its exactness as a Decimal.
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '-' || digits.front() == '+') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return Null{};
    Decimal decimal;
    bool point = false;
    for (char c : digits) {
        // Digits build the unscaled integer, and each digit after the point raises the scale. For
        // example, "-12.50" gives 1250 at scale 2, negative. A second point, any other character
        // such as an exponent, or a 29th digit after the point makes the whole default null.
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(uint8_t(c)) && decimal.scale < 28) {
            decimal.unscaled = decimal.unscaled * 10 + UInt128(c - '0');
            decimal.scale = uint8_t(decimal.scale + (point ? 1 : 0));
        } else {
            return Null{};
        }
    }
    // "-0" is stored as a non-negative zero.
    decimal.negative = negative && decimal.unscaled != 0;
    return decimal;
}

}  // namespace morvik::jet
