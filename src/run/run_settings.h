// The ranges of the run's numeric settings: the window holds its fields to them, the checker refuses options
// outside them.
#pragma once

namespace tarvelin {

// Decimal places of the shunt, from 0 to 13.
inline constexpr double kShuntAccuracyLowest = 0;
inline constexpr double kShuntAccuracyHighest = 13;
// Decimal places of a volt that the analyser resolves, from 0 to 21.
inline constexpr double kAnalyserAccuracyLowest = 0;
inline constexpr double kAnalyserAccuracyHighest = 21;
// The supply voltage in volts lies above this value; the checker refuses the value itself. The window's field
// has no range of its own: its correction only drops a minus sign.
inline constexpr double kSupplyVoltageAbove = 0;
// Tolerances of the tolerance mode in percent, from 0 up to but not including 100.
inline constexpr double kTolerancePercentLowest = 0;
inline constexpr double kTolerancePercentBelow = 100;

}  // namespace tarvelin
