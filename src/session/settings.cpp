// Entered settings resolved: one reading of the numbers, one set of ranges, each front end's messages.
#include "session/settings.h"

#include "analysis/accuracy.h"
#include "common/filled_text.h"
#include "common/number_text.h"
#include "session/session_texts.h"

namespace tarvelin {

namespace {

namespace st = session_texts;
using Style = FieldNames::Style;

// Cuts blanks from both ends; a text of blanks alone gives an empty string. Once a first non-blank
// is found, a last one must exist too, so the length below cannot wrap: for "  1,5 " they are at 2
// and 4, which gives 3 characters.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The number a front end reads from a text: the checker's with "." or the regional separator, the window's
// with a decimal comma or point whatever the region.
std::optional<double> numberOf(const std::string& text, Style style, const std::string& separator) {
  if (style == Style::kWindow) {
    std::string point = text;
    // With every comma turned into a point, "0,5" and "0.5" read alike, and the regional separator
    // plays no part.
    for (char& c : point)
      if (c == ',') c = '.';
    return parseRegionalNumber(point, ".");
  }
  std::optional<double> number = parseRegionalNumber(text, ".");
  // The second reading happens only when the first fails. With "." as the separator it would
  // merely repeat the first.
  if (!number && separator != ".") number = parseRegionalNumber(text, separator);
  return number;
}

// The fields entered in percent and resolved to a fraction; the others keep the number as typed.
bool isTolerance(SettingsField field) {
  return field == SettingsField::kResistorTolerance || field == SettingsField::kShuntTolerance ||
         field == SettingsField::kSupplyTolerance;
}

// The checker's messages: "значение NAME «TEXT» …".
SettingsProblem checkerProblem(SettingsField field, const FieldNames& names, const std::string& text,
                               const std::string& rest) {
  return {field, st::kValueOf + names.of(field) + " «" + text + "»" + rest};
}

// Reads the number first, then applies the range of the kind of field; every path ends in a number
// or a problem, never in an empty value.
FieldResolution checkerField(SettingsField field, const std::string& text, const FieldNames& names,
                             const std::string& separator) {
  const std::optional<double> number = numberOf(text, Style::kChecker, separator);
  if (!number) return checkerProblem(field, names, text, st::kNotNumber);
  auto outside = [&](const std::string& range) {
    return checkerProblem(field, names, text, st::kOutOfRange + range + st::kOutOfRangeEnd);
  };
  if (isTolerance(field)) {
    // The excluded upper bound has its own message and must be caught here: the range test below
    // compares with "greater than", so 100 would pass it and come out as the fraction 1.
    if (*number == kTolerancePercentBelow) return checkerProblem(field, names, text, st::kBelowHundred);
    if (*number < kTolerancePercentLowest || *number > kTolerancePercentBelow) {
      const std::string below = numberText(kTolerancePercentBelow, separator);
      return outside(numberText(kTolerancePercentLowest, separator) + st::kRangeTo + below +
                     st::kRangeWithout + below);
    }
    // Percent to fraction: "5" becomes 0.05.
    return *number / 100;
  }
  if (field == SettingsField::kAnalyserError) {
    // Zero is accepted, and there is no upper bound: the supply voltage is not known to this
    // function.
    if (*number < 0) return outside(numberText(0, separator) + st::kRangeAndAbove);
    return *number;
  }
  // Zero is refused here, unlike for the analyser error; the negated comparison refuses NaN as
  // well.
  if (!(*number > 0)) return outside(st::kRangeAbove + numberText(0, separator));
  return *number;
}

FieldResolution windowField(SettingsField field, const std::string& text, const FieldNames& names,
                            std::optional<double> supplyVoltage, const std::string& separator) {
  // The trimmed text serves the messages and the test for an empty field; the number itself is
  // read from the text as it came.
  const std::string typed = trimmed(text);
  const std::string& label = names.of(field);
  if (isTolerance(field)) {
    const std::string lowest = numberText(kToleranceFieldLowest, separator);
    const std::string highest = numberText(kToleranceFieldHighest, separator);
    const std::optional<double> value = numberOf(text, Style::kWindow, separator);
    if (!value)
      return SettingsProblem{field, filled(st::kToleranceNotNumber, {label, typed, lowest, highest})};
    // Both ends belong to the range: 99.9 passes, while 99.95 is refused here although the checker
    // would take it.
    if (*value < kToleranceFieldLowest || *value > kToleranceFieldHighest)
      return SettingsProblem{field, filled(st::kToleranceOutOfRange, {label, typed, lowest, highest})};
    return *value / 100;
  }
  if (field == SettingsField::kAnalyserError) {
    // An empty value is a success, not a problem: resolveTolerance then leaves the default it has
    // already set.
    if (typed.empty()) return std::optional<double>();  // one step of the analyser accuracy
    const std::optional<double> error = numberOf(text, Style::kWindow, separator);
    if (!error) return SettingsProblem{field, filled(st::kAnalyserErrorNotNumber, {label, typed})};
    // The upper bound is excluded: at a supply of 5 V an error of 4.99 passes and 5 does not.
    // Without a supply voltage only negative numbers are refused.
    if (*error < 0 || (supplyVoltage && *error >= *supplyVoltage))
      return SettingsProblem{field, filled(st::kAnalyserErrorOutOfRange,
                                           {label, typed, numberText(supplyVoltage.value_or(0), separator)})};
    return *error;
  }
  // The window has no field of a fixed shunt: its value is held as the checker holds it.
  return checkerField(field, text, names, separator);
}

}  // namespace

// The reference points into this object, so it must not be used after the FieldNames is gone.
const std::string& FieldNames::of(SettingsField field) const {
  switch (field) {
    case SettingsField::kResistorTolerance:
      return resistorTolerance;
    case SettingsField::kShuntTolerance:
      return shuntTolerance;
    case SettingsField::kSupplyTolerance:
      return supplyTolerance;
    case SettingsField::kAnalyserError:
      return analyserError;
    case SettingsField::kFixedShunt:
      break;
  }
  return fixedShunt;
}

FieldResolution resolveField(SettingsField field, const std::string& text, const FieldNames& names,
                             std::optional<double> supplyVoltage, const std::string& decimalSeparator) {
  if (names.style == Style::kWindow) return windowField(field, text, names, supplyVoltage, decimalSeparator);
  return checkerField(field, text, names, decimalSeparator);
}

// Starts from the defaults and lets each entry given replace its own, so a field left out needs no
// handling later.
ToleranceResolution resolveTolerance(const EnteredTolerance& entered, std::optional<double> supplyVoltage,
                                     double analyserAccuracy, const FieldNames& names,
                                     const std::string& decimalSeparator) {
  ToleranceSettings tolerance;
  // The default constants are in percent, the settings in fractions: 1 becomes 0.01 and 0.1
  // becomes 0.001.
  tolerance.resistorTolerance = kResistorToleranceDefault / 100;
  tolerance.shuntTolerance = kShuntToleranceDefault / 100;
  tolerance.supplyTolerance = kSupplyToleranceDefault / 100;
  // Without a supply voltage the value ToleranceSettings starts with stays.
  tolerance.supplyVoltage = supplyVoltage.value_or(tolerance.supplyVoltage);
  tolerance.analyserError = dE_Count(analyserAccuracy, false);
  struct Entry {
    SettingsField field;
    // A reference into `entered`, not a copy; the table lives only within this call.
    const std::optional<std::string>& text;
  };
  // The order here decides which problem is reported when several entries are wrong.
  const Entry entries[] = {{SettingsField::kResistorTolerance, entered.resistorTolerance},
                           {SettingsField::kShuntTolerance, entered.shuntTolerance},
                           {SettingsField::kSupplyTolerance, entered.supplyTolerance},
                           {SettingsField::kAnalyserError, entered.analyserError},
                           {SettingsField::kFixedShunt, entered.fixedShunt}};
  for (const Entry& entry : entries) {
    if (!entry.text) continue;
    FieldResolution value = resolveField(entry.field, *entry.text, names, supplyVoltage, decimalSeparator);
    // The first problem ends the call; the entries after it are not read, and the settings filled
    // so far are dropped.
    if (SettingsProblem* problem = std::get_if<SettingsProblem>(&value)) return *problem;
    const std::optional<double> number = std::get<std::optional<double>>(value);
    // Of these fields only the window's empty analyser error gets here without a number.
    if (!number) continue;
    switch (entry.field) {
      case SettingsField::kResistorTolerance:
        tolerance.resistorTolerance = *number;
        break;
      case SettingsField::kShuntTolerance:
        tolerance.shuntTolerance = *number;
        break;
      case SettingsField::kSupplyTolerance:
        tolerance.supplyTolerance = *number;
        break;
      case SettingsField::kAnalyserError:
        tolerance.analyserError = *number;
        break;
      case SettingsField::kFixedShunt:
        tolerance.fixedShunt = *number;
        break;
    }
  }
  return tolerance;
}

// Copies the general settings unchecked; only the tolerance entries can produce a problem here.
Resolution resolveSettings(const EnteredSettings& entered, const FieldNames& names) {
  ResolvedSettings settings;
  settings.mode = entered.mode;
  settings.shuntAccuracy = entered.shuntAccuracy;
  settings.analyserAccuracy = entered.analyserAccuracy;
  settings.supplyVoltage = entered.supplyVoltage;
  settings.shuntFlag = entered.shuntFlag;
  settings.goodResultsOnly = entered.goodResultsOnly;
  settings.threads = entered.threads;
  settings.decimalSeparator = entered.decimalSeparator;
  // Outside the tolerance mode an empty set of entries is resolved instead, so a wrong text left
  // in a tolerance field cannot stop the run, and the tolerances still get their defaults.
  ToleranceResolution tolerance =
      resolveTolerance(entered.mode == Mode::kTolerance ? entered.tolerance : EnteredTolerance{},
                       entered.supplyVoltage, entered.analyserAccuracy, names, entered.decimalSeparator);
  if (SettingsProblem* problem = std::get_if<SettingsProblem>(&tolerance)) return *problem;
  settings.tolerance = std::get<ToleranceSettings>(tolerance);
  return settings;
}

}  // namespace tarvelin
