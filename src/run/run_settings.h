// The settings a run takes, and the ranges of its numeric settings: the window holds its fields to them, the
// checker refuses options outside them.
#pragma once

#include <optional>
#include <string>

#include "analysis/adc_codes.h"
#include "analysis/tolerance.h"
#include "analysis/yield.h"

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

// The path resistance per conductor in ohms, from 0 to 1 MΩ (beyond it no resistor of a row is told apart).
// The parts' temperature coefficients in ±ppm/K from 0 to 1000, and the working temperatures from -100 to
// 200 °C: the drift stays below 18 %, so a part's lower end is never nothing.
inline constexpr double kPathResistanceLowest = 0;
inline constexpr double kPathResistanceHighest = 1e6;
inline constexpr double kTempcoLowest = 0;
inline constexpr double kTempcoHighest = 1000;
inline constexpr double kTemperatureLowest = -100;
inline constexpr double kTemperatureHighest = 200;

enum class Mode { kCheckRows, kAccuracy, kTolerance };

// The settings a run takes: resolved, every value in range (session/settings.h makes them).
struct RunSettings {
  Mode mode = Mode::kCheckRows;
  double shuntAccuracy = 3;            // decimal places of the shunt (ranges: above)
  double analyserAccuracy = 3;         // decimal places of a volt the analyser resolves
  double supplyVoltage = 5;            // volts
  bool shuntFlag = false;              // the shunt in series with every connection
  bool goodResultsOnly = false;        // accuracy mode: drop the rows whose parameters do not suit
  std::string decimalSeparator = ",";  // the user's regional decimal separator
  int threads = 0;                     // threads for rows and large tables; 0 = all cores
  // Tolerance mode, resolved: fractions and volts as the analysis takes them, its supply voltage that of
  // `supplyVoltage`, its analyser error filled in (session/settings.h resolves what the user entered).
  ToleranceSettings tolerance;
  // Tolerance mode with an ADC: the code model (its standard shunts those of `shuntSeries`); none: volts.
  std::optional<AdcSettings> adc;
  std::optional<std::string> shuntSeries;  // "E96": the series of adc->standardShunts; none: a free shunt
  // Tolerance mode: the yield of every row, at the shunt its figures were computed at; none: not asked.
  std::optional<YieldSettings> yield;
};

}  // namespace tarvelin
