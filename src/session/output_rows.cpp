// The threshold-table, firmware-header and chart rows of a record.
#include "session/output_rows.h"

namespace tarvelin {

// Turns a record of a run into what the outputs are built from: a threshold-table row, a
// firmware-header row or the level chart's input. The converters first look for an ADC result,
// which counts only when both the settings and the record have one, and otherwise the table and
// chart use the tolerance result in volts. A record without the needed result gives nothing, which
// callers must test before use.
bool hasRowResult(const RowRecord& record, const RunSettings& settings) {
  return settings.mode == Mode::kTolerance &&
         (settings.adc ? record.adc.has_value() : record.tolerance.has_value());
}

std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const ToleranceSettings& tolerances) {
  if (!record.tolerance) return std::nullopt;
  return ThresholdTableRow{record.row, record.values, tolerances, record.tolerance->shunt, {}, {}};
}

std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const RunSettings& settings) {
  // Either half missing sends the record to the volts overload, so a row without ADC fields still
  // comes out when there is a tolerance result.
  if (!settings.adc || !record.adc) return thresholdRow(record, recordTolerances(record, settings.tolerance));
  ThresholdTableRow row;
  row.row = record.row;
  row.values = record.values;
  row.settings = recordTolerances(record, settings.tolerance);
  row.shunt = record.adc->shunt;
  row.adc = atChosenShunt(*settings.adc);  // the table does not carry the series' values
  row.shuntSeries =
      shuntSeriesOf(*record.adc, settings.tolerance.fixedShunt.has_value(), settings.shuntSeries);
  return row;
}

std::optional<FirmwareHeaderRow> firmwareRow(const RowRecord& record, const RunSettings& settings) {
  // No fallback to volts here, unlike the threshold table: a header row exists only for an ADC
  // result.
  if (!settings.adc || !record.adc) return std::nullopt;
  FirmwareHeaderRow row;
  row.row = record.row;
  row.values = record.values;
  row.tolerance = recordTolerances(record, settings.tolerance);
  row.adc = atChosenShunt(*settings.adc);
  row.shunt = record.adc->shunt;
  row.shuntSeries =
      shuntSeriesOf(*record.adc, settings.tolerance.fixedShunt.has_value(), settings.shuntSeries);
  row.suitable = record.adc->suitable;
  return row;
}

std::vector<ThresholdTableRow> thresholdRows(const RunRecords& records) {
  std::vector<ThresholdTableRow> rows;
  // An upper bound: records that give no row are skipped, so the result may be shorter than the
  // records.
  rows.reserve(records.records().size());
  for (const RowRecord& record : records.records())
    if (std::optional<ThresholdTableRow> row = thresholdRow(record, records.settings()))
      rows.push_back(std::move(*row));
  return rows;
}

std::optional<ChartInput> chartInput(const RowRecord& record, const RunSettings& settings) {
  if (settings.adc && record.adc) {
    ChartInput input;
    input.row = record.row;
    input.values = record.values;
    input.tolerances = recordTolerances(record, settings.tolerance);
    input.decimalSeparator = settings.decimalSeparator;
    // `result` stays default-constructed in this branch, so a reader of the input has to test
    // `adc` before using `result`.
    input.adc = record.adc;
    input.adcSettings = atChosenShunt(*settings.adc);
    input.shuntSeries =
        shuntSeriesOf(*record.adc, settings.tolerance.fixedShunt.has_value(), settings.shuntSeries);
    return input;
  }
  if (!record.tolerance) return std::nullopt;
  ChartInput input;
  input.row = record.row;
  input.values = record.values;
  input.tolerances = recordTolerances(record, settings.tolerance);
  // The volts branch leaves `adc`, `adcSettings` and `shuntSeries` unset.
  input.result = *record.tolerance;
  input.decimalSeparator = settings.decimalSeparator;
  return input;
}

}  // namespace tarvelin
