// The DefaultValue property of a column, evaluated for a new row where it is
// a literal: a number, a quoted text, True/False (Yes/No, On/Off), a date in
// #...# (#2024-05-31#, #5/31/2024 14:30:00#) or Date(), Now(), Time().
// Anything else (an expression this engine does not evaluate) gives null.
#pragma once

#include <optional>
#include <string_view>

#include "jet/rows/value.h"

namespace morvik::jet {

// `now` is the current local time as a Jet date (days since 1899-12-30).
Value evaluateDefaultValue(std::string_view expression, double now);

// The current local time as a Jet date.
double currentJetTime();
// A calendar date and time as a Jet date; nothing when out of range.
std::optional<double> jetDate(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);

}  // namespace morvik::jet
