// The settings of a run: what the user entered, and the resolved settings the analyses take, made by one
// function that names the field and its range when an entry does not do. The window's fields, the checker's
// options and the settings file's values all go through it.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "run/run_engine.h"
#include "run/run_settings.h"

namespace tarvelin {

// What the analyses take: every value in range, tolerances as fractions, the analyser error filled in.
using ResolvedSettings = RunSettings;

// The tolerance mode's entries as typed: percent for the tolerances, volts for the analyser error, ohms for
// the fixed shunt. Nothing is not given: the default tolerance (kResistorToleranceDefault, …), one step of
// the analyser accuracy, a shunt chosen by the analysis. The window's empty analyser error is not given too.
struct EnteredTolerance {
  std::optional<std::string> resistorTolerance;
  std::optional<std::string> shuntTolerance;
  std::optional<std::string> supplyTolerance;
  std::optional<std::string> analyserError;
  std::optional<std::string> fixedShunt;
};

// The window's tolerance fields in percent: from 0 to a round value below the run's limit, and their
// defaults (the run's own).
inline constexpr double kToleranceFieldLowest = kTolerancePercentLowest;
inline constexpr double kToleranceFieldHighest = 99.9;
static_assert(kToleranceFieldHighest < kTolerancePercentBelow);
inline constexpr double kResistorToleranceDefault = 1;
inline constexpr double kShuntToleranceDefault = 0.1;
inline constexpr double kSupplyToleranceDefault = 0;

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
};

enum class SettingsField {
  kResistorTolerance,
  kShuntTolerance,
  kSupplyTolerance,
  kAnalyserError,
  kFixedShunt
};

// How a front end reads and names its fields, so that each keeps its own messages word for word.
struct FieldNames {
  enum class Style {
    // Options: a number with "." or the regional separator; tolerances 0 <= P < 100; the analyser error
    // 0 and above; messages "значение --option «text» ...".
    kChecker,
    // Fields: a decimal comma or point whatever the region; tolerances 0 to 99.9; the analyser error below
    // the supply voltage; messages "Значение поля «label» ...".
    kWindow,
  };
  Style style = Style::kChecker;
  std::string resistorTolerance = "--resistor-tolerance";
  std::string shuntTolerance = "--shunt-tolerance";
  std::string supplyTolerance = "--supply-tolerance";
  std::string analyserError = "--analyser-error";
  std::string fixedShunt = "--shunt-value";

  const std::string& of(SettingsField field) const;
};

struct SettingsProblem {
  SettingsField field;
  std::string message;  // Russian, naming the field, the text and the range
};

// The value of one tolerance entry as typed (a fraction for the tolerances, volts, ohms), nothing when the
// window's analyser error is empty, or the problem. `supplyVoltage` bounds the window's analyser error;
// nothing when the voltage is no number (the run reports that), and the error is then held to 0 and above
// only.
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

// The resolved settings, or the first problem. The tolerance entries are read in the tolerance mode only.
using Resolution = std::variant<ResolvedSettings, SettingsProblem>;
Resolution resolveSettings(const EnteredSettings& entered, const FieldNames& names);

}  // namespace tarvelin
