// The check run without a window: rows in order, sweep passes, row ends, and how the run ended. The front end
// (window or command line) owns the messages and the controls; the engine talks to it through ResultList,
// ProgressSink and the cancel flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/accuracy.h"
#include "analysis/uniqueness.h"
#include "check/progress.h"
#include "common/failure.h"
#include "run/record_sink.h"
#include "run/row_reader.h"
#include "run/run_settings.h"
#include "workbook/workbook.h"

namespace tarvelin {

// Numbers of the run's statements that its failure message names ("..., строка N").
inline constexpr int kStatementOpenFile = 10;   // opening the table file
inline constexpr int kStatementReadRows = 11;   // reading the rows of the table
inline constexpr int kStatementRowValues = 12;  // the connection values of a row

// The result list of the window: lines in order.
class ResultList {
 public:
  virtual ~ResultList() = default;
  virtual void append(std::string_view line) = 0;
  virtual std::string last() const = 0;  // "" when empty
  // Whether the last line is `line` (never when the list is empty).
  virtual bool lastIs(std::string_view line) const { return count() > 0 && last() == line; }
  virtual void removeLast() = 0;
  virtual int count() const = 0;
  // False for a list whose lines nobody reads (one that writes them nowhere): the run then neither makes
  // nor appends any, and its records' firstLine and lineCount are 0.
  virtual bool readsLines() const { return true; }
};

struct RunOutcome {
  enum class Kind { kFinished, kCancelled, kBadCell, kFailed };
  Kind kind = Kind::kFinished;
  BadCell bad;      // kBadCell
  Failure failure;  // kFailed: kMemory gets the memory message, everything else the standard failure message
  int rowsCompleted = 0;
};

// Runs the rows of an opened table; their records go to `outputs`. Failures of the workbook (FailureError)
// and of memory end as kFailed.
RunOutcome runCheck(const Workbook& book, const RunSettings& settings, ResultList& results,
                    ProgressSink& progress, const std::atomic<bool>& cancel,
                    const RecordOutputs& outputs = RecordOutputs{});

// Opens the file read-only and runs it; a file that cannot be read ends as kFailed with kind kFile.
RunOutcome runCheckFile(const std::string& path, const RunSettings& settings, ResultList& results,
                        ProgressSink& progress, const std::atomic<bool>& cancel,
                        const RecordOutputs& outputs = RecordOutputs{});

}  // namespace tarvelin
