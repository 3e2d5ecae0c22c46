#pragma once

#include "db_value.h"

#include <QString>

namespace morvik {

// The ADO type of a SQL Server type, by the type's name; maxLength is the
// catalog's max_length, -1 for the (max) types, which count as long types.
int adoTypeOfSqlServerType(const QString& typeName, int maxLength = 0);

// True for the types that SQL Server cannot compare with "=" (text, ntext, image).
bool isIncomparableAdoType(int adoType);

// Dates as the record access layer keeps them (days since 1899-12-30, the
// fraction counting forward from midnight) and as calendar fields.
struct CalendarTime {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int millisecond = 0;
};
double daysOfCalendarTime(const CalendarTime& t);
CalendarTime calendarTimeOfDays(double days);

}  // namespace morvik
