#pragma once

#include "jet/rows/value.h"

#include <QString>

#include <optional>

namespace morvik {

// Dates as one running count of days since 1899-12-30, with the time of day as
// the fraction: unlike the stored form, it grows with time also before 1899.
using LinearDays = double;

LinearDays linearDays(const jet::DateTime& stored);

// Reads a date as typed between '#': 2024-01-31, 1/31/2024 (month first),
// 1/31/24, each optionally followed by a time 13:45, 13:45:00 or 1:45 PM;
// or a time alone (on 1899-12-30). Nothing for text that is no valid date.
std::optional<LinearDays> parseDateLiteral(const QString& text);

}  // namespace morvik
