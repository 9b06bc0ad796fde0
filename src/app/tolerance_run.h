// The rows of the last tolerance run as the engine reported them, for the level chart and the threshold
// table, and which result line belongs to which row.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/threshold_table.h"
#include "run/run_engine.h"
#include "suggest/series_search.h"

namespace tarvelin {

struct RecordedRow {
  int row = 0;  // counts from 1
  std::vector<double> values;
  ToleranceResult result;
};

// Records every row of a tolerance run whose lines stay in the list (rows of one value have no result), or
// the rows of a series search, numbered by rank.
class ToleranceRun : public RecordSink {
 public:
  ToleranceRun(const RunSettings& settings, int firstLine);
  // The rows of a series search with the tolerances of `settings`, each with the shunt chosen for it; its
  // lines begin at `firstLine`.
  ToleranceRun(const RunSettings& settings, int firstLine, const std::vector<SuggestedRow>& suggested);
  void record(const RowRecord& record) override;

  const RunSettings& settings() const { return settings_; }
  // The tolerances the rows were analysed with (supply voltage and analyser error filled in).
  const ToleranceSettings& tolerances() const { return tolerances_; }
  // The run's first line in the result list.
  int firstLine() const { return firstLine_; }
  // How the lines of the rows begin: the row line's prefix before the row number, or the suggested row's
  // before the rank.
  const std::string& rowLinePrefix() const { return rowLinePrefix_; }
  const std::vector<RecordedRow>& rows() const { return rows_; }
  // The recorded row of that number, or none.
  const RecordedRow* find(int row) const;
  std::vector<ThresholdTableRow> tableRows() const;

 private:
  RunSettings settings_;
  ToleranceSettings tolerances_;
  int firstLine_;
  std::string rowLinePrefix_;
  std::vector<RecordedRow> rows_;  // in ascending row number, as the engine reports them
};

// The line of the result list at an index.
using LineAt = std::function<std::string(int index)>;

// The row whose results the line at `index` belongs to: the number of the nearest row line (`prefix`, then
// "N: ...") at or above it, no further up than `firstLine`. Nothing for lines above the first row line.
std::optional<int> rowOfLine(const LineAt& lineAt, int index, int firstLine, const std::string& prefix);

}  // namespace tarvelin
