// A decoded column value. Numbers keep their stored width; Currency and
// Decimal keep their exact digits and never pass through a binary double.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvik::jet {

__extension__ typedef unsigned __int128 UInt128;

// Currency: a count of ten-thousandths.
struct Currency {
    int64_t units = 0;
    // Exact, with four decimals: "-12.3400".
    std::string toString() const;
    bool operator==(const Currency&) const = default;
};

// Decimal: sign, unsigned unscaled integer and scale (digits after the point).
struct Decimal {
    UInt128 unscaled = 0;
    uint8_t scale = 0;
    bool negative = false;
    // Exact, with exactly `scale` decimals: "-1234.50" for scale 2.
    std::string toString() const;
    bool operator==(const Decimal&) const = default;
};

// Date/Time as Jet stores it: days since 1899-12-30; the fraction is the time
// of day, also for dates before 1899-12-30 (where the whole part is negative
// and the fraction still counts forward from midnight).
struct DateTime {
    double days = 0;
    // "YYYY-MM-DD HH:MM:SS", rounded to the second. Values outside years
    // 100..9999 (or not finite) print as the stored number.
    std::string toString() const;
    bool operator==(const DateTime&) const = default;
};

// Date/Time Extended: a day count from 0001-01-01 and the time of day in
// 100-nanosecond ticks, kept exactly as stored (no binary fraction).
struct DateTimeExt {
    static constexpr int64_t kTicksPerDay = 864000000000;
    int64_t days = 0;   // 0 is 0001-01-01
    int64_t ticks = 0;  // 0 .. kTicksPerDay - 1
    // "YYYY-MM-DD HH:MM:SS.fffffff", always seven fractional digits.
    std::string toString() const;
    // The reverse of toString(); the time, or its fraction, may be left out
    // ("2021-06-14", "2021-06-14 12:45", "2021-06-14 12:45:00.5"). Years
    // 1..9999. Nothing for other text.
    static std::optional<DateTimeExt> fromString(std::string_view text);
    auto operator<=>(const DateTimeExt&) const = default;
};

// Replication ID. The bytes are stored as the in-memory GUID structure.
struct Guid {
    std::array<uint8_t, 16> bytes{};
    // "{6B29FC40-CA47-1067-B31D-00DD010662DA}"
    std::string toString() const;
    bool operator==(const Guid&) const = default;
};

using Bytes = std::vector<uint8_t>;

struct Null {
    bool operator==(const Null&) const = default;
};

class Value {
public:
    using Storage = std::variant<Null, bool, uint8_t, int16_t, int32_t, float, double, Currency, DateTime, Decimal,
                                 Guid, std::string, Bytes, int64_t, DateTimeExt>;

    Value() = default;
    template <typename T>
    Value(T v) : storage_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<Null>(storage_); }
    template <typename T>
    bool is() const { return std::holds_alternative<T>(storage_); }
    template <typename T>
    const T& as() const { return std::get<T>(storage_); }
    const Storage& storage() const { return storage_; }

    // A plain text form: numbers as digits (floating point shortest
    // round-trip), Yes/No as "true"/"false", binary as lowercase hex, the
    // other types by their toString(); null as the empty string.
    std::string toText() const;

    bool operator==(const Value&) const = default;

private:
    Storage storage_;
};

// Shortest decimal text that reads back to the same number.
std::string formatDouble(double value);
std::string formatFloat(float value);
std::string toHex(const Bytes& bytes);

}  // namespace morvik::jet
