// The row loop of a check run: row line, the sweep passes of the selected mode, row end, and the outcome.
#include "run/run_engine.h"

#include "analysis/result_lines.h"
#include "check/connection_values.h"
#include "check/connections.h"
#include "check/parallel.h"
#include "common/texts.h"

namespace tarvelin {

namespace {

void appendAll(const Lines& lines, ResultList& results) {
  for (const std::string& line : lines) results.append(line);
}

// The shunt values of the check-rows sweep: 0 alone without the shunt flag, else 0 to the row maximum in
// steps of a tenth, accumulated by repeated addition.
template <typename Visit>
void checkRowsSweep(const ResistorRow& row, const RunSettings& settings, WorkPoll& poll, Visit visit) {
  const double end = settings.shuntFlag ? row.maximum : 0;
  const double step = settings.shuntFlag ? row.maximum / 10 : 1;
  for (double shunt = 0; shunt <= end;) {
    poll(Progress{Progress::Stage::kEnumerate, shunt, step, 0, (int64_t{1} << row.values.size()) - 1});
    visit(shunt);
    const double next = shunt + step;
    if (next == shunt) break;  // a step too small to move the shunt ends the pass
    shunt = next;
  }
}

void analyseSingleValue(const ResistorRow& row, const RunSettings& settings, ResultList& results,
                        WorkPoll& poll) {
  if (settings.mode == Mode::kAccuracy) {
    results.append(texts::kSingleValue);
    return;
  }
  checkRowsSweep(row, settings, poll, [&](double shunt) {
    Lines lines;
    appendSingleValueLines(settings.shuntFlag ? row.values[0] + shunt : row.values[0],
                           settings.decimalSeparator, lines);
    appendAll(lines, results);
  });
}

// The row's ordered table; a failure to build it names the statement that creates a row's tables.
ConnectionValues rowTables(const std::vector<double>& values, WorkPoll& poll) {
  try {
    return ConnectionValues(values, poll);
  } catch (const FailureError& error) {
    Failure failure = error.failure();
    if (failure.line == 0) failure.line = kLineRowTables;
    throw FailureError(failure);
  }
}

void analyseRow(const ResistorRow& row, const RunSettings& settings, ResultList& results, WorkPoll& poll) {
  if (row.values.size() == 1) {
    analyseSingleValue(row, settings, results, poll);
    return;
  }
  ConnectionValues values = rowTables(row.values, poll);
  if (settings.mode == Mode::kCheckRows) {
    checkRowsSweep(row, settings, poll, [&](double shunt) {
      Lines lines;
      appendUniquenessLines(analyseUniqueness(values, row.values, settings.shuntFlag, shunt, poll),
                            settings.decimalSeparator, lines);
      appendAll(lines, results);
    });
    return;
  }
  AccuracySettings accuracy{settings.shuntAccuracy, settings.analyserAccuracy, settings.supplyVoltage,
                            settings.shuntFlag, row.maximum};
  const AccuracyFigures figures = accuracyFigures(searchBestShunt(values, accuracy, poll), accuracy);
  if (!figures.suitable && settings.goodResultsOnly) {
    // Good results only: the row's line goes again, and with it the line before it.
    results.removeLast();
    if (results.count() > 0) results.removeLast();
    return;
  }
  Lines lines;
  appendAccuracyLines(figures, settings.decimalSeparator, lines);
  appendAll(lines, results);
}

// The failure of the exception being handled; `line` names the failing statement when the failure does not.
// Anything but our own failures and exhausted memory is an unexpected failure of the run, never a crash.
Failure currentFailure(int line) {
  Failure failure;
  try {
    throw;
  } catch (const FailureError& error) {
    failure = error.failure();
  } catch (const std::bad_alloc&) {
    failure = makeFailure(FailureKind::kMemory);
  } catch (...) {
    failure = makeFailure(FailureKind::kOther);
  }
  if (failure.line == 0) failure.line = line;
  return failure;
}

}  // namespace

RunOutcome runCheck(const Workbook& book, const RunSettings& settings, ResultList& results,
                    ProgressSink& progress, const std::atomic<bool>& cancel) {
  RunOutcome outcome;
  WorkPoll poll(progress, cancel, threadCount(settings.threads));
  int rowIndex = 0;
  try {
    while (rowPresent(book, rowIndex)) {
      RowReadResult read = readRow(book, rowIndex, settings.decimalSeparator);
      if (!read.row) {
        outcome.kind = RunOutcome::Kind::kBadCell;
        outcome.bad = read.bad;
        break;
      }
      const ResistorRow& row = *read.row;
      if (row.values.size() >= static_cast<size_t>(kOverflowRowLength))
        throw FailureError(makeFailure(FailureKind::kOverflow, kLineRowTables));
      results.append(rowLine(rowIndex + 1, row.text, settings.mode == Mode::kCheckRows && settings.shuntFlag,
                             settings.decimalSeparator));
      poll.check();  // the first poll of a row comes after its row line, at its first connection
      analyseRow(row, settings, results, poll);
      // The row end closes the row's output with "." unless the last line is one already ("." has no case).
      if (results.count() > 0 && results.last() != texts::kRowEnd) results.append(texts::kRowEnd);
      ++rowIndex;
      progress.rowEnded(rowIndex);
    }
  } catch (const RunCancelled&) {
    outcome.kind = RunOutcome::Kind::kCancelled;
  } catch (const ReadCancelled&) {  // the workbook reads lazily and polls the flag too
    outcome.kind = RunOutcome::Kind::kCancelled;
  } catch (...) {
    outcome.kind = RunOutcome::Kind::kFailed;
    outcome.failure = currentFailure(kLineReadRows);  // a workbook damaged further down, or a row's tables
  }
  outcome.rowsCompleted = rowIndex;
  return outcome;
}

RunOutcome runCheckFile(const std::string& path, const RunSettings& settings, ResultList& results,
                        ProgressSink& progress, const std::atomic<bool>& cancel) {
  std::unique_ptr<Workbook> book;
  try {
    book = openWorkbook(path, &cancel);
  } catch (const ReadCancelled&) {
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::kCancelled;
    return outcome;
  } catch (...) {
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::kFailed;
    outcome.failure = currentFailure(kLineOpenFile);
    return outcome;
  }
  return runCheck(*book, settings, results, progress, cancel);
}

}  // namespace tarvelin
