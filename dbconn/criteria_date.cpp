/*
 * Converts date values stored in records, and date literals typed in criteria, into LinearDays:
 * one day count from 1899-12-30 that keeps rising with time, with the time of day as its fraction.
 * parseDateLiteral first matches an optional date part, either year first or month first, and
 * checks it through dayNumber. It then matches an optional time part, which dayFraction converts.
 * Any part that fails to match or to validate makes the whole literal yield nothing.
 */
#include "dbconn/criteria_date.h"

#include <QRegularExpression>

#include <cmath>

namespace morvik {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    // Counts the year from March, so the leap day falls at the end of it; for example, January
    // 2024 is counted within the year that starts in March 2023.
    year -= month <= 2;
    // For negative years, the 399 makes the division round down rather than toward zero.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Two-digit years as Jet reads them: 00-29 in the 2000s, 30-99 in the 1900s.
int fullYear(const QString& digits)
{
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<double> dayNumber(int year, int month, int day)
{
    // Years below 100 are refused. Two-digit years have already been widened by fullYear, so this
    // only rejects four-digit forms such as 0050.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    constexpr long long kJetEpoch = -25569;  // 1899-12-30 counted from 1970-01-01
    // Example: daysFromCivil gives 19753 for 2024-01-31, and 19753 + 25569 = 45322.
    return double(daysFromCivil(year, unsigned(month), unsigned(day)) - kJetEpoch);
}

std::optional<double> dayFraction(int hour, int minute, int second, const QString& meridiem)
{
    if (!meridiem.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // With AM or PM, 12 becomes 0, so 12 AM reads as 0 and 12 PM, after the +12 below, as 12;
        // for example, 1 PM becomes 13.
        hour %= 12;
        if (meridiem.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0)
            hour += 12;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Example: 13:45:00 gives 49500 / 86400, about 0.5729.
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace

LinearDays linearDays(const jet::DateTime& stored)
{
    // The stored form keeps the time as a positive fraction even on negative days. For example,
    // stored -1.25 becomes -1 + 0.25 = -0.75, which is 1899-12-29 at 06:00.
    const double whole = std::trunc(stored.days);
    return whole + std::fabs(stored.days - whole);
}

std::optional<LinearDays> parseDateLiteral(const QString& text)
{
    static const QRegularExpression datePart(QStringLiteral(
        R"(^(?:([0-9]{4})[-/]([0-9]{1,2})[-/]([0-9]{1,2})|([0-9]{1,2})[-/]([0-9]{1,2})[-/]([0-9]{4}|[0-9]{2}))(?=$|\s|T))"));
    static const QRegularExpression timePart(
        QStringLiteral(R"(^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?(?:\s*([AaPp][Mm]))?$)"));

    QString rest = text.trimmed();
    // Starts at day 0 so that a time on its own falls on 1899-12-30.
    std::optional<double> day = 0.0;
    bool hasDate = false;
    if (const auto m = datePart.match(rest); m.hasMatch()) {
        hasDate = true;
        day = m.hasCaptured(1) ? dayNumber(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                               : dayNumber(fullYear(m.captured(6)), m.captured(4).toInt(), m.captured(5).toInt());
        rest = rest.mid(m.capturedLength());
        if (rest.startsWith(u'T'))
            rest = rest.mid(1);
        rest = rest.trimmed();
    }
    // An impossible calendar date such as 2/30/2024 is refused here, before any time part is read.
    if (!day)
        return std::nullopt;
    if (rest.isEmpty())
        return hasDate ? day : std::nullopt;
    const auto t = timePart.match(rest);
    if (!t.hasMatch())
        return std::nullopt;
    const auto fraction =
        dayFraction(t.captured(1).toInt(), t.captured(2).toInt(), t.captured(3).toInt(), t.captured(4));
    if (!fraction)
        return std::nullopt;
    // Example: 1/31/24 1:45 PM gives 45322 + 0.5729.
    return *day + *fraction;
}

}  // namespace morvik
