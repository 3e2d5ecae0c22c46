/*
 * Maps SQL Server type names to ADO type codes, and converts dates between calendar fields and the
 * record layer's day count. Days count from 1899-12-30. The whole part picks the date, and the
 * fraction, taken by its size alone, gives the time since midnight. The two conversions undo each
 * other to the millisecond.
 */
#include "sqlserver_types.h"

#include "ado_types.h"

#include <chrono>
#include <cmath>

namespace morvik {

int adoTypeOfSqlServerType(const QString& typeName, int maxLength)
{
    // Only the first word of the lowercased name counts, so "INT IDENTITY" maps as "int".
    const QString t = typeName.trimmed().toLower().section(' ', 0, 0);  // "int identity" is an int
    // Only the variable-length types look at max; char, nchar and binary map the same at any
    // length.
    const bool max = maxLength == -1;
    if (t == "varchar") return max ? adLongVarChar : adVarChar;
    if (t == "char") return adChar;
    if (t == "nvarchar" || t == "sysname") return max ? adLongVarWChar : adVarWChar;
    if (t == "nchar") return adWChar;
    if (t == "text") return adLongVarChar;
    if (t == "ntext" || t == "xml") return adLongVarWChar;
    if (t == "image") return adLongVarBinary;
    if (t == "varbinary") return max ? adLongVarBinary : adVarBinary;
    if (t == "binary" || t == "timestamp" || t == "rowversion") return adBinary;
    if (t == "datetime" || t == "smalldatetime" || t == "datetime2" || t == "date") return adDBTimeStamp;
    if (t == "int") return adInteger;
    if (t == "bigint") return adBigInt;
    if (t == "smallint") return adSmallInt;
    if (t == "tinyint") return adUnsignedTinyInt;
    if (t == "bit") return adBoolean;
    if (t == "decimal" || t == "numeric") return adNumeric;
    if (t == "money" || t == "smallmoney") return adCurrency;
    if (t == "float") return adDouble;
    if (t == "real") return adSingle;
    if (t == "uniqueidentifier") return adGUID;
    return adVarWChar;  // other types (time, sql_variant, ...) are read as text
}

bool isIncomparableAdoType(int adoType)
{
    return adoType == adLongVarChar || adoType == adLongVarWChar || adoType == adLongVarBinary;
}

namespace {
using namespace std::chrono;
// Day 0; 1899-12-31 is day 1 and 1899-12-29 is day -1.
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr double kMsPerDay = 86400000.0;
}  // namespace

double daysOfCalendarTime(const CalendarTime& t)
{
    const sys_days date = sys_days{year{t.year} / month{unsigned(t.month)} / day{unsigned(t.day)}};
    const double whole = double((date - kEpoch).count());
    const double fraction =
        (((t.hour * 60.0 + t.minute) * 60.0 + t.second) * 1000.0 + t.millisecond) / kMsPerDay;
    // Before the epoch the whole part is negative and the time still counts forward.
    return whole < 0 ? whole - fraction : whole + fraction;
}

// Example: -1.5 truncates to whole -1 with 43200000 ms left, giving 1899-12-29 12:00, the date
// daysOfCalendarTime turns into -1.5.
CalendarTime calendarTimeOfDays(double days)
{
    double whole = std::trunc(days);
    // The fraction's magnitude is used so that times before the epoch still count forward from
    // midnight.
    long long ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    if (ms >= 86400000LL) {  // rounding reached the next midnight
        ms -= 86400000LL;
        // Example: 0.99999999999 rounds to 86400000 ms, so it becomes day 1 (1899-12-31) at 00:00
        // instead of hour 24 of day 0.
        whole += whole < 0 ? -1 : 1;
    }
    const year_month_day date{kEpoch + std::chrono::days{(long long)whole}};
    CalendarTime t;
    t.year = int(date.year());
    t.month = int(unsigned(date.month()));
    t.day = int(unsigned(date.day()));
    t.hour = int(ms / 3600000);
    t.minute = int(ms / 60000 % 60);
    t.second = int(ms / 1000 % 60);
    t.millisecond = int(ms % 1000);
    return t;
}

}  // namespace morvik
