#pragma once

#include <QString>
#include <optional>

namespace morvik {

// Dates as the database keeps them: days since 1899-12-30, the fraction the time
// of day (counted forward from midnight also for days before 1899-12-30).

// "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" at midnight; rounded to the second.
QString dateTimeText(double days);

// Reads "YYYY-MM-DD", "YYYY/MM/DD", "M/D/YYYY", each with an optional time
// "HH:MM" or "HH:MM:SS", or a time alone (on 1899-12-30). nullopt when the text is
// not such a date or names no real day or time.
std::optional<double> parseDateTime(const QString& text);

}  // namespace morvik
