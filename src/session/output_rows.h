// The rows a record gives the files and the chart: its threshold-table row, its firmware-header row and the
// level chart's input, each made here from the record and the run's settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/firmware_header.h"
#include "export/threshold_table.h"
#include "run/record_sink.h"
#include "session/run_records.h"
#include "session/settings.h"

namespace tarvelin {

// Whether `record` has the result that a row's chart, firmware header and design report are made of: in the
// tolerance mode, an ADC result under settings with an ADC, else a tolerance result.
bool hasRowResult(const RowRecord& record, const RunSettings& settings);

// The threshold-table row of a tolerance record analysed with `tolerances`; nothing for a record without
// a tolerance result.
std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const ToleranceSettings& tolerances);
// The same under the run's settings: a record of the ADC gets its codes.
std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const RunSettings& settings);
// The threshold-table rows of every tolerance record kept.
std::vector<ThresholdTableRow> thresholdRows(const RunRecords& records);

// The firmware header of a record with an ADC result, at the shunt its figures were computed at; nothing
// for a record without one. `suitable` is the result's.
std::optional<FirmwareHeaderRow> firmwareRow(const RowRecord& record, const RunSettings& settings);

// What the level chart of a row is drawn from: a tolerance result in volts, or, with `adc`, the ADC's
// result in codes at the shunt of its figures.
struct ChartInput {
  int row = 0;
  std::vector<double> values;
  ToleranceSettings tolerances;
  ToleranceResult result;
  std::string decimalSeparator;
  std::optional<AdcResult> adc;
  AdcSettings adcSettings;                 // with `adc`: the ADC it was analysed with (no series' values)
  std::optional<std::string> shuntSeries;  // with `adc`: the series its standard shunt was chosen from
};
// The chart input of a tolerance record; under settings with an ADC that of its ADC result. Nothing for a
// record without either.
std::optional<ChartInput> chartInput(const RowRecord& record, const RunSettings& settings);

}  // namespace tarvelin
