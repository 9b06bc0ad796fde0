// Entered settings resolved: one reading of the numbers, one set of ranges, each front end's messages.
#include "session/settings.h"

#include <cmath>
#include <utility>

#include "analysis/accuracy.h"
#include "common/filled_text.h"
#include "common/number_text.h"
#include "session/session_texts.h"
#include "suggest/e_series.h"

namespace tarvelin {

namespace {

namespace st = session_texts;
using Style = FieldNames::Style;

// Turns the texts entered in a front end into the settings of a run, or into the first problem
// found. resolveSettings takes the tolerance, ADC, fixed shunt and yield entries in turn, and
// resolveField sends a text to the window's or the checker's reading by `names.style`. Both read
// numbers with numberOf and judge them with inRange, so they differ mainly in accepted spelling
// and message. A resolved field without a number means "not given" and leaves the default or the
// automatic choice in force. Percentages are checked as typed and stored as fractions.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\v\f\r";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The number a front end reads from a text: the checker's with "." or the regional separator, the window's
// with a decimal comma or point whatever the region.
std::optional<double> numberOf(const std::string& text, Style style, const std::string& separator) {
  // The window takes "1,5" and "1.5" as the same 1.5, so commas become points in a copy and one
  // reading is enough; the caller's text stays as typed for the messages.
  if (style == Style::kWindow) {
    std::string point = text;
    for (char& c : point)
      if (c == ',') c = '.';
    return parseRegionalNumber(point, ".");
  }
  // The point is tried first, so a text with a point means the same in every region; only a text
  // refused that way gets a second reading with the regional separator.
  std::optional<double> number = parseRegionalNumber(text, ".");
  if (!number && separator != ".") number = parseRegionalNumber(text, separator);
  return number;
}

// Fields in percent, 0 up to (not including) 100: the tolerances, the ADC's reference tolerance and gain
// error.
bool isTolerance(SettingsField field) {
  // Membership here decides two things: the range inRange applies and the division by 100 on
  // return. The precise tolerance is left out because its upper limit is the resistor tolerance,
  // not a fixed one; resolvePreciseTolerance handles it.
  return field == SettingsField::kResistorTolerance || field == SettingsField::kShuntTolerance ||
         field == SettingsField::kSupplyTolerance || field == SettingsField::kAdcReferenceTolerance ||
         field == SettingsField::kAdcGainError;
}

// Whole fields and their ranges.
struct WholeRange {
  // Doubles, so that the typed number can be compared before any cast to an integer type.
  double lowest, highest;
};
// Callers also use an empty result as the test that a field does not have to be whole, so a new
// whole field needs a case here to get both its range and the check for fractions.
std::optional<WholeRange> wholeRange(SettingsField field) {
  switch (field) {
    case SettingsField::kAdcBits:
      return WholeRange{kAdcBitsLowest, kAdcBitsHighest};
    case SettingsField::kYieldTesters:
      return WholeRange{1, static_cast<double>(kYieldTestersHighest)};
    case SettingsField::kYieldSeed:
      return WholeRange{0, static_cast<double>(kYieldSeedHighest)};
    default:
      return std::nullopt;
  }
}

bool isWhole(double number) {
  return std::floor(number) == number;
}

// Changes only A to Z, independent of the locale; the bytes of other letters, such as Cyrillic in
// UTF-8, pass through unchanged.
std::string lowerAscii(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// A choice field's value: a series' index in allSeries(), a distribution 0 or 1; nothing for another text.
std::optional<double> choiceOf(SettingsField field, const std::string& text) {
  // The series is returned as its position in allSeries(), since a field resolution can carry only
  // a number. resolveAdc indexes the same list with it, so both have to use the same order.
  if (field == SettingsField::kShuntSeries) {
    const std::optional<ESeries> series = parseSeries(text);
    if (!series) return std::nullopt;
    const std::vector<ESeries>& all = allSeries();
    for (size_t k = 0; k < all.size(); ++k)
      if (all[k] == *series) return static_cast<double>(k);
    return std::nullopt;
  }
  // Letter case does not matter: "Normal" gives 1. Blanks do matter, and the window has trimmed
  // them before the call while the checker passes its text as given.
  const std::string lower = lowerAscii(text);
  if (lower == "uniform") return 0.0;
  if (lower == "normal") return 1.0;
  return std::nullopt;
}

// The fields of the tester's path and their closed ranges (run/run_settings.h).
struct ClosedRange {
  double lowest, highest;
};
// Both ends of a range share one set of limits here; that the lower end does not pass the upper is
// checked later, in resolvePath, when both are known.
std::optional<ClosedRange> pathRange(SettingsField field) {
  switch (field) {
    case SettingsField::kPathMin:
    case SettingsField::kPathMax:
      return ClosedRange{kPathResistanceLowest, kPathResistanceHighest};
    case SettingsField::kTempco:
    case SettingsField::kShuntTempco:
      return ClosedRange{kTempcoLowest, kTempcoHighest};
    case SettingsField::kTemperatureMin:
    case SettingsField::kTemperatureMax:
      return ClosedRange{kTemperatureLowest, kTemperatureHighest};
    default:
      return std::nullopt;
  }
}

// The word stands for a reference that follows the supply, so callers test it before reading a
// number and answer with an empty value.
bool isSupply(const std::string& text) {
  return lowerAscii(text) == "supply";
}

// Whether `number` lies in the range of `field`: one rule for every front end, whose messages differ only
// in their words. The analyser error is held below `supplyVoltage` when it is known; a whole field takes
// whole numbers only.
bool inRange(SettingsField field, double number, std::optional<double> supplyVoltage) {
  // Half open and in percent: 0 passes and 100 does not. The division by 100 comes after this
  // check, so a fraction must not be passed in.
  if (isTolerance(field)) return number >= kTolerancePercentLowest && number < kTolerancePercentBelow;
  if (const std::optional<ClosedRange> range = pathRange(field))
    return number >= range->lowest && number <= range->highest;
  // The limits are tested together with wholeness: 2.5 testers fail although 2.5 lies inside the
  // limits.
  if (const std::optional<WholeRange> range = wholeRange(field))
    return number >= range->lowest && number <= range->highest && isWhole(number);
  switch (field) {
    case SettingsField::kAnalyserError:
      // With no supply voltage known only the lower limit holds. The upper limit is strict, so
      // with a 5 V supply 4.9 passes and 5 does not.
      return number >= kAnalyserErrorLowest && (!supplyVoltage || number < *supplyVoltage);
    case SettingsField::kAdcError:
      return number >= kAdcErrorLowest;
    case SettingsField::kAdcReference:
      return number > kAdcReferenceAbove;
    default:
      // The fixed shunt ends up here, with a lower limit only. A new field without a rule above
      // would silently get this one.
      return number > kFixedShuntAbove;
  }
}

// The checker's messages: "значение NAME «TEXT» …".
SettingsProblem checkerProblem(SettingsField field, const FieldNames& names, const std::string& text,
                               const std::string& rest) {
  // `rest` brings its own leading blank or colon, as nothing is put between it and the closing
  // quote. The text is quoted as given, not trimmed.
  return {field, st::kValueOf + names.of(field) + " «" + text + "»" + rest};
}

FieldResolution checkerField(SettingsField field, const std::string& text, const FieldNames& names,
                             std::optional<double> supplyVoltage, const std::string& separator) {
  // Choices are words, not numbers, so they have to be settled before numberOf sees the text.
  if (field == SettingsField::kShuntSeries || field == SettingsField::kYieldDistribution) {
    if (const std::optional<double> choice = choiceOf(field, text)) return choice;
    return checkerProblem(field, names, text,
                          field == SettingsField::kShuntSeries ? st::kNotSeries : st::kNotDistribution);
  }
  // Has to come before the number is read, or "supply" would be reported as not being a number.
  if (field == SettingsField::kAdcReference && isSupply(text)) return std::optional<double>();
  const std::optional<double> number = numberOf(text, Style::kChecker, separator);
  if (!number)
    return checkerProblem(field, names, text,
                          field == SettingsField::kAdcReference ? st::kNotReference : st::kNotNumber);
  // The one successful exit for numbers: a percent field turns "5" into 0.05, while the others
  // keep their unit. Everything below only picks the words of the refusal.
  if (inRange(field, *number, supplyVoltage)) return isTolerance(field) ? *number / 100 : *number;
  auto outside = [&](const std::string& range) {
    return checkerProblem(field, names, text, st::kOutOfRange + range + st::kOutOfRangeEnd);
  };
  // Outside the range: the message says which range.
  if (isTolerance(field)) {
    // The limit itself gets a message of its own; other values outside are shown the range with
    // its excluded end.
    if (*number == kTolerancePercentBelow) return checkerProblem(field, names, text, st::kBelowHundred);
    const std::string below = numberText(kTolerancePercentBelow, separator);
    return outside(numberText(kTolerancePercentLowest, separator) + st::kRangeTo + below + st::kRangeWithout +
                   below);
  }
  if (const std::optional<ClosedRange> range = pathRange(field))
    return outside(numberText(range->lowest, separator) + st::kRangeTo +
                   numberText(range->highest, separator));
  if (const std::optional<WholeRange> range = wholeRange(field)) {
    // Limits are named first, so a fraction outside them is reported as out of range. A number
    // that gets past this is inside but not whole: 2.5 testers get the second message, 0.5 testers
    // the first.
    if (*number < range->lowest || *number > range->highest)
      return outside(numberText(range->lowest, separator) + st::kRangeTo +
                     numberText(range->highest, separator));
    return checkerProblem(field, names, text, st::kNotWhole);
  }
  // A number at or above the lowest can only have failed against the supply voltage, so the
  // voltage is known here and the fallback 0 does not show up in the message.
  if (field == SettingsField::kAnalyserError && *number >= kAnalyserErrorLowest) {
    const std::string voltage = numberText(supplyVoltage.value_or(0), separator);
    return outside(numberText(kAnalyserErrorLowest, separator) + st::kRangeTo + voltage + st::kRangeWithout +
                   voltage);
  }
  if (field == SettingsField::kAnalyserError || field == SettingsField::kAdcError)
    return outside(numberText(kAdcErrorLowest, separator) + st::kRangeAndAbove);
  // Left for the ADC reference and the fixed shunt, which both have to be above their limit, not
  // equal to it.
  return outside(st::kRangeAbove + numberText(kFixedShuntAbove, separator));
}

FieldResolution windowField(SettingsField field, const std::string& text, const FieldNames& names,
                            std::optional<double> supplyVoltage, const std::string& separator) {
  // Trimmed for the messages and the tests for an empty field; the label is a reference into
  // `names`, which outlives the call.
  const std::string typed = trimmed(text);
  const std::string& label = names.of(field);
  // Relies on the order of the enumerators: fields from the ADC bits on may be left empty and then
  // count as not given. Moving a field across this boundary changes how its empty text is treated.
  if (field >= SettingsField::kAdcBits) {
    // Not given; the window gives the bits only with its code model on.
    if (typed.empty() && field != SettingsField::kAdcBits) return std::optional<double>();
    if (field == SettingsField::kShuntSeries || field == SettingsField::kYieldDistribution) {
      if (const std::optional<double> choice = choiceOf(field, typed)) return choice;
      return SettingsProblem{
          field, filled(field == SettingsField::kShuntSeries ? st::kSeriesUnknown : st::kDistributionUnknown,
                        {label, typed})};
    }
    // Tested ahead of the number branches below, which would refuse the word.
    if (field == SettingsField::kAdcReference && isSupply(typed)) return std::optional<double>();
  }
  if (const std::optional<WholeRange> range = wholeRange(field)) {
    const std::optional<double> value = numberOf(typed, Style::kWindow, separator);
    // One message serves a text that is no number, a number outside the limits and a fraction,
    // because it asks for a whole number and names both limits.
    if (!value || !inRange(field, *value, supplyVoltage))
      return SettingsProblem{field,
                             filled(st::kWholeOutOfRange, {label, typed, numberText(range->lowest, separator),
                                                           numberText(range->highest, separator)})};
    return *value;
  }
  if (const std::optional<ClosedRange> range = pathRange(field)) {
    // Built before the number is read, because both messages below show the same range.
    const std::string words = filled(
        st::kRangeFromTo, {numberText(range->lowest, separator), numberText(range->highest, separator)});
    const std::optional<double> value = numberOf(typed, Style::kWindow, separator);
    if (!value) return SettingsProblem{field, filled(st::kNumberNotNumber, {label, typed, words})};
    if (!inRange(field, *value, supplyVoltage))
      return SettingsProblem{field, filled(st::kNumberOutOfRange, {label, typed, words})};
    return *value;
  }
  if (field == SettingsField::kAdcReference || field == SettingsField::kAdcError) {
    // The two fields share their steps but not their limits: a reference of 0 is refused, an error
    // of 0 is accepted, and the words of the range follow that.
    const bool reference = field == SettingsField::kAdcReference;
    const std::optional<double> value = numberOf(typed, Style::kWindow, separator);
    if (!value)
      return SettingsProblem{field, reference
                                        ? filled(st::kReferenceNotNumber, {label, typed})
                                        : filled(st::kNumberNotNumber, {label, typed, st::kRangeFromZero})};
    if (!inRange(field, *value, supplyVoltage))
      return SettingsProblem{field,
                             filled(st::kNumberOutOfRange,
                                    {label, typed, reference ? st::kRangeAboveZero : st::kRangeFromZero})};
    return *value;
  }
  if (isTolerance(field)) {
    const std::string lowest = numberText(kTolerancePercentLowest, separator);
    const std::string below = numberText(kTolerancePercentBelow, separator);
    const std::optional<double> value = numberOf(text, Style::kWindow, separator);
    if (!value) return SettingsProblem{field, filled(st::kToleranceNotNumber, {label, typed, lowest, below})};
    if (!inRange(field, *value, supplyVoltage))
      return SettingsProblem{field, filled(st::kToleranceOutOfRange, {label, typed, lowest, below})};
    // Returned as a fraction, as checkerField does, so "5" means 0.05 whichever front end it came
    // from.
    return *value / 100;
  }
  if (field == SettingsField::kAnalyserError) {
    if (typed.empty()) return std::optional<double>();  // one step of the analyser accuracy
    const std::optional<double> error = numberOf(text, Style::kWindow, separator);
    if (!error) return SettingsProblem{field, filled(st::kAnalyserErrorNotNumber, {label, typed})};
    if (!inRange(field, *error, supplyVoltage))
      return SettingsProblem{field, filled(st::kAnalyserErrorOutOfRange,
                                           {label, typed, numberText(supplyVoltage.value_or(0), separator)})};
    return *error;
  }
  if (field == SettingsField::kFixedShunt) {
    // Empty leaves the shunt to the analysis; a number above 0, as the checker's --shunt-value.
    if (typed.empty()) return std::optional<double>();
    const std::optional<double> value = numberOf(typed, Style::kWindow, separator);
    if (!value)
      return SettingsProblem{field, filled(st::kNumberNotNumber, {label, typed, st::kRangeAboveZero}) + " " +
                                        st::kShuntValueEmpty};
    // The range has no upper limit, so an infinite value would pass it; the extra test stops it
    // from becoming the shunt.
    if (!inRange(field, *value, supplyVoltage) || !std::isfinite(*value))
      return SettingsProblem{field, filled(st::kNumberOutOfRange, {label, typed, st::kRangeAboveZero})};
    return *value;
  }
  return checkerField(field, text, names, supplyVoltage, separator);
}

}  // namespace

// The switch has no default, which lets a compiler warn about an enumerator without a name. The
// fixed shunt leaves the switch for the return at the end, which also gives the function a result
// on every path. The reference points into this object and is good only as long as it is.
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
    case SettingsField::kAdcBits:
      return adcBits;
    case SettingsField::kAdcReference:
      return adcReference;
    case SettingsField::kAdcReferenceTolerance:
      return adcReferenceTolerance;
    case SettingsField::kAdcError:
      return adcError;
    case SettingsField::kAdcGainError:
      return adcGainError;
    case SettingsField::kShuntSeries:
      return shuntSeries;
    case SettingsField::kYieldTesters:
      return yieldTesters;
    case SettingsField::kYieldDistribution:
      return yieldDistribution;
    case SettingsField::kYieldSeed:
      return yieldSeed;
    case SettingsField::kPreciseTolerance:
      return preciseTolerance;
    case SettingsField::kPathMin:
      return pathMin;
    case SettingsField::kPathMax:
      return pathMax;
    case SettingsField::kTempco:
      return tempco;
    case SettingsField::kShuntTempco:
      return shuntTempco;
    case SettingsField::kTemperatureMin:
      return temperatureMin;
    case SettingsField::kTemperatureMax:
      return temperatureMax;
  }
  return fixedShunt;
}

// The choice by style is made here alone. Without a supply voltage the upper limit of the analyser
// error is not checked; the other fields do not use it.
FieldResolution resolveField(SettingsField field, const std::string& text, const FieldNames& names,
                             std::optional<double> supplyVoltage, const std::string& decimalSeparator) {
  if (names.style == Style::kWindow) return windowField(field, text, names, supplyVoltage, decimalSeparator);
  return checkerField(field, text, names, supplyVoltage, decimalSeparator);
}

namespace {

// The tester's path of the entries put into `tolerance`, or the first problem in field order: each end of a
// range, then the lower end above the upper.
ToleranceResolution resolvePath(const EnteredTolerance& entered, const FieldNames& names,
                                const std::string& separator, ToleranceSettings tolerance) {
  // Texts and values are references: assigning through `lowValue` or `highValue` writes straight
  // into the `tolerance` parameter, which is this function's own copy and is returned at the end.
  struct Range {
    SettingsField low, high;
    const std::optional<std::string>&lowText, &highText;
    double &lowValue, &highValue;
  };
  // The two temperature coefficients are single values, entered as ranges whose ends are the same
  // field. Their text is resolved twice to the same number, and the lower end cannot pass the
  // upper.
  const Range ranges[] = {
      {SettingsField::kPathMin, SettingsField::kPathMax, entered.pathMin, entered.pathMax, tolerance.pathMin,
       tolerance.pathMax},
      {SettingsField::kTempco, SettingsField::kTempco, entered.tempco, entered.tempco, tolerance.tempco,
       tolerance.tempco},
      {SettingsField::kShuntTempco, SettingsField::kShuntTempco, entered.shuntTempco, entered.shuntTempco,
       tolerance.shuntTempco, tolerance.shuntTempco},
      {SettingsField::kTemperatureMin, SettingsField::kTemperatureMax, entered.temperatureMin,
       entered.temperatureMax, tolerance.temperatureMin, tolerance.temperatureMax}};
  for (const Range& range : ranges) {
    std::optional<double> ends[2];
    const std::optional<std::string>* texts[2] = {&range.lowText, &range.highText};
    const SettingsField fields[2] = {range.low, range.high};
    for (int end = 0; end < 2; ++end) {
      // An entry not given leaves its end empty, the same outcome as a text that resolves to
      // nothing, so the lines after the loop treat both alike.
      if (!*texts[end]) continue;
      FieldResolution value = resolveField(fields[end], **texts[end], names, std::nullopt, separator);
      if (SettingsProblem* problem = std::get_if<SettingsProblem>(&value)) return *problem;
      ends[end] = std::get<std::optional<double>>(value);
    }
    if (ends[0]) range.lowValue = *ends[0];
    // A missing upper end takes the lower one's value, whether that was entered or is the default:
    // a lower end of 5 alone gives 5 to 5. An upper end alone keeps the default lower end. The
    // lower value has to be assigned first, as this line reads it.
    range.highValue = ends[1] ? *ends[1] : range.lowValue;
    // Equal ends are accepted. A missing upper end was made equal just above, so the range can be
    // reversed only when the upper text is present, which makes reading it below valid.
    if (range.lowValue > range.highValue) {
      // The lower end not given is its default; the upper is given, being below it.
      const std::string low = range.lowText ? trimmed(*range.lowText) : numberText(range.lowValue, separator);
      const std::string high = trimmed(*range.highText);
      // The problem is laid to the upper field in both styles. The checker quotes the pair as one
      // text: for 50 and 10 it shows "50..10" and then names the two ends.
      if (names.style == Style::kWindow)
        return SettingsProblem{
            range.high, filled(st::kRangeReversed, {names.of(range.low), low, names.of(range.high), high})};
      return checkerProblem(range.high, names, low + ".." + high, filled(st::kLowAboveHigh, {low, high}));
    }
  }
  return tolerance;
}

}  // namespace

ToleranceResolution resolveTolerance(const EnteredTolerance& entered, std::optional<double> supplyVoltage,
                                     double analyserAccuracy, const FieldNames& names,
                                     const std::string& decimalSeparator) {
  // Every default is set before any entry is read, so a field that is not given, or resolves to
  // nothing, needs no further handling. The default constants are percentages and are divided
  // here.
  ToleranceSettings tolerance;
  tolerance.resistorTolerance = kResistorToleranceDefault / 100;
  tolerance.shuntTolerance = kShuntToleranceDefault / 100;
  tolerance.supplyTolerance = kSupplyToleranceDefault / 100;
  // Without a given voltage the value that ToleranceSettings starts with stays.
  tolerance.supplyVoltage = supplyVoltage.value_or(tolerance.supplyVoltage);
  // The error that applies when none is entered is derived from the analyser's accuracy, so it has
  // to be computed before the loop, which may replace it.
  tolerance.analyserError = dE_Count(analyserAccuracy, false);
  // Holds a reference to the entered text, so an entry must not outlive `entered`.
  struct Entry {
    SettingsField field;
    const std::optional<std::string>& text;
  };
  // The order decides which problem is reported when several entries are wrong, as the loop
  // returns at the first one.
  const Entry entries[] = {{SettingsField::kResistorTolerance, entered.resistorTolerance},
                           {SettingsField::kShuntTolerance, entered.shuntTolerance},
                           {SettingsField::kSupplyTolerance, entered.supplyTolerance},
                           {SettingsField::kAnalyserError, entered.analyserError},
                           {SettingsField::kFixedShunt, entered.fixedShunt}};
  for (const Entry& entry : entries) {
    if (!entry.text) continue;
    FieldResolution value = resolveField(entry.field, *entry.text, names, supplyVoltage, decimalSeparator);
    if (SettingsProblem* problem = std::get_if<SettingsProblem>(&value)) return *problem;
    const std::optional<double> number = std::get<std::optional<double>>(value);
    // Given but empty, such as a blank analyser error in the window: the value set above stays.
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
      default:
        break;
    }
  }
  // Comes after the loop because its upper limit is the resistor tolerance, which an entry may
  // just have changed. With resistors at 5 percent, "1" gives 0.01 and "5" is refused.
  if (entered.preciseTolerance) {
    FieldResolution value = resolvePreciseTolerance(*entered.preciseTolerance, tolerance.resistorTolerance,
                                                    names, decimalSeparator);
    if (SettingsProblem* problem = std::get_if<SettingsProblem>(&value)) return *problem;
    tolerance.preciseTolerance = std::get<std::optional<double>>(value);
  }
  return resolvePath(entered, names, decimalSeparator, tolerance);
}

FieldResolution resolvePreciseTolerance(const std::string& text, double resistorTolerance,
                                        const FieldNames& names, const std::string& decimalSeparator) {
  const SettingsField field = SettingsField::kPreciseTolerance;
  const bool window = names.style == Style::kWindow;
  const std::string typed = trimmed(text);
  // Only the window may leave the field blank to mean no precise class; the checker's text goes on
  // to be read as a number.
  if (window && typed.empty()) return std::optional<double>();
  const std::string lowest = numberText(kTolerancePercentLowest, decimalSeparator);
  // The stored fraction is turned back into percent, so that the message shows the limit in the
  // unit the user types.
  const std::string limit = numberText(tolerancePercent(resistorTolerance), decimalSeparator);
  const std::optional<double> number = numberOf(window ? typed : text, names.style, decimalSeparator);
  if (!number) {
    if (window)
      return SettingsProblem{field, filled(st::kToleranceNotNumber, {names.of(field), typed, lowest, limit}) +
                                        " " + st::kPreciseEmpty};
    return checkerProblem(field, names, text, st::kNotNumber);
  }
  // Compared as fractions, with the typed value divided by 100 just as the resistor tolerance was.
  // The same text in both fields therefore gives equal values, and the strict comparison refuses
  // it.
  if (*number >= kTolerancePercentLowest && *number / 100 < resistorTolerance) return *number / 100;
  if (window)
    return SettingsProblem{field, filled(st::kToleranceOutOfRange, {names.of(field), typed, lowest, limit}) +
                                      " " + st::kPreciseBelowResistors};
  return checkerProblem(field, names, text,
                        st::kOutOfRange + lowest + st::kRangeTo + limit + st::kRangeWithout + limit +
                            st::kRangeBelowResistors + st::kOutOfRangeEnd);
}

namespace {

// The value of an entry that is given: nothing when it is not (or resolves to nothing), else the number.
struct EntryReader {
  const FieldNames& names;
  const std::string& separator;
  // Set by the first failed read and then left alone, so it holds the earliest problem in reading
  // order.
  std::optional<SettingsProblem> problem;

  std::optional<double> operator()(SettingsField field, const std::optional<std::string>& text) {
    // Once there is a problem, later reads do nothing. A caller can thus read several entries in a
    // row, with defaults filled in for missing ones, and test `problem` once before using the
    // results.
    if (!text || problem) return std::nullopt;
    // No supply voltage is passed, which suits the ADC and yield fields, whose ranges do not
    // depend on it.
    FieldResolution value = resolveField(field, *text, names, std::nullopt, separator);
    if (SettingsProblem* p = std::get_if<SettingsProblem>(&value)) {
      problem = *p;
      return std::nullopt;
    }
    return std::get<std::optional<double>>(value);
  }
};

// The standard shunts of a series: every value from far below to far above any row's searched shunts.
constexpr double kStandardShuntLowest = 1e-6;
constexpr double kStandardShuntHighest = 1e15;

}  // namespace

AdcResolution resolveAdc(const EnteredAdc& entered, const FieldNames& names,
                         const std::string& decimalSeparator) {
  EntryReader read{names, decimalSeparator, std::nullopt};
  const std::optional<double> bits = read(SettingsField::kAdcBits, entered.bits);
  // Tested at once, because bad bits and absent bits both read as nothing, and the next line would
  // take an error for an ADC that is switched off.
  if (read.problem) return *read.problem;
  // Without bits there is no ADC, and the other ADC entries are not looked at, so a wrong text in
  // them raises no problem.
  if (!bits) return ResolvedAdc{};
  AdcSettings adc;
  // The range check let only whole numbers through, so the cast drops no fraction.
  adc.bits = static_cast<int>(*bits);
  // Stays empty for an entry not given as well as for "supply"; there is no default number to put
  // in its place.
  adc.reference = read(SettingsField::kAdcReference, entered.reference);
  // The default is in percent and is divided, while an entered value is already a fraction. After
  // a failed read the default is only a filler, as the function returns the problem before `adc`
  // is used.
  adc.referenceTolerance = read(SettingsField::kAdcReferenceTolerance, entered.referenceTolerance)
                               .value_or(kAdcReferenceToleranceDefault / 100);
  adc.error = read(SettingsField::kAdcError, entered.error).value_or(kAdcErrorDefault);
  adc.gainError = read(SettingsField::kAdcGainError, entered.gainError).value_or(kAdcGainErrorDefault / 100);
  adc.firmwareBands = entered.firmwareBands;
  const std::optional<double> series = read(SettingsField::kShuntSeries, entered.shuntSeries);
  if (read.problem) return *read.problem;
  ResolvedAdc resolved;
  if (series) {
    // The number is the position choiceOf found in the same list, so the index is inside it. The
    // values and the name are set together, and without a series both stay empty.
    const ESeries chosen = allSeries()[static_cast<size_t>(*series)];
    adc.standardShunts = seriesValues(chosen, kStandardShuntLowest, kStandardShuntHighest);
    resolved.shuntSeries = seriesName(chosen);
  }
  resolved.adc = std::move(adc);
  return resolved;
}

YieldResolution resolveYield(const EnteredYield& entered, const FieldNames& names,
                             const std::string& decimalSeparator) {
  EntryReader read{names, decimalSeparator, std::nullopt};
  const std::optional<double> testers = read(SettingsField::kYieldTesters, entered.testers);
  if (read.problem) return *read.problem;
  // The number of testers switches the yield on: without it the distribution and the seed are not
  // read at all.
  if (!testers) return std::optional<YieldSettings>();
  YieldSettings yield;
  yield.testers = static_cast<int64_t>(*testers);
  // An entry not given counts as 0 and keeps the distribution YieldSettings starts with; only the
  // choice 1 changes it.
  if (read(SettingsField::kYieldDistribution, entered.distribution).value_or(0) == 1)
    yield.distribution = YieldDistribution::kNormal;
  yield.seed =
      static_cast<uint64_t>(read(SettingsField::kYieldSeed, entered.seed).value_or(kYieldSeedDefault));
  // Covers both the distribution and the seed; with both wrong, the distribution is reported, as
  // it was read first.
  if (read.problem) return *read.problem;
  return yield;
}

Resolution resolveSettings(const EnteredSettings& entered, const FieldNames& names) {
  RunSettings settings;
  // These values arrive already typed, not as texts, and are copied as they are.
  settings.mode = entered.mode;
  settings.shuntAccuracy = entered.shuntAccuracy;
  settings.analyserAccuracy = entered.analyserAccuracy;
  settings.supplyVoltage = entered.supplyVoltage;
  settings.shuntFlag = entered.shuntFlag;
  settings.goodResultsOnly = entered.goodResultsOnly;
  settings.threads = entered.threads;
  settings.decimalSeparator = entered.decimalSeparator;
  // The fixed shunt is read after the ADC's entries, where the window shows it.
  EnteredTolerance entries = entered.mode == Mode::kTolerance ? entered.tolerance : EnteredTolerance{};
  // Taken out of the copy so that resolveTolerance passes over it. When the ADC bits and the shunt
  // are both wrong, the bits are thus reported first.
  const std::optional<std::string> fixedShunt = std::exchange(entries.fixedShunt, std::nullopt);
  // Called in every mode. Outside the tolerance mode the entries are empty, so the defaults are
  // filled in and a wrong text left in a tolerance field cannot stop the run.
  ToleranceResolution tolerance = resolveTolerance(entries, entered.supplyVoltage, entered.analyserAccuracy,
                                                   names, entered.decimalSeparator);
  if (SettingsProblem* problem = std::get_if<SettingsProblem>(&tolerance)) return *problem;
  settings.tolerance = std::get<ToleranceSettings>(tolerance);
  // The other modes end here, with the ADC, the fixed shunt and the yield unset.
  if (entered.mode != Mode::kTolerance) return settings;
  AdcResolution adc = resolveAdc(entered.adc, names, entered.decimalSeparator);
  if (SettingsProblem* problem = std::get_if<SettingsProblem>(&adc)) return *problem;
  settings.adc = std::get<ResolvedAdc>(adc).adc;
  settings.shuntSeries = std::get<ResolvedAdc>(adc).shuntSeries;
  if (fixedShunt) {
    FieldResolution shunt = resolveField(SettingsField::kFixedShunt, *fixedShunt, names,
                                         entered.supplyVoltage, entered.decimalSeparator);
    if (SettingsProblem* problem = std::get_if<SettingsProblem>(&shunt)) return *problem;
    // An empty window field resolves to nothing, which leaves the shunt to be found by the
    // analysis.
    settings.tolerance.fixedShunt = std::get<std::optional<double>>(shunt);
  }
  YieldResolution yield = resolveYield(entered.yield, names, entered.decimalSeparator);
  if (SettingsProblem* problem = std::get_if<SettingsProblem>(&yield)) return *problem;
  settings.yield = std::get<std::optional<YieldSettings>>(yield);
  return settings;
}

}  // namespace tarvelin
