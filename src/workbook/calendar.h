// The spreadsheet application's date systems: serial day numbers of dates and their limits.
#pragma once

#include <optional>

namespace tarvelin {

// The serial of the last day the application shows as a date (9999-12-31); a date-styled number outside 0 to
// that day shows as no date and reads as a number.
inline constexpr double kLastDateSerial = 2958465;
// Serial of a day in the 1904 date system plus this is its serial in the 1900 one; dates are handed on as
// 1900-system serials.
inline constexpr double kDate1904Offset = 1462;

// Whether a date-styled number is shown as a date.
inline bool isDateSerial(double v) {
  return v >= 0 && v < kLastDateSerial + 1;
}

// The serial of a Gregorian date in the 1900 date system, which counts a 29 February 1900: 1 January 1900 is
// 1, 28 February 1900 is 59, 1 March 1900 is 61. Nothing for an invalid date or a year outside 1900...9999.
std::optional<double> dateSerial(int year, int month, int day);

}  // namespace tarvelin
