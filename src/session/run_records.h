// The records of a run as a front end keeps them: every record of the last run with their lookup by line
// and by row. The engine delivers the records (run/record_sink.h) to the sinks of session/run_outputs.h;
// what is made of them is in session/json_record.h and session/output_rows.h.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run/record_sink.h"
#include "session/settings.h"

namespace tarvelin {

// The records of one run, kept for the threshold table and the chart, with the settings they were analysed
// with. Bounded: a run whose records would hold more than `valueLimit` values keeps none, and says so.
class RunRecords : public RecordSink {
 public:
  static constexpr size_t kValueLimit = size_t{32} << 20;  // 32 Mi values, 256 MiB

  explicit RunRecords(const RunSettings& settings, size_t valueLimit = kValueLimit);

  void record(const RowRecord& record) override;  // in ascending row number, as the engine delivers them
  void add(RowRecord record);

  const RunSettings& settings() const { return settings_; }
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
  RunSettings settings_;
  size_t valueLimit_;
  size_t values_ = 0;
  bool overflowed_ = false;
  std::vector<RowRecord> records_;
};

}  // namespace tarvelin
