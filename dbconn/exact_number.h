#pragma once

#include <QString>
#include <optional>

#include "jet/rows/value.h"

namespace morvik {

// A decimal number read from text without passing through a binary double:
// the unscaled digits and how many of them stand after the point.
struct ExactNumber {
    bool negative = false;
    jet::UInt128 unscaled = 0;
    int scale = 0;

    // The same number with exactly `scale` decimals, rounded half to even;
    // nullopt when it no longer fits 128 bits.
    std::optional<ExactNumber> rescaled(int scale) const;
    int digitCount() const;  // of the unscaled integer, at least 1
};

// Reads "[+-]digits[.digits]" (blanks around allowed; no exponent). nullopt for
// anything else or more than 38 significant digits.
std::optional<ExactNumber> parseExactNumber(const QString& text);

}  // namespace morvik
