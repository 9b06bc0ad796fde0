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
// Tolerances of the tolerance mode in percent (the ADC's reference tolerance and gain error too), from 0 up
// to but not including 100: at 100 % a part's lower end is nothing.
inline constexpr double kTolerancePercentLowest = 0;
inline constexpr double kTolerancePercentBelow = 100;
// The analyser error in volts, from 0 up to but not including the supply voltage: an error as large as every
// reading leaves nothing to tell apart.
inline constexpr double kAnalyserErrorLowest = 0;
// The ADC's error in LSB, 0 and above; its fixed reference in volts and a fixed shunt in ohms, above 0.
inline constexpr double kAdcErrorLowest = 0;
inline constexpr double kAdcReferenceAbove = 0;
inline constexpr double kFixedShuntAbove = 0;

}  // namespace tarvelin
