#pragma once

#include "jet/rows/value.h"

#include <QString>

#include <optional>

namespace morvik {

// A number held exactly as sign, magnitude and count of decimals, so that
// currency and decimal fields compare with a typed 12.3456 without rounding.
struct ScaledNumber {
    jet::UInt128 magnitude = 0;
    int scale = 0;  // digits after the point, never negative
    bool negative = false;
    // Nonzero digits past 128 bits were cut off: the number lies a little
    // further from zero than magnitude says.
    bool truncated = false;

    static ScaledNumber fromInteger(long long value);
    static ScaledNumber fromUnsigned(unsigned long long value);
    static ScaledNumber fromCurrency(const jet::Currency& value);
    static ScaledNumber fromDecimal(const jet::Decimal& value);
};

// -1, 0 or 1, by value (1.50 equals 1.5).
int compareScaled(const ScaledNumber& a, const ScaledNumber& b);

// A number typed in a criteria, in the forms each kind of field compares with:
// exactly when it fits in 128 bits, and rounded once to double and to float
// (a Single field compares with the float nearest the text, as it was stored).
struct NumberLiteral {
    std::optional<ScaledNumber> exact;
    double asDouble = 0;
    float asFloat = 0;
};

// Reads [sign] digits [. digits] [e [sign] digits], nothing else around it.
std::optional<NumberLiteral> parseNumberLiteral(const QString& text);

NumberLiteral numberLiteralFromInteger(long long value);

}  // namespace morvik
