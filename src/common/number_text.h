// Numbers as the program writes and reads them: result-line texts, regional conversion, half-even rounding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// Up to 15 significant digits, no trailing zeros, `separator` as decimal separator, whole values without
// separator; exponent form ("1,5E-05", "1E+15") outside 0.0001 <= |v| < 1E+15. Zero is "0".
std::string numberText(double value, std::string_view separator);

// The value rounded to `digits` significant digits (1 … 15; the exact binary value, halves to even), then
// written as numberText writes it: for figures whose last digits are noise of the search that found them.
std::string significantText(double value, int digits, std::string_view separator);

// The value rounded to 15 significant digits, always positional ("0,0000761246"), no trailing zeros.
std::string plainDecimalText(double value, std::string_view separator);

// A text converted to a number under regional rules: blanks around it, one sign, digits with at most one
// `separator`, an optional exponent ("E", sign, digits). Anything else (group separators, inf, nan) is no
// number. Finite results only.
std::optional<double> parseRegionalNumber(std::string_view text, std::string_view separator);

// The shortest digits that read back to the same double, "." as decimal point whatever the locale, exponent
// form where shorter ("1e-05"); for files and machine-readable output, never for result lines.
std::string roundTripText(double value);

// Rounding to `places` decimal places (tens, hundreds… when negative) with halves to the even neighbour
// (2.5 -> 2, 3.5 -> 4): the exact binary value is rounded, so only values exactly halfway count as halves,
// and the rounded decimal comes back as the nearest double. Non-finite values are returned unchanged.
double roundHalfEven(double value, int places);

// Conversion of a real to a whole number with halves to even (exact: the default rounding mode).
double roundToWhole(double value);

}  // namespace tarvelin
