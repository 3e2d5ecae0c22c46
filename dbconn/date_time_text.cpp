/*
 * Converts between the database's day-count dates and text. Both directions work through
 * daysFromCivil and civilFromDays, offset by kEpoch. For days before the epoch, both treat the
 * fraction as time counted forward from midnight, so text written by one reads back the same in
 * the other.
 */
#include "date_time_text.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdint>

namespace morvik {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

// The day count of 1899-12-30 from 1970-01-01, so database day n is civil day kEpoch + n.
const std::int64_t kEpoch = daysFromCivil(1899, 12, 30);

bool validDay(std::int64_t y, unsigned m, unsigned d)
{
    // Years below 100 are refused; the patterns already require four digits.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    std::int64_t yy;
    unsigned mm, dd;
    // The round trip catches days past a month's end: month 2 day 30 comes back in month 3, so it
    // is refused.
    civilFromDays(daysFromCivil(y, m, d), yy, mm, dd);
    return yy == y && mm == m && dd == d;
}

}  // namespace

QString dateTimeText(double days)
{
    // Beyond this range, and for NaN or infinity, the number itself is returned with 17
    // significant digits instead of a date.
    if (!std::isfinite(days) || days < -657434.0 || days > 2958466.0)
        return QString::number(days, 'g', 17);
    // Split into a day and a time of day; the fraction counts forward from midnight.
    double whole = std::trunc(days);
    // For -1.25: whole is -1, the fraction 0.25 gives 21600 seconds, and the text is 1899-12-29
    // 06:00:00.
    double fraction = std::fabs(days - whole);
    std::int64_t seconds = std::llround(fraction * 86400.0);
    std::int64_t day = std::int64_t(whole);
    // Rounding can reach a full day, which carries away from zero: 0.9999999 rounds to 86400
    // seconds and becomes day 1, 1899-12-31, shown without a time.
    if (seconds >= 86400) {
        seconds -= 86400;
        day += days < 0 ? -1 : 1;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(kEpoch + day, y, m, d);
    QString text = QString::asprintf("%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    // A time of exactly midnight is left out, so such a value prints as the date alone.
    if (seconds != 0)
        text += QString::asprintf(" %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::optional<double> parseDateTime(const QString& input)
{
    static const QRegularExpression isoDate(
        QStringLiteral(R"(^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression usDate(
        QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(?: (\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)"));

    const QString text = input.trimmed();
    // These defaults remain only when the text is a time alone.
    std::int64_t y = 1899;
    unsigned mo = 12, d = 30;
    int h = 0, mi = 0, s = 0;
    auto readTime = [&](const QRegularExpressionMatch& match, int first) {
        if (match.captured(first).isEmpty())
            return;
        h = match.captured(first).toInt();
        mi = match.captured(first + 1).toInt();
        s = match.captured(first + 2).isEmpty() ? 0 : match.captured(first + 2).toInt();
    };
    // The forms are tried in order: ISO first, then M/D/YYYY, then a time alone. The ISO form
    // accepts '-' and '/' mixed.
    if (auto m = isoDate.match(text); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toUInt();
        d = m.captured(3).toUInt();
        readTime(m, 4);
    } else if (auto u = usDate.match(text); u.hasMatch()) {
        mo = u.captured(1).toUInt();
        d = u.captured(2).toUInt();
        y = u.captured(3).toInt();
        readTime(u, 4);
    } else if (auto t = timeOnly.match(text); t.hasMatch()) {
        readTime(t, 1);
    } else {
        return std::nullopt;
    }
    // The patterns allow two-digit hours up to 99, so the ranges are checked here; 24:00 is
    // refused.
    if (!validDay(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const double day = double(daysFromCivil(y, mo, d) - kEpoch);
    // For example, 1899-12-29 06:00 gives day -1 and time 0.25, which returns -1.25, the value
    // dateTimeText reads back as that text.
    const double time = (h * 3600 + mi * 60 + s) / 86400.0;
    // Before 1899-12-30 the time still counts forward from midnight of that day.
    return day >= 0 ? day + time : day - time;
}

}  // namespace morvik
