// What the checker writes of each row besides the result lines: JSON Lines on stdout and the rows of the
// threshold table.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cli/standard_output.h"
#include "export/threshold_table.h"
#include "run/run_engine.h"

namespace tarvelin {

// The number as JSON: the shortest digits that read back to the same double, "." as decimal point; null
// for infinities and NaN.
std::string jsonNumber(double value);

// One JSON object (one line, no line break) with the results of a row of a run of `settings`. Fields: row,
// values, mode ("rows", "accuracy", "tolerance") and the mode's own; see the checker's help.
std::string jsonRow(const RowResults& results, const RunSettings& settings);

// Writes the rows of a run as JSON lines to `json` as they come (none when null) and collects them as
// threshold-table rows (tolerance mode).
class RowOutput : public RowObserver {
 public:
  RowOutput(const RunSettings& settings, StandardOutput* json, bool table)
      : settings_(settings), tolerance_(resolvedTolerance(settings)), json_(json), table_(table) {}
  void rowResults(const RowResults& results) override;

  const std::vector<ThresholdTableRow>& tableRows() const { return tableRows_; }

 private:
  const RunSettings& settings_;
  ToleranceSettings tolerance_;  // of the threshold-table rows, resolved once
  StandardOutput* json_;
  bool table_;
  std::vector<ThresholdTableRow> tableRows_;
};

}  // namespace tarvelin
