/*
 * Converts Jet date literal text into Jet's day count, a double of whole days since 1899-12-30
 * plus the time as a fraction of a day. parseJetDateLiteral splits the date part off at the first
 * space. parseDate accepts y-m-d or m/d/y, and parseTime accepts h:m or h:m:s with an optional AM
 * or PM. Calendar arithmetic uses day counts from 1970-01-01, which kJetEpochFromUnixEpoch moves
 * to Jet's epoch, and civilFromJetDay turns a day count back into year, month and day.
 */
#include "jet/sql/jet_dates.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace morvik::jet::sql {

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March so that 29 February falls at the end of a year; January and
    // February therefore belong to the previous year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For example, 2024-01-31 gives 19753 days, which jetDayFromCivil turns into 45322.
    return era * 146097 + (long long)doe - 719468;
}

constexpr long long kJetEpochFromUnixEpoch = -25569;  // 1899-12-30 counted from 1970-01-01

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Splits "12:30:05 PM" style text; returns the fraction of a day.
std::optional<double> parseTime(std::string_view text)
{
    std::vector<int> parts;
    size_t i = 0;
    while (i < text.size() && std::isdigit((unsigned char)text[i])) {
        int value = 0;
        size_t digits = 0;
        // Each part takes at most three digits, and a part must be followed by ':' for another
        // part to be read.
        while (i < text.size() && std::isdigit((unsigned char)text[i]) && digits < 3) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        parts.push_back(value);
        if (i < text.size() && text[i] == ':')
            ++i;
        else
            break;
    }
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string rest(text.substr(i));
    for (char& c : rest)
        c = char(std::toupper((unsigned char)c));
    int hour = parts[0];
    if (rest == "AM" || rest == "PM") {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // 12 AM becomes hour 0 and 12 PM stays 12. For example, 12:30:05 PM gives 45005/86400,
        // about 0.521.
        hour = hour % 12 + (rest == "PM" ? 12 : 0);
    } else if (!rest.empty()) {
        return std::nullopt;
    }
    const int minute = parts[1];
    const int second = parts.size() == 3 ? parts[2] : 0;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}

std::optional<double> parseDate(std::string_view text)
{
    std::vector<int> parts;
    char separator = 0;
    size_t i = 0;
    while (i <= text.size()) {
        size_t start = i;
        int value = 0;
        // Each part takes at most four digits. The first non-digit fixes the separator, and every
        // later separator must be that same '-' or '/'.
        while (i < text.size() && std::isdigit((unsigned char)text[i]) && i - start < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        // Empty text, a trailing separator or two separators in a row leave a part with no digits.
        if (i == start)
            return std::nullopt;
        parts.push_back(value);
        if (i == text.size())
            break;
        if (separator == 0)
            separator = text[i];
        if (text[i] != separator || (separator != '-' && separator != '/'))
            return std::nullopt;
        ++i;
    }
    if (parts.size() != 3)
        return std::nullopt;
    int year, month, day;
    if (separator == '-') {
        year = parts[0], month = parts[1], day = parts[2];
    } else {
        month = parts[0], day = parts[1], year = parts[2];
        // Two-digit years are placed by this window, so 1/31/24 is 2024 and 1/31/45 is 1945.
        if (year < 100)
            year += year < 30 ? 2000 : 1900;  // Jet's two-digit year window
    }
    // After the window, any year below 100 is refused, so a y-m-d date needs a year of at least
    // 100.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return jetDayFromCivil(year, month, day);
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

double jetDayFromCivil(int year, int month, int day)
{
    return double(daysFromCivil(year, unsigned(month), unsigned(day)) - kJetEpochFromUnixEpoch);
}

CivilDate civilFromJetDay(double days)
{
    // Only the floor of days is used, so the time fraction is dropped.
    long long z = (long long)std::floor(days) + kJetEpochFromUnixEpoch + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {int(yoe + era * 400 + (m <= 2)), int(m), int(d)};
}

std::optional<double> parseJetDateLiteral(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    const size_t space = text.find(' ');
    std::string_view datePart = space == std::string_view::npos ? text : text.substr(0, space);
    // When the first word contains ':', the whole text is read as a time alone.
    if (datePart.find(':') != std::string_view::npos)
        return parseTime(text);  // a time alone: a fraction of day zero
    std::optional<double> day = parseDate(datePart);
    if (!day)
        return std::nullopt;
    if (space == std::string_view::npos)
        return day;
    // The time after the space is trimmed before parsing. For example, 1899-12-29 6:00 gives day
    // -1 and time 0.25, so the result is -1.25.
    std::optional<double> time = parseTime(trimmed(text.substr(space)));
    if (!time)
        return std::nullopt;
    // Before 1899-12-30 the fraction still counts forward from midnight.
    return *day >= 0 ? *day + *time : *day - *time;
}

}  // namespace morvik::jet::sql
