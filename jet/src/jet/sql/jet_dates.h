// Dates as the SQL front end carries them: the Jet day count (days since
// 1899-12-30, the fraction the time of day), the same number the engine
// stores, so that comparisons, ordering and date arithmetic are plain
// arithmetic on reals.
#pragma once

#include <optional>
#include <string_view>

namespace morvik::jet::sql {

// Day count of a calendar date at midnight.
double jetDayFromCivil(int year, int month, int day);

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
CivilDate civilFromJetDay(double days);

// The text of a #...# literal: "2024-01-31", "1/31/2024" (month first, as Jet
// reads it), either with an optional time "13:05", "13:05:09", "1:05 PM"; or a
// time alone. Empty when the text is no date.
std::optional<double> parseJetDateLiteral(std::string_view text);

}  // namespace morvik::jet::sql
