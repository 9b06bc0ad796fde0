// The record of a row as the run engine delivers it: what the row was, what its analysis found, and which
// lines of the result list it wrote. Every output besides the lines (JSON, threshold table, chart, the
// window's lookup of a selected line) is made from records by the sinks the session builds
// (session/run_outputs.h), never from the lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/accuracy.h"
#include "analysis/adc_codes.h"
#include "analysis/precise_conductors.h"
#include "analysis/tolerance.h"
#include "analysis/uniqueness.h"
#include "analysis/yield.h"

namespace tarvelin {

// One row whose lines stay in the list (good-results-only drops the others).
struct RowRecord {
  int row = 0;  // counts from 1
  std::vector<double> values;
  // Check-rows mode: one result per shunt value of the sweep, with that shunt value; for a row of one value
  // only its smallest and largest value are set.
  std::vector<std::pair<double, UniquenessResult>> uniqueness;
  std::optional<AccuracyFigures> accuracy;   // accuracy mode, rows of two values or more
  std::optional<ToleranceResult> tolerance;  // tolerance mode without an ADC, rows of two values or more
  std::optional<AdcResult> adc;              // tolerance mode with an ADC, rows of two values or more
  // Tolerance mode with the yield asked, rows of two to kYieldMaxValues values: at the shunt of `tolerance`
  // or `adc`.
  std::optional<YieldResult> yield;
  // Tolerance mode with a precise class, rows of two values or more: the conductors that take it, at which
  // every figure of `tolerance` or `adc`, and the yield, are computed.
  std::optional<PreciseChoice> precise;
  // The lines it put into the result list, in the list's own indices: its row line at firstLine, then its
  // analysis lines; the row end (".") that follows them is not counted.
  int firstLine = 0;
  int lineCount = 0;
};

// The tolerances a record's figures were computed with: the run's, with its precise conductors.
inline ToleranceSettings recordTolerances(const RowRecord& record, const ToleranceSettings& run) {
  return record.precise ? atChoice(run, *record.precise) : run;
}

// Receives the records of a run in row order, each once its lines are in the list and before its row end.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void record(const RowRecord& record) = 0;
};

// An output that writes each record as text (JSON Lines). The text of a record is made where its row is
// computed, on a worker thread into its batch's buffer as its lines are, and written in row order.
class RecordText {
 public:
  virtual ~RecordText() = default;
  // Appends the text of `record` to `text`. Runs on several threads at once, so it must only read the
  // output's settings; firstLine and lineCount are not set.
  virtual void append(const RowRecord& record, std::string& text) const = 0;
  // Writes the text of the next record.
  virtual void write(std::string_view text) = 0;
};

// Where a run delivers its records besides the result list: every sink gets each record, and the text
// output its text.
struct RecordOutputs {
  std::vector<RecordSink*> sinks;
  RecordText* text = nullptr;
};

}  // namespace tarvelin
