// The outputs of a run's rows, built in one place: a front end says which it wants (JSON Lines, the threshold
// table, the first row's chart, firmware header and report, every record), the run delivers its records to
// their sinks, and what they kept comes back with the run's outcome. The result lines are the list's own.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/threshold_table.h"
#include "run/run_engine.h"
#include "session/run_records.h"
#include "session/settings.h"

namespace tarvelin {

// What a run is asked to make of its records.
struct WantedOutputs {
  // JSON Lines: each record's object (jsonRecord) and "\n", handed over in row order; none when empty. The
  // objects are made on the threads that compute the rows.
  std::function<void(std::string_view)> json;
  bool table = false;    // the threshold-table rows of the tolerance records
  bool first = false;    // the first record with a row result (hasRowResult): chart, firmware header, report
  bool records = false;  // every record, bounded (RunRecords), as the window keeps its last run
};

// What the outputs kept of a run, beside how it ended.
struct RunKept {
  RunOutcome outcome;
  std::vector<ThresholdTableRow> table;  // with WantedOutputs::table
  // With WantedOutputs::first: that record, if any; with good results only the first suitable one.
  std::optional<RowRecord> first;
  std::optional<RunRecords> records;  // with WantedOutputs::records
};

// The sinks of the outputs wanted for one run under `settings`.
class RunOutputs {
 public:
  RunOutputs(const RunSettings& settings, WantedOutputs wanted);
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Where the engine delivers the run's records.
  const RecordOutputs& sinks() const { return sinks_; }
  // After the run: what the outputs kept, with its outcome.
  RunKept kept(const RunOutcome& outcome);

 private:
  class Json;
  class Table;
  class First;

  RunSettings settings_;
  std::unique_ptr<Json> json_;
  std::unique_ptr<Table> table_;
  std::unique_ptr<First> first_;
  std::optional<RunRecords> records_;
  RecordOutputs sinks_;
};

// Runs the table file `path` with the outputs wanted.
RunKept runFileWithOutputs(const std::string& path, const RunSettings& settings, WantedOutputs wanted,
                           ResultList& results, ProgressSink& progress, const std::atomic<bool>& cancel);

}  // namespace tarvelin
