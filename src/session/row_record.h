// The records of a run and what is made of them: the kept records of the last run with their lookup by
// line and by row, the JSON object of a record, the threshold-table rows and the chart's input. The engine
// delivers the records (run/row_record.h); each output here is made from them in one place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/firmware_header.h"
#include "export/threshold_table.h"
#include "run/row_record.h"
#include "session/settings.h"

namespace tarvelin {

// The records of one run, kept for the threshold table and the chart, with the settings they were analysed
// with. Bounded: a run whose records would hold more than `valueLimit` values keeps none, and says so.
class RunRecords : public RecordSink {
 public:
  static constexpr size_t kValueLimit = size_t{32} << 20;  // 32 Mi values, 256 MiB

  explicit RunRecords(const ResolvedSettings& settings, size_t valueLimit = kValueLimit);

  void record(const RowRecord& record) override;  // in ascending row number, as the engine delivers them
  void add(RowRecord record);

  const ResolvedSettings& settings() const { return settings_; }
  // The tolerances the rows were analysed with.
  const ToleranceSettings& tolerances() const { return settings_.tolerance; }
  // Every record kept, in ascending row number; none when the bound was passed.
  const std::vector<RowRecord>& records() const { return records_; }
  // Whether the run passed the bound, and the Russian message that says so.
  bool overflowed() const { return overflowed_; }
  static std::string overflowMessage();

  // The record of the row whose lines hold list line `index`, or that the line follows (the row end, a
  // front end's lines after the run): the nearest record beginning at or above it. None above the first.
  const RowRecord* atLine(int index) const;
  // The record of that row number, or none.
  const RowRecord* byRow(int row) const;

 private:
  ResolvedSettings settings_;
  size_t valueLimit_;
  size_t values_ = 0;
  bool overflowed_ = false;
  std::vector<RowRecord> records_;
};

// The number as JSON: the shortest digits that read back to the same double, "." as decimal point; null
// for infinities and NaN.
std::string jsonNumber(double value);

// One JSON object (one line, no line break) with the results of a record of a run of `mode`. Fields: row,
// values, mode ("rows", "accuracy", "tolerance") and the mode's own; see the checker's help.
std::string jsonRecord(const RowRecord& record, Mode mode);
// The same under the run's settings: in the tolerance mode with an ADC the tolerance fields are the ADC's
// (shunt_ohm, conductors of the tightest pair of states, the open state [], max_resistor_tolerance_percent,
// suitable; min_margin_volt and max_analyser_error_volt null) and adc_bits, min_margin_lsb, min_adc_bits,
// shunt_series follow; with the yield, yield_percent, yield_interval_percent, yield_samples, most_misread.
std::string jsonRecord(const RowRecord& record, const ResolvedSettings& settings);

// The threshold-table row of a tolerance record analysed with `tolerances`; nothing for a record without
// a tolerance result.
std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const ToleranceSettings& tolerances);
// The same under the run's settings: a record of the ADC gets its codes.
std::optional<ThresholdTableRow> thresholdRow(const RowRecord& record, const ResolvedSettings& settings);
// The threshold-table rows of every tolerance record kept.
std::vector<ThresholdTableRow> thresholdRows(const RunRecords& records);

// The firmware header of a record with an ADC result, at the shunt its figures were computed at; nothing
// for a record without one. `suitable` is the result's.
std::optional<FirmwareHeaderRow> firmwareRow(const RowRecord& record, const ResolvedSettings& settings);

// Keeps the first record with an ADC result and hands every record on to `next` (none when null).
class FirstAdcRecord : public RecordSink {
 public:
  explicit FirstAdcRecord(RecordSink* next) : next_(next) {}
  void record(const RowRecord& record) override;
  bool prepares() const override { return next_ != nullptr && next_->prepares(); }
  void prepare(const RowRecord& record, std::string& text) const override { next_->prepare(record, text); }
  void recordPrepared(const RowRecord& record, std::string_view text) override;
  const std::optional<RowRecord>& first() const { return first_; }

 private:
  RecordSink* next_;
  std::optional<RowRecord> first_;
};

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
std::optional<ChartInput> chartInput(const RowRecord& record, const ResolvedSettings& settings);

// Keeps the chart input of the first record with a tolerance (or ADC) result and hands every record on to
// `next` (none when null).
class FirstChartRecord : public RecordSink {
 public:
  FirstChartRecord(const ResolvedSettings& settings, RecordSink* next) : settings_(settings), next_(next) {}
  void record(const RowRecord& record) override;
  bool prepares() const override { return next_ != nullptr && next_->prepares(); }
  void prepare(const RowRecord& record, std::string& text) const override { next_->prepare(record, text); }
  void recordPrepared(const RowRecord& record, std::string_view text) override;
  const std::optional<ChartInput>& input() const { return input_; }

 private:
  const ResolvedSettings& settings_;
  RecordSink* next_;
  std::optional<ChartInput> input_;
};

}  // namespace tarvelin
