// The JSON object of a record, field by field.
#include "session/json_record.h"

#include <cmath>

#include "analysis/conductors.h"
#include "common/number_text.h"

namespace tarvelin {

namespace {

// Builds one object field by field.
class JsonObject {
 public:
  // The text so far decides the separator: an empty text_ opens the object with a brace, any later
  // field starts with a comma. So number("row", 3).null("min") leaves {"row":3,"min":null without
  // its closing brace. The json argument goes in verbatim and the name is neither escaped nor
  // checked for duplicates, so callers pass finished JSON and distinct plain names.
  JsonObject& field(const char* name, const std::string& json) {
    text_ += text_.empty() ? "{\"" : ",\"";
    text_ += name;
    text_ += "\":" + json;
    return *this;
  }
  JsonObject& number(const char* name, double value) { return field(name, jsonNumber(value)); }
  JsonObject& null(const char* name) { return field(name, "null"); }
  JsonObject& boolean(const char* name, bool value) { return field(name, value ? "true" : "false"); }
  // Closes a copy, so text_ itself stays open. It relies on at least one field having been added,
  // since the opening brace comes with the first one; both jsonRecord overloads begin with "row".
  std::string text() const { return text_ + "}"; }

 private:
  std::string text_;
};

// An empty vector gives [], and a value that is not finite becomes null in its place, so positions
// still match the input.
std::string numbers(const std::vector<double>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + jsonNumber(values[i]);
  return text + "]";
}

// The column numbers (from 1) of a conductor mask.
std::string columns(uint32_t mask) {
  // The numbers pass through double only to share the array formatter; integers this small are
  // exact there.
  const std::vector<int> conductors = conductorNumbers(mask);
  return numbers(std::vector<double>(conductors.begin(), conductors.end()));
}

// Nested arrays keep the two sides apart: conductors 1 and 3 against 2 give [[1,3],[2]]. Callers
// pass the larger side first.
std::string pair(uint32_t first, uint32_t second) {
  return "[" + columns(first) + "," + columns(second) + "]";
}

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::kCheckRows:
      return "rows";
    case Mode::kAccuracy:
      return "accuracy";
    case Mode::kTolerance:
      return "tolerance";
  }
  // Reached only by a value outside the enum; with no default case, a compiler can warn when a new
  // mode is not handled.
  return "";
}

// Check-rows: the figures of the sweep's last shunt value (the only one without the shunt flag).
void checkRowsFields(const RowRecord& results, JsonObject& object) {
  // A row with one value has no second connection to compare with, so its difference fields are
  // null, which differs from the 0 of equal connections.
  const bool single = results.values.size() == 1;
  // Without sweep results the six fields are left out altogether, not written as null.
  if (results.uniqueness.empty()) return;
  const auto& [shunt, last] = results.uniqueness.back();
  object.number("shunt_ohm", shunt).number("min", last.smallestValue).number("max", last.largestValue);
  if (single) {
    object.null("min_difference_ohm").null("conductors").null("min_difference_percent");
  } else if (last.equalConnections) {
    // Equal connections mean a difference of 0, and no pair is named as the tightest.
    object.number("min_difference_ohm", 0).null("conductors").number("min_difference_percent", 0);
  } else {
    object.number("min_difference_ohm", last.smallestDifference)
        .field("conductors", pair(last.tightest.larger, last.tightest.smaller))
        .number("min_difference_percent", last.smallestPercent);
  }
}

void accuracyFields(const RowRecord& results, JsonObject& object) {
  if (!results.accuracy) {
    // The same keys in the same order as the filled record below, so a reader finds them in every
    // accuracy row; a field added there belongs here too.
    for (const char* name :
         {"measuring_accuracy", "shunt_ohm", "min_supply_voltage", "min_analyser_accuracy", "suitable"})
      object.null(name);
    return;
  }
  const AccuracyFigures& f = *results.accuracy;
  object.number("measuring_accuracy", f.measuringAccuracy)
      .number("shunt_ohm", f.shunt)
      .number("min_supply_voltage", f.minSupplyVoltage)
      .number("min_analyser_accuracy", f.minAnalyserAccuracy)
      .boolean("suitable", f.suitable);
}

// The yield's fields: null for a row that got none. With the firmware's bands the shares of the flagged and
// the misread testers follow.
void yieldFields(const RowRecord& results, bool bands, JsonObject& object) {
  if (!results.yield) {
    for (const char* name : {"yield_percent", "yield_interval_percent", "yield_samples", "most_misread"})
      object.null(name);
    // The two band keys depend on the setting and not on the row, so they appear here as null
    // under the same condition as below.
    if (bands) object.null("yield_flagged_percent").null("yield_misread_percent");
    return;
  }
  // The sample count stays exact as a double up to 2^53. A row can have a yield and still no most
  // misread connection, which then is null.
  const YieldResult& y = *results.yield;
  object.number("yield_percent", y.percent)
      .field("yield_interval_percent", "[" + jsonNumber(y.intervalLo) + "," + jsonNumber(y.intervalHi) + "]")
      .number("yield_samples", static_cast<double>(y.samples))
      .field("most_misread", y.mostMisread ? columns(*y.mostMisread) : std::string("null"));
  if (bands)
    object.number("yield_flagged_percent", y.flaggedPercent)
        .number("yield_misread_percent", y.misreadPercent);
}

// The tolerance fields of an ADC result, then its own.
void adcFields(const RowRecord& results, const RunSettings& settings, JsonObject& object) {
  if (!results.adc) {
    // Even adc_bits is null here, although the settings know it: a row without a result carries no
    // figures. Keys and order match the filled record below.
    for (const char* name : {"shunt_ohm", "min_margin_volt", "conductors", "max_resistor_tolerance_percent",
                             "max_analyser_error_volt", "suitable", "adc_bits", "min_margin_lsb",
                             "min_adc_bits", "shunt_series"})
      object.null(name);
    return;
  }
  const AdcResult& a = *results.adc;
  // The margin is given in LSB, so the two volt fields stay as null to keep the keys of a plain
  // tolerance record. Reading settings.adc below needs it set, which the caller checks first.
  object.number("shunt_ohm", a.shunt)
      .null("min_margin_volt")
      .field("conductors", pair(a.tightest.larger, a.tightest.smaller))
      .number("max_resistor_tolerance_percent", tolerancePercent(a.maxResistorTolerance))
      .null("max_analyser_error_volt")
      .boolean("suitable", a.suitable)
      .number("adc_bits", settings.adc->bits)
      .number("min_margin_lsb", a.minMarginLsb);
  if (a.minAdcBits)
    object.number("min_adc_bits", *a.minAdcBits);
  else
    object.null("min_adc_bits");
  // The series name is quoted without escaping, so it must hold no quotation mark, backslash or
  // control character.
  if (const std::optional<std::string> series =
          shuntSeriesOf(a, settings.tolerance.fixedShunt.has_value(), settings.shuntSeries))
    object.field("shunt_series", "\"" + *series + "\"");
  else
    object.null("shunt_series");
}

void toleranceFields(const RowRecord& results, JsonObject& object) {
  if (!results.tolerance) {
    for (const char* name : {"shunt_ohm", "min_margin_volt", "conductors", "max_resistor_tolerance_percent",
                             "max_analyser_error_volt", "suitable"})
      object.null(name);
    return;
  }
  const ToleranceResult& t = *results.tolerance;
  object.number("shunt_ohm", t.shunt)
      .number("min_margin_volt", t.minMargin)
      .field("conductors", pair(t.tightest.larger, t.tightest.smaller))
      .number("max_resistor_tolerance_percent", tolerancePercent(t.maxResistorTolerance))
      .number("max_analyser_error_volt", t.maxAnalyserError)
      .boolean("suitable", t.suitable);
}

// With a precise class: its conductors (1-based; [] when none need it, null when not even all of them make
// the row suit) and whether they are proven the fewest (null with them).
void preciseFields(const RowRecord& results, JsonObject& object) {
  const std::optional<PreciseChoice>& p = results.precise;
  // A missing choice and an unsuitable one both give null; an empty mask passes on and gives [].
  if (!p || p->outcome == PreciseChoice::Outcome::kUnsuitable) {
    object.null("precise_conductors").null("precise_fewest");
    return;
  }
  object.field("precise_conductors", columns(p->conductors)).boolean("precise_fewest", p->fewest);
}

// The tester's path when it is given, as its lines say it: the path resistance per conductor [from, to]
// (not 0), the drifts in percent (not both 0; rounded to 10 places, which only removes the binary noise of
// the product) and the working temperatures [from, to].
void pathFields(const ToleranceSettings& t, JsonObject& object) {
  if (t.hasPath())
    object.field("path_resistance_ohm", "[" + jsonNumber(t.pathMin) + "," + jsonNumber(t.pathMax) + "]");
  // Rounding example: 0.07 * 100 is 7.000000000000001 in binary and is written as 7. These fields
  // depend on the settings alone, so either all records of a run have them or none do.
  if (t.hasDrift())
    object.number("resistor_drift_percent", roundHalfEven(t.drift() * 100, 10))
        .number("shunt_drift_percent", roundHalfEven(t.shuntDrift() * 100, 10))
        .field("temperature_celsius",
               "[" + jsonNumber(t.temperatureMin) + "," + jsonNumber(t.temperatureMax) + "]");
}

}  // namespace

// JSON has no notation for infinity or NaN, so these become null; finite values keep enough digits
// to read back unchanged.
std::string jsonNumber(double value) {
  return std::isfinite(value) ? roundTripText(value) : "null";
}

std::string jsonRecord(const RowRecord& results, Mode mode) {
  JsonObject object;
  object.number("row", results.row)
      .field("values", numbers(results.values))
      .field("mode", std::string("\"") + modeName(mode) + "\"");
  switch (mode) {
    case Mode::kCheckRows:
      checkRowsFields(results, object);
      break;
    case Mode::kAccuracy:
      accuracyFields(results, object);
      break;
    case Mode::kTolerance:
      toleranceFields(results, object);
      break;
  }
  return object.text();
}

std::string jsonRecord(const RowRecord& results, const RunSettings& settings) {
  const bool precise = settings.tolerance.preciseTolerance.has_value();
  // With none of the extras set, the record is the plain one of the mode. Past this return the
  // mode is always tolerance, which is why it is written as a literal below.
  if (settings.mode != Mode::kTolerance ||
      (!settings.adc && !settings.yield && !precise && !settings.tolerance.pathGiven()))
    return jsonRecord(results, settings.mode);
  JsonObject object;
  object.number("row", results.row).field("values", numbers(results.values)).field("mode", "\"tolerance\"");
  if (settings.adc)
    adcFields(results, settings, object);
  else
    toleranceFields(results, object);
  if (precise) preciseFields(results, object);
  pathFields(settings.tolerance, object);
  // The test of settings.adc comes first, so firmwareBands is read only when there is an ADC;
  // without one the band fields are left out.
  if (settings.yield) yieldFields(results, settings.adc && settings.adc->firmwareBands, object);
  return object.text();
}

}  // namespace tarvelin
