// Usage errors and numeric option values of the checker.
#include "cli/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "cli/cli_texts.h"
#include "common/filled_text.h"
#include "common/number_text.h"
#include "run/run_settings.h"
#include "session/session_texts.h"

namespace tarvelin {

namespace st = session_texts;

// The message goes in as an argument of the kUsageError format, so a "%" in what the user typed is
// printed as it stands. Callers count on this function not returning: parsedNumber, for one,
// dereferences its optional right after the check.
void usageError(const std::string& message) {
  std::fprintf(stderr, cli_texts::kUsageError, message.c_str());
  std::exit(kExitUsageError);
}

namespace {

// The number `value` reads as with "." or `separator`. `beyond` tells a text of a number's form whose value
// no double holds ("1e400", or "1e-400" below the smallest) from a text that is no number.
std::optional<double> readNumber(const char* value, const std::string& separator, bool& beyond) {
  // The reading with "." comes first and wins; `separator` is tried only when it fails. With ","
  // as separator both "1.5" and "1,5" are therefore accepted.
  std::optional<double> number = parseRegionalNumber(value, ".");
  if (!number && separator != ".") number = parseRegionalNumber(value, separator);
  beyond = false;
  if (!number) {
    // The same text with every digit 0 has the same form and a value of 0, which every double holds.
    std::string zeros = value;
    // "1e400" becomes "0e000", which reads as 0, so `beyond` turns true; "12x" becomes "00x",
    // which still fails, so it stays false. Signs, separators and the exponent letter are kept,
    // since they make up the form being tested.
    for (char& c : zeros)
      if (c >= '0' && c <= '9') c = '0';
    beyond = parseRegionalNumber(zeros, ".") || (separator != "." && parseRegionalNumber(zeros, separator));
  }
  return number;
}

// The options the session resolves state their own ranges; a number beyond every double gets the range
// that every number has.
void refuseBeyondDouble(SettingsField field, const char* value, const std::string& separator) {
  // Returns quietly both for a number that fits and for a text that is no number, such as the
  // reference "supply". Judging those is left to the resolving step that follows in the callers.
  bool beyond = false;
  if (!readNumber(value, separator, beyond) && beyond)
    usageError(filled(cli_texts::kBeyondDouble, {FieldNames{}.of(field), value,
                                                 numberText(std::numeric_limits<double>::max(), separator)}));
}

}  // namespace

// An empty `range` means the caller has none to state: a number beyond every double is then
// reported as not a number. The dereference at the end is valid only because both error calls end
// the program.
double parsedNumber(const std::string& name, const char* value, const std::string& separator,
                    const std::string& range) {
  bool beyond = false;
  const std::optional<double> number = readNumber(value, separator, beyond);
  if (beyond && !range.empty()) outOfRange(name, value, range);
  if (!number) usageError(st::kValueOf + name + " «" + value + "»" + st::kNotNumber);
  return *number;
}

// The upper end always belongs to the range; only the lower one can be excluded. A low of 0,
// excluded, with kNoUpperLimit gives kRangeAbove and the 0, with no upper end named.
std::string rangeText(double low, double high, bool lowInclusive, const std::string& separator) {
  const std::string lowText = numberText(low, separator);
  if (high == kNoUpperLimit) return lowInclusive ? lowText + st::kRangeAndAbove : st::kRangeAbove + lowText;
  if (lowInclusive) return lowText + st::kRangeTo + numberText(high, separator);
  return st::kRangeAbove + lowText + st::kRangeNotAbove + numberText(high, separator);
}

void outOfRange(const std::string& name, const char* value, const std::string& range) {
  usageError(st::kValueOf + name + " «" + value + "»" + st::kOutOfRange + range + st::kOutOfRangeEnd);
}

// Keeps two range texts: `range` for a number that was read but lies outside, and `beyond` for one
// that no double holds. They differ only when there is no upper limit. With a low of 0, excluded,
// "-1" is answered with the open range and "1e400" with the one that names its largest value.
double numberOption(const std::string& name, const char* value, const std::string& separator, double low,
                    double high, bool lowInclusive) {
  const std::string range = rangeText(low, high, lowInclusive, separator);
  // A number beyond every double is outside even the ranges without an upper end, whose largest value is
  // then stated.
  std::string beyond = range;
  if (high == kNoUpperLimit)
    beyond = lowInclusive ? numberText(low, separator) + st::kRangeTo + numberText(high, separator)
                          : st::kRangeAbove + numberText(low, separator) + st::kRangeNotAbove +
                                numberText(high, separator);
  const double number = parsedNumber(name, value, separator, beyond);
  // An excluded lower end needs its own test for equality: 0 passes `number < low` when low is 0.
  if (number > high || number < low || (!lowInclusive && number == low)) outOfRange(name, value, range);
  return number;
}

// The range is checked before wholeness, so for 1 to 256 the value 300.5 is reported as out of
// range and 2.5 as not whole. Since both limits are ints, the cast at the end cannot overflow.
int wholeOption(const std::string& name, const char* value, const std::string& separator, int low, int high) {
  const double number = numberOption(name, value, separator, low, high, true);
  if (number != std::floor(number)) usageError(filled(cli_texts::kNotWholeNumber, {name, value}));
  return static_cast<int>(number);
}

// An empty result is no error: parseOptions then goes on to pathOption and adcOption. A field
// added here also needs a place in both readToleranceOption overloads.
std::optional<SettingsField> toleranceOption(const std::string& arg) {
  const FieldNames names;
  for (SettingsField field :
       {SettingsField::kResistorTolerance, SettingsField::kShuntTolerance, SettingsField::kSupplyTolerance,
        SettingsField::kAnalyserError, SettingsField::kFixedShunt, SettingsField::kPreciseTolerance})
    if (arg == names.of(field)) return field;
  return std::nullopt;
}

double toleranceOptionValue(SettingsField field, const char* value, const std::string& separator) {
  refuseBeyondDouble(field, value, separator);
  FieldResolution resolved = resolveField(field, value, FieldNames{}, std::nullopt, separator);
  if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&resolved)) usageError(problem->message);
  return *std::get<std::optional<double>>(resolved);  // the checker's entries are never empty
}

// The number is resolved only to refuse a bad value at its own option; the text is what is stored,
// and resolveSettings reads it again once all options are known.
void readToleranceOption(SettingsField field, const char* value, const std::string& separator,
                         EnteredTolerance& tolerance) {
  if (field == SettingsField::kPreciseTolerance) {
    // Its range ends at the resistor tolerance, which a later option may give: resolved with it.
    refuseBeyondDouble(field, value, separator);
    tolerance.preciseTolerance = value;
    return;
  }
  toleranceOptionValue(field, value, separator);
  // The enum value itself is the index, so these five must be the first SettingsField values, from
  // 0 and in this order. Reordering the enum would store a value in the wrong entry or write
  // outside the array.
  std::optional<std::string>* entries[] = {&tolerance.resistorTolerance, &tolerance.shuntTolerance,
                                           &tolerance.supplyTolerance, &tolerance.analyserError,
                                           &tolerance.fixedShunt};
  *entries[static_cast<int>(field)] = value;
}

// Stores the resolved number instead of the text, for callers that hold finished settings.
void readToleranceOption(SettingsField field, const char* value, const std::string& separator,
                         ToleranceSettings& tolerance) {
  const double number = toleranceOptionValue(field, value, separator);
  switch (field) {
    case SettingsField::kResistorTolerance:
      tolerance.resistorTolerance = number;
      break;
    case SettingsField::kShuntTolerance:
      tolerance.shuntTolerance = number;
      break;
    case SettingsField::kSupplyTolerance:
      tolerance.supplyTolerance = number;
      break;
    case SettingsField::kAnalyserError:
      tolerance.analyserError = number;
      break;
    case SettingsField::kFixedShunt:
      tolerance.fixedShunt = number;
      break;
    default:
      break;
  }
}

// Only the lower field of each pair is listed, because one option carries both ends as
// "low..high".
std::optional<SettingsField> pathOption(const std::string& arg) {
  const FieldNames names;
  for (SettingsField field : {SettingsField::kPathMin, SettingsField::kTempco, SettingsField::kShuntTempco,
                              SettingsField::kTemperatureMin})
    if (arg == names.of(field)) return field;
  return std::nullopt;
}

void readPathOption(SettingsField field, const char* value, const std::string& separator,
                    EnteredTolerance& tolerance) {
  const std::string text = value;
  // Without ".." the whole text is the lower end and `high` stays empty. The two temperature
  // coefficients take no range, so "1..2" given to them is left whole and judged as a single
  // number.
  std::optional<std::string> low = text, high;
  const bool range = field == SettingsField::kPathMin || field == SettingsField::kTemperatureMin;
  if (const size_t dots = text.find(".."); range && dots != std::string::npos) {
    // Exactly two dots between two numbers: "1...2" is no range (it would read as 1..0.2).
    low = text.substr(0, dots);
    // "-40..85" splits into "-40" and "85", and "0.5..2" into "0.5" and "2". An upper end must not
    // start with a dot, so "0...5" is refused and has to be written "0..0.5".
    high = text.substr(dots + 2);
    if (low->empty() || high->empty() || high->front() == '.' || high->find("..") != std::string::npos)
      usageError(filled(cli_texts::kRangeOptionForm, {FieldNames{}.of(field), text}));
  }
  // Holds this option's values alone, so that a refusal concerns this option and not one read
  // earlier.
  EnteredTolerance entered;
  switch (field) {
    case SettingsField::kPathMin:
      entered.pathMin = low;
      entered.pathMax = high;
      break;
    case SettingsField::kTempco:
      entered.tempco = low;
      break;
    case SettingsField::kShuntTempco:
      entered.shuntTempco = low;
      break;
    // Stands for kTemperatureMin, the one field of pathOption left; a field added there without
    // its own case would be stored as a temperature.
    default:
      entered.temperatureMin = low;
      entered.temperatureMax = high;
      break;
  }
  for (const std::optional<std::string>& end : {low, high})
    if (end) refuseBeyondDouble(field, end->c_str(), separator);
  // Each end in its range, then the ends in their order.
  const ToleranceResolution resolved = resolveTolerance(entered, std::nullopt, 0, FieldNames{}, separator);
  if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&resolved)) usageError(problem->message);
  // Both ends are replaced together, on the lower end being set: "1..5" followed by "3" for the
  // same option must not leave the old 5 as upper end. Fields of other options keep what they had.
  tolerance.pathMin = entered.pathMin ? entered.pathMin : tolerance.pathMin;
  tolerance.pathMax = entered.pathMin ? entered.pathMax : tolerance.pathMax;
  tolerance.tempco = entered.tempco ? entered.tempco : tolerance.tempco;
  tolerance.shuntTempco = entered.shuntTempco ? entered.shuntTempco : tolerance.shuntTempco;
  tolerance.temperatureMin = entered.temperatureMin ? entered.temperatureMin : tolerance.temperatureMin;
  tolerance.temperatureMax = entered.temperatureMin ? entered.temperatureMax : tolerance.temperatureMax;
}

std::optional<SettingsField> adcOption(const std::string& arg) {
  const FieldNames names;
  for (SettingsField field :
       {SettingsField::kAdcBits, SettingsField::kAdcReference, SettingsField::kAdcReferenceTolerance,
        SettingsField::kAdcError, SettingsField::kAdcGainError, SettingsField::kShuntSeries,
        SettingsField::kYieldTesters, SettingsField::kYieldDistribution, SettingsField::kYieldSeed})
    if (arg == names.of(field)) return field;
  return std::nullopt;
}

// Checks the value by itself and keeps its text. Whether options fit together, such as a reference
// tolerance with a fixed reference, is checked by parseOptions after the last argument, so their
// order on the command line is free.
void readAdcOption(SettingsField field, const char* value, const std::string& separator,
                   EnteredSettings& entered) {
  refuseBeyondDouble(field, value, separator);
  FieldResolution resolved = resolveField(field, value, FieldNames{}, std::nullopt, separator);
  if (const SettingsProblem* problem = std::get_if<SettingsProblem>(&resolved)) usageError(problem->message);
  // The index is the distance from kAdcBits: 0 for the bits, 8 for the yield seed. The nine enum
  // values must stay consecutive and in this order, matching the fields adcOption can return.
  std::optional<std::string>* entries[] = {
      &entered.adc.bits,      &entered.adc.reference,      &entered.adc.referenceTolerance,
      &entered.adc.error,     &entered.adc.gainError,      &entered.adc.shuntSeries,
      &entered.yield.testers, &entered.yield.distribution, &entered.yield.seed};
  *entries[static_cast<int>(field) - static_cast<int>(SettingsField::kAdcBits)] = value;
}

}  // namespace tarvelin
