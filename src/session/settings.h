// The settings of a run: what the user entered, and the resolved settings the analyses take, made by one
// function that names the field and its range when an entry does not do. The window's fields, the checker's
// options and the settings file's values all go through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "analysis/defaults.h"
#include "run/run_settings.h"

namespace tarvelin {

// The tolerance mode's entries as typed: percent for the tolerances, volts for the analyser error, ohms for
// the fixed shunt. Nothing is not given: the default tolerance (kResistorToleranceDefault, …), one step of
// the analyser accuracy, a shunt chosen by the analysis (analysis/defaults.h). The window's empty analyser
// error is not given too.
struct EnteredTolerance {
  std::optional<std::string> resistorTolerance;
  std::optional<std::string> shuntTolerance;
  std::optional<std::string> supplyTolerance;
  std::optional<std::string> analyserError;
  std::optional<std::string> fixedShunt;
  // The precise class in percent, 0 up to (not including) the resistor tolerance; nothing (the window's
  // empty field too): no precise class.
  std::optional<std::string> preciseTolerance;
  // The tester's path: ohms in series with each resistor from pathMin to pathMax, the parts' temperature
  // coefficients in ±ppm/K, the working temperatures in °C from temperatureMin to temperatureMax. Nothing
  // (or the window's empty text) is not given: no path, no drift, 25 °C (analysis/defaults.h); an upper end
  // not given is the lower end given (one value, not a range). The lower end may not pass the upper.
  std::optional<std::string> pathMin;
  std::optional<std::string> pathMax;
  std::optional<std::string> tempco;
  std::optional<std::string> shuntTempco;
  std::optional<std::string> temperatureMin;
  std::optional<std::string> temperatureMax;
};

// The ADC's entries as typed, tolerance mode only. Nothing (or, in the window, an empty text) is not given:
// without bits the ADC is off and the other entries are not read; the reference is the supply ("supply" is
// the same), the reference tolerance 0 %, the error 1 LSB, the gain error 0 %, the shunt free
// (analysis/defaults.h). The window's bits are the exception: it gives them whenever its code model is on,
// so an empty bits field holds no whole number.
struct EnteredAdc {
  std::optional<std::string> bits;                // N, whole, 1 … 32
  std::optional<std::string> reference;           // volts, > 0, or "supply"
  std::optional<std::string> referenceTolerance;  // percent, as the tolerances
  std::optional<std::string> error;               // LSB, 0 and above
  std::optional<std::string> gainError;           // percent, as the tolerances
  std::optional<std::string> shuntSeries;         // "E6" … "E192" (either case)
  bool firmwareBands = false;  // the firmware reads the states' bands too (AdcSettings::firmwareBands)
};

// The yield's entries as typed, tolerance mode only (with or without the ADC). Without testers no yield is
// computed and the other two are not read.
struct EnteredYield {
  std::optional<std::string> testers;       // K, whole, 1 … kYieldTestersHighest
  std::optional<std::string> distribution;  // "uniform" (the default) or "normal"
  std::optional<std::string> seed;          // whole, 0 … kYieldSeedHighest (default 1)
};

inline constexpr int kAdcBitsLowest = 1;
inline constexpr int kAdcBitsHighest = 32;
inline constexpr int64_t kYieldTestersHighest = 100000000;
inline constexpr int64_t kYieldSeedHighest = 2147483647;  // as the series search's seed

struct EnteredSettings {
  Mode mode = Mode::kCheckRows;
  // The numeric settings as the window's correction or the checker's options left them.
  double shuntAccuracy = 3;
  double analyserAccuracy = 3;
  double supplyVoltage = 5;
  bool shuntFlag = false;
  bool goodResultsOnly = false;
  int threads = 0;                     // 0 = all cores
  std::string decimalSeparator = ",";  // the user's regional decimal separator
  EnteredTolerance tolerance;
  EnteredAdc adc;
  EnteredYield yield;
};

enum class SettingsField {
  kResistorTolerance,
  kShuntTolerance,
  kSupplyTolerance,
  kAnalyserError,
  kFixedShunt,
  kAdcBits,
  kAdcReference,
  kAdcReferenceTolerance,
  kAdcError,
  kAdcGainError,
  kShuntSeries,
  kYieldTesters,
  kYieldDistribution,
  kYieldSeed,
  kPreciseTolerance,
  kPathMin,
  kPathMax,
  kTempco,
  kShuntTempco,
  kTemperatureMin,
  kTemperatureMax,
};

// How a front end reads and names its fields, so that each keeps its own messages word for word.
struct FieldNames {
  enum class Style {
    // Options: a number with "." or the regional separator; messages "значение --option «text» ...".
    kChecker,
    // Fields: a decimal comma or point whatever the region; messages "Значение поля «label» ...". The
    // ADC's and the yield's fields: an empty text is not given (the bits excepted, see EnteredAdc).
    kWindow,
    // Both take the same ranges: tolerances 0 <= P < 100, the analyser error from 0 up to but not
    // including the supply voltage (when it is known), and so on (run/run_settings.h).
  };
  Style style = Style::kChecker;
  std::string resistorTolerance = "--resistor-tolerance";
  std::string shuntTolerance = "--shunt-tolerance";
  std::string supplyTolerance = "--supply-tolerance";
  std::string analyserError = "--analyser-error";
  std::string fixedShunt = "--shunt-value";
  std::string adcBits = "--adc-bits";
  std::string adcReference = "--adc-reference";
  std::string adcReferenceTolerance = "--adc-reference-tolerance";
  std::string adcError = "--adc-error";
  std::string adcGainError = "--adc-gain-error";
  std::string shuntSeries = "--shunt-series";
  std::string yieldTesters = "--yield";
  std::string yieldDistribution = "--distribution";
  std::string yieldSeed = "--seed";
  std::string preciseTolerance = "--precise-tolerance";
  // Both ends of a range are one option of the checker ("MIN..MAX"), two fields of the window.
  std::string pathMin = "--path-resistance";
  std::string pathMax = "--path-resistance";
  std::string tempco = "--tempco";
  std::string shuntTempco = "--shunt-tempco";
  std::string temperatureMin = "--temperature";
  std::string temperatureMax = "--temperature";

  const std::string& of(SettingsField field) const;
};

struct SettingsProblem {
  SettingsField field;
  std::string message;  // Russian, naming the field, the text and the range
};

// The value of one tolerance entry as typed (a fraction for the tolerances, volts, ohms), nothing when the
// window's analyser error is empty, or the problem. `supplyVoltage` bounds the analyser error; nothing
// when the voltage is not known yet (an option read before --voltage) or is no number (the run reports
// that), and the error is then held to 0 and above only.
// The ADC's and the yield's fields: percent fields (the reference tolerance, the gain error) come as
// fractions, the error in LSB, whole fields (bits, testers, seed) as their number; the reference "supply"
// is nothing; a series is its index in allSeries(), a distribution 0 (uniform) or 1 (normal); the window's
// empty text of any of them is nothing.
using FieldResolution = std::variant<std::optional<double>, SettingsProblem>;
FieldResolution resolveField(SettingsField field, const std::string& text, const FieldNames& names,
                             std::optional<double> supplyVoltage, const std::string& decimalSeparator);

// The tolerance settings of the entries, the first problem in field order otherwise. The supply voltage
// comes from `supplyVoltage` (the window checks its analyser error against it even when it is no number:
// nothing), an analyser error not given is one step of `analyserAccuracy`.
using ToleranceResolution = std::variant<ToleranceSettings, SettingsProblem>;
ToleranceResolution resolveTolerance(const EnteredTolerance& entered, std::optional<double> supplyVoltage,
                                     double analyserAccuracy, const FieldNames& names,
                                     const std::string& decimalSeparator);

// The precise class of `text` (a fraction), nothing when the window's field is empty, or the problem: a
// percent from 0 up to (not including) `resistorTolerance` (a fraction), the range the message names.
FieldResolution resolvePreciseTolerance(const std::string& text, double resistorTolerance,
                                        const FieldNames& names, const std::string& decimalSeparator);

// The ADC settings of the entries (standard shunts: every value of the series), or the first problem in
// field order; nothing when no bits are given.
struct ResolvedAdc {
  std::optional<AdcSettings> adc;
  std::optional<std::string> shuntSeries;  // the series' name ("E96") when a series is given
};
using AdcResolution = std::variant<ResolvedAdc, SettingsProblem>;
AdcResolution resolveAdc(const EnteredAdc& entered, const FieldNames& names,
                         const std::string& decimalSeparator);

// The yield settings of the entries, or the first problem; nothing when no testers are given.
using YieldResolution = std::variant<std::optional<YieldSettings>, SettingsProblem>;
YieldResolution resolveYield(const EnteredYield& entered, const FieldNames& names,
                             const std::string& decimalSeparator);

// The resolved settings, or the first problem. The tolerance, ADC and yield entries are read in the tolerance
// mode only. Of several bad entries the first is named in the order the window shows its fields, top to
// bottom and column by column, so that its message and focus go to the topmost: the tolerances and the
// analyser error, the ADC's entries (bits, reference, its tolerance, error, gain error, shunt series), the
// fixed shunt, then the yield's (testers, distribution, seed). The checker refuses most bad options as it
// reads them, before this.
using Resolution = std::variant<RunSettings, SettingsProblem>;
Resolution resolveSettings(const EnteredSettings& entered, const FieldNames& names);

}  // namespace tarvelin
