// The records of a run and the outputs made from them: kept records, JSON objects, threshold-table rows and
// the chart's input.
#include "session/row_record.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/conductors.h"
#include "common/number_text.h"
#include "session/session_texts.h"

namespace tarvelin {

// Keeps a copy of the settings' reference or value as declared, and the limit that add() counts
// against.
RunRecords::RunRecords(const ResolvedSettings& settings, size_t valueLimit)
    : settings_(settings), valueLimit_(valueLimit) {}

void RunRecords::record(const RowRecord& record) {
  // Tested before add() as well, because add() takes its record by value: once the limit is
  // passed, no further row is copied for nothing.
  if (overflowed_) return;
  add(record);
}

// Keeps records up to a budget counted in values, not in rows: each record costs its number of
// values plus 8. With a limit of 100 and rows of 12 values, a record costs 20, so five fit exactly
// and the sixth, at 120, drops them all. The size is read before the record is moved into the
// list.
void RunRecords::add(RowRecord record) {
  if (overflowed_) return;
  // A record costs its values and about as much again in results and bookkeeping.
  values_ += record.values.size() + 8;
  if (values_ > valueLimit_) {
    // The flag stays set, so later records are ignored and the list stays empty. A reader gets
    // either every record added or none, not the first part of a run. clear() alone would keep the
    // storage, hence the request to shrink.
    overflowed_ = true;
    records_.clear();
    records_.shrink_to_fit();
    return;
  }
  records_.push_back(std::move(record));
}

std::string RunRecords::overflowMessage() {
  return session_texts::kTooManyRecords;
}

const RowRecord* RunRecords::atLine(int index) const {
  auto it = std::upper_bound(records_.begin(), records_.end(), index,
                             [](int line, const RowRecord& r) { return line < r.firstLine; });
  // No record starts at or before the index, which also covers an empty list; stepping back from
  // begin() would be undefined.
  return it == records_.begin() ? nullptr : &*std::prev(it);
}

// Binary search by row number, so the records must be in ascending row order. Row numbers may have
// gaps: lower_bound then lands on the next higher row, and the comparison turns that into null.
// The pointer refers into records_ and does not outlive a change to the list.
const RowRecord* RunRecords::byRow(int row) const {
  auto it = std::lower_bound(records_.begin(), records_.end(), row,
                             [](const RowRecord& r, int number) { return r.row < number; });
  return it != records_.end() && it->row == row ? &*it : nullptr;
}

namespace {

// Builds one object field by field.
class JsonObject {
 public:
  // The first field brings the opening brace and later ones a comma, so text() has only the
  // closing brace to add and needs at least one field before it. Name and value go in unescaped:
  // the value must already be JSON, a string with its own quotes.
  JsonObject& field(const char* name, const std::string& json) {
    text_ += text_.empty() ? "{\"" : ",\"";
    text_ += name;
    text_ += "\":" + json;
    return *this;
  }
  JsonObject& number(const char* name, double value) { return field(name, jsonNumber(value)); }
  JsonObject& null(const char* name) { return field(name, "null"); }
  JsonObject& boolean(const char* name, bool value) { return field(name, value ? "true" : "false"); }
  std::string text() const { return text_ + "}"; }

 private:
  std::string text_;
};

// An empty list gives "[]", and a value that is not finite becomes null in its place, so positions
// still match the input.
std::string numbers(const std::vector<double>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + jsonNumber(values[i]);
  return text + "]";
}

// The column numbers (from 1) of a conductor mask.
std::string columns(uint32_t mask) {
  const std::vector<int> conductors = conductorNumbers(mask);
  // Converted to double only so that numbers() can format them.
  return numbers(std::vector<double>(conductors.begin(), conductors.end()));
}

// Two nested lists, one for each connection of the pair: conductor 1 against conductor 2 gives
// [[1],[2]].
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
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new mode is not handled.
  return "";
}

// Check-rows: the figures of the sweep's last shunt value (the only one without the shunt flag).
void checkRowsFields(const RowRecord& results, JsonObject& object) {
  const bool single = results.values.size() == 1;
  // Without a sweep result no field is added at all, whereas the other modes write their keys as
  // null.
  if (results.uniqueness.empty()) return;
  const auto& [shunt, last] = results.uniqueness.back();
  object.number("shunt_ohm", shunt).number("min", last.smallestValue).number("max", last.largestValue);
  // One value has no second connection to differ from, so the differences are null rather than 0.
  if (single) {
    object.null("min_difference_ohm").null("conductors").null("min_difference_percent");
  } else if (last.equalConnections) {
    // Equal connections make the smallest difference exactly 0, and no pair is named for it.
    object.number("min_difference_ohm", 0).null("conductors").number("min_difference_percent", 0);
  } else {
    object.number("min_difference_ohm", last.smallestDifference)
        .field("conductors", pair(last.tightest.larger, last.tightest.smaller))
        .number("min_difference_percent", last.smallestPercent);
  }
}

void accuracyFields(const RowRecord& results, JsonObject& object) {
  // A row without figures still gets every key, as null, so the objects of this mode have the same
  // keys in the same order.
  if (!results.accuracy) {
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

// The yield's fields: null for a row that got none.
void yieldFields(const RowRecord& results, JsonObject& object) {
  if (!results.yield) {
    for (const char* name : {"yield_percent", "yield_interval_percent", "yield_samples", "most_misread"})
      object.null(name);
    return;
  }
  const YieldResult& y = *results.yield;
  object.number("yield_percent", y.percent)
      .field("yield_interval_percent", "[" + jsonNumber(y.intervalLo) + "," + jsonNumber(y.intervalHi) + "]")
      .number("yield_samples", static_cast<double>(y.samples))
      .field("most_misread", y.mostMisread ? columns(*y.mostMisread) : std::string("null"));
}

// The tolerance fields of an ADC result, then its own.
void adcFields(const RowRecord& results, const ResolvedSettings& settings, JsonObject& object) {
  // The keys match those of toleranceFields(), in the same order, followed by the ADC's own, so
  // this list must be kept in step with both.
  if (!results.adc) {
    for (const char* name : {"shunt_ohm", "min_margin_volt", "conductors", "max_resistor_tolerance_percent",
                             "max_analyser_error_volt", "suitable", "adc_bits", "min_margin_lsb",
                             "min_adc_bits", "shunt_series"})
      object.null(name);
    return;
  }
  const AdcResult& a = *results.adc;
  // The margin of an ADC result is given in LSB further down; the two volt fields stay as null to
  // keep the common keys.
  object.number("shunt_ohm", a.shunt)
      .null("min_margin_volt")
      .field("conductors", pair(a.tightest.first, a.tightest.second))
      .number("max_resistor_tolerance_percent", tolerancePercent(a.maxResistorTolerance))
      .null("max_analyser_error_volt")
      .boolean("suitable", a.suitable)
      .number("adc_bits", settings.adc->bits)
      .number("min_margin_lsb", a.minMarginLsb);
  if (a.minAdcBits)
    object.number("min_adc_bits", *a.minAdcBits);
  else
    object.null("min_adc_bits");
  // The series is named only when the shunt really came from it: a series was set, the result
  // holds a standard shunt, and the user did not fix the shunt.
  if (settings.shuntSeries && a.standardShunt && !settings.tolerance.fixedShunt)
    object.field("shunt_series", "\"" + *settings.shuntSeries + "\"");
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

}  // namespace

// JSON has no notation for infinity or NaN, so these become null.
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

std::string jsonRecord(const RowRecord& results, const ResolvedSettings& settings) {
  // Only tolerance mode with an ADC or a yield needs fields beyond the plain record; every other
  // case goes to the overload above.
  if (settings.mode != Mode::kTolerance || (!settings.adc && !settings.yield))
    return jsonRecord(results, settings.mode);
  JsonObject object;
  object.number("row", results.row).field("values", numbers(results.values)).field("mode", "\"tolerance\"");
  // One or the other, since both write shunt_ohm and the other common keys, and calling both would
  // repeat them.
  if (settings.adc)
    adcFields(results, settings, object);
  else
    toleranceFields(results, object);
  if (settings.yield) yieldFields(results, object);
  return object.text();
}

// Makes a row for a table in volts, at the shunt the tolerance result was computed with; a record
// without that result gives none.
std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const ToleranceSettings& tolerances) {
  if (!record.tolerance) return std::nullopt;
  return ThresholdTableRow{record.row, record.values, tolerances, record.tolerance->shunt, {}, {}};
}

std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const ResolvedSettings& settings) {
  // Without an ADC result the row falls back to the volt version, which may still give none.
  if (!settings.adc || !record.adc) return thresholdRow(record, settings.tolerance);
  ThresholdTableRow row;
  row.row = record.row;
  row.values = record.values;
  row.settings = settings.tolerance;
  row.shunt = record.adc->shunt;
  AdcSettings adc = *settings.adc;
  adc.standardShunts.reset();  // the shunt is chosen: the table does not carry the series' values
  row.adc = std::move(adc);
  if (record.adc->standardShunt && !settings.tolerance.fixedShunt) row.shuntSeries = settings.shuntSeries;
  return row;
}

// Unlike thresholdRow(), there is no fallback to volts: no ADC result means no row. An unsuitable
// row is still returned, with its verdict in `suitable`, so the caller has to look at it.
std::optional<FirmwareHeaderRow> firmwareRow(const RowRecord& record, const ResolvedSettings& settings) {
  if (!settings.adc || !record.adc) return std::nullopt;
  FirmwareHeaderRow row;
  row.row = record.row;
  row.values = record.values;
  row.tolerance = settings.tolerance;
  row.adc = *settings.adc;
  // Cleared on the row's own copy; the run's settings keep their series.
  row.adc.standardShunts.reset();
  row.shunt = record.adc->shunt;
  if (record.adc->standardShunt && !settings.tolerance.fixedShunt) row.shuntSeries = settings.shuntSeries;
  row.suitable = record.adc->suitable;
  return row;
}

void FirstAdcRecord::record(const RowRecord& record) {
  // Keeps a copy of the first record with an ADC result. Later ones do not replace it, and rows
  // without a result are passed over, so it need not be the first row of the run.
  if (!first_ && record.adc) first_ = record;
  if (next_) next_->record(record);
}

void FirstAdcRecord::recordPrepared(const RowRecord& record, std::string_view text) {
  if (!first_ && record.adc) first_ = record;
  next_->recordPrepared(record, text);
}

std::vector<ThresholdTableRow> thresholdRows(const RunRecords& records) {
  std::vector<ThresholdTableRow> rows;
  // An upper bound: records without a tolerance result are left out, so the table can be shorter
  // than the list.
  rows.reserve(records.records().size());
  for (const RowRecord& record : records.records())
    if (std::optional<ThresholdTableRow> row = thresholdRow(record, records.settings()))
      rows.push_back(std::move(*row));
  return rows;
}

// Fills either the ADC members or the volt result, never both, and an ADC result wins. A record
// with neither gives none.
std::optional<ChartInput> chartInput(const RowRecord& record, const ResolvedSettings& settings) {
  if (settings.adc && record.adc) {
    ChartInput input;
    input.row = record.row;
    input.values = record.values;
    input.tolerances = settings.tolerance;
    input.decimalSeparator = settings.decimalSeparator;
    input.adc = record.adc;
    input.adcSettings = *settings.adc;
    input.adcSettings.standardShunts.reset();
    if (record.adc->standardShunt && !settings.tolerance.fixedShunt) input.shuntSeries = settings.shuntSeries;
    return input;
  }
  if (!record.tolerance) return std::nullopt;
  ChartInput input;
  input.row = record.row;
  input.values = record.values;
  input.tolerances = settings.tolerance;
  input.result = *record.tolerance;
  input.decimalSeparator = settings.decimalSeparator;
  return input;
}

void FirstChartRecord::record(const RowRecord& record) {
  // Tried again for each record until one gives an input, then no more; the rows after it cost
  // nothing here.
  if (!input_) input_ = chartInput(record, settings_);
  if (next_) next_->record(record);
}

void FirstChartRecord::recordPrepared(const RowRecord& record, std::string_view text) {
  if (!input_) input_ = chartInput(record, settings_);
  next_->recordPrepared(record, text);
}

}  // namespace tarvelin
