// The values a run and a series search take when the user gives none, each written once: the checker's
// options, the window's first field values, the suggestion dialog and the settings' resolution read them
// from here. Their ranges are the run's (run/run_settings.h). The texts that show a default to the user
// (--help, the manual) say the same numbers.
#pragma once

#include <cstdint>

namespace tarvelin {

// The tolerances in percent. 1 % is the common metal-film resistor; the shunt is a precision part (0.1 %);
// the supply is 0 % because an analyser referenced to the supply cancels its drift.
inline constexpr double kResistorToleranceDefault = 1;
inline constexpr double kShuntToleranceDefault = 0.1;
inline constexpr double kSupplyToleranceDefault = 0;
// The analyser error has no number of its own: not given, it is one step of the analyser accuracy (the
// least difference the analyser resolves at all).

// The tester's path: none unless given (the conductor is its resistor alone), no temperature drift, and the
// parts' tolerances hold at the reference temperature of their data sheets, 25 °C.
inline constexpr double kPathResistanceDefault = 0;  // ohms per conductor
inline constexpr double kTempcoDefault = 0;          // ±ppm/K
inline constexpr double kTemperatureReference = 25;  // °C

// The ADC: 12 bits is the common microcontroller converter and the window's first value; its reference not
// given is the supply (ratiometric: the supply's drift cancels), the reference exact and no gain error
// unless given, the code error ±1 LSB (offset plus integral nonlinearity of a typical converter).
inline constexpr int kAdcBitsDefault = 12;
inline constexpr double kAdcReferenceToleranceDefault = 0;  // percent
inline constexpr double kAdcErrorDefault = 1;               // LSB
inline constexpr double kAdcGainErrorDefault = 0;           // percent

// The yield: 10000 testers, the typical sample the checker's --help and the manual name (its 95 % interval
// is a fraction of a percent wide); the deviations uniform within the tolerance unless normal is asked for;
// the seed 1, so that a run repeats.
inline constexpr int64_t kYieldTestersDefault = 10000;
inline constexpr uint64_t kYieldSeedDefault = 1;

// The series search: the series E24 (suggest/e_series.h, kSearchSeriesDefault) over 100 Ω … 100 kΩ, the
// range of a tester's row resistors; the ten best rows; 10 s, of which the exhaustive enumeration takes its
// share (SearchSettings::enumerationShare); the seed 1, so that a search repeats.
inline constexpr double kSearchLowDefault = 100;      // ohms
inline constexpr double kSearchHighDefault = 100000;  // ohms
inline constexpr int kSearchCountDefault = 10;
inline constexpr double kSearchSecondsDefault = 10;
inline constexpr uint64_t kSearchSeedDefault = 1;

}  // namespace tarvelin
