// The sinks of a run's outputs: JSON Lines as the run's text output, the threshold-table rows, the first row
// with a result, and every record.
#include "session/run_outputs.h"

#include "session/json_record.h"
#include "session/output_rows.h"

namespace tarvelin {

// Gathers what a front end wants from a run: each wanted output becomes a sink that RunOutputs
// owns, and the engine gets plain pointers to them through sinks(). The object therefore has to
// stay alive and in place until the run ends. Afterwards kept() moves the collected results out,
// so it is called once, after the last record.
class RunOutputs::Json : public RecordText {
 public:
  Json(const RunSettings& settings, std::function<void(std::string_view)> write)
      : settings_(settings), write_(std::move(write)) {}
  void append(const RowRecord& record, std::string& text) const override {
    // Adds to `text` without clearing it, so several records can be collected in one buffer, each
    // ending in its own line break.
    text += jsonRecord(record, settings_);
    text += '\n';
  }
  void write(std::string_view text) override { write_(text); }

 private:
  const RunSettings& settings_;
  std::function<void(std::string_view)> write_;
};

class RunOutputs::Table : public RecordSink {
 public:
  explicit Table(const RunSettings& settings) : settings_(settings) {}
  void record(const RowRecord& record) override {
    if (std::optional<ThresholdTableRow> row = thresholdRow(record, settings_))
      rows.push_back(std::move(*row));
  }
  std::vector<ThresholdTableRow> rows;

 private:
  const RunSettings& settings_;
};

class RunOutputs::First : public RecordSink {
 public:
  explicit First(const RunSettings& settings) : settings_(settings) {}
  void record(const RowRecord& record) override {
    // The record is copied, since the reference is only good for the call; once one is held, later
    // records are ignored.
    if (!first && hasRowResult(record, settings_)) first = record;
  }
  std::optional<RowRecord> first;

 private:
  const RunSettings& settings_;
};

RunOutputs::RunOutputs(const RunSettings& settings, WantedOutputs wanted) : settings_(settings) {
  if (wanted.json) {
    // The sinks get the member `settings_`, not the constructor's parameter: they keep a
    // reference, which has to live as long as they do.
    json_ = std::make_unique<Json>(settings_, std::move(wanted.json));
    sinks_.text = json_.get();
  }
  if (wanted.table) {
    table_ = std::make_unique<Table>(settings_);
    sinks_.sinks.push_back(table_.get());
  }
  if (wanted.first) {
    first_ = std::make_unique<First>(settings_);
    sinks_.sinks.push_back(first_.get());
  }
  if (wanted.records) {
    records_.emplace(settings_);
    sinks_.sinks.push_back(&*records_);
  }
}

// Defined here because destroying the unique_ptr members needs the complete nested classes, which
// the header only declares.
RunOutputs::~RunOutputs() = default;

RunKept RunOutputs::kept(const RunOutcome& outcome) {
  RunKept kept;
  kept.outcome = outcome;
  if (table_) kept.table = std::move(table_->rows);
  if (first_) kept.first = std::move(first_->first);
  kept.records = std::move(records_);
  return kept;
}

RunKept runFileWithOutputs(const std::string& path, const RunSettings& settings, WantedOutputs wanted,
                           ResultList& results, ProgressSink& progress, const std::atomic<bool>& cancel) {
  RunOutputs outputs(settings, std::move(wanted));
  // The run finishes before kept() is entered, as its outcome is the argument, so the sinks are
  // complete when they are emptied.
  return outputs.kept(runCheckFile(path, settings, results, progress, cancel, outputs.sinks()));
}

}  // namespace tarvelin
