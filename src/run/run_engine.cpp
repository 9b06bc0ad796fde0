// The row loop of a check run: row line, the sweep passes of the selected mode, row end, and the outcome.
#include "run/run_engine.h"

#include <cmath>

#include "analysis/result_lines.h"
#include "check/connection_values.h"
#include "check/parallel.h"
#include "common/texts.h"

namespace tarvelin {

namespace {

void appendAll(const Lines& lines, ResultList& results) {
  for (const std::string& line : lines) results.append(line);
}

// The shunt values of the check-rows sweep: 0 alone without the shunt flag, else 0 to the row maximum in
// steps of a tenth, accumulated by repeated addition. A shunt whose sum with the largest connection value
// does not fit a double is an overflow of the row's tables.
template <typename Visit>
void checkRowsSweep(const ResistorRow& row, double largestValue, const RunSettings& settings, WorkPoll& poll,
                    Visit visit) {
  const double end = settings.shuntFlag ? row.maximum : 0;
  const double step = settings.shuntFlag ? row.maximum / 10 : 1;
  for (double shunt = 0; shunt <= end;) {
    poll(Progress{Progress::Stage::kEnumerate, shunt, step, 0, (int64_t{1} << row.values.size()) - 1});
    if (!std::isfinite(largestValue + shunt))
      throw FailureError(makeFailure(FailureKind::kOverflow, kLineRowTables));
    visit(shunt);
    const double next = shunt + step;
    if (next == shunt) break;  // a step too small to move the shunt ends the pass
    shunt = next;
  }
}

void analyseSingleValue(const ResistorRow& row, const RunSettings& settings, ResultList& results,
                        WorkPoll& poll, RowResults& out) {
  if (settings.mode != Mode::kCheckRows) {
    results.append(texts::kSingleValue);
    return;
  }
  checkRowsSweep(row, row.values[0], settings, poll, [&](double shunt) {
    Lines lines;
    const double value = settings.shuntFlag ? row.values[0] + shunt : row.values[0];
    appendSingleValueLines(value, settings.decimalSeparator, lines);
    appendAll(lines, results);
    UniquenessResult only;
    only.smallestValue = only.largestValue = value;
    out.uniqueness.emplace_back(shunt, only);
  });
}

// A step of creating a row's tables: its failures name the statement that creates them.
template <typename Step>
auto rowTablesStep(Step step) {
  try {
    return step();
  } catch (const FailureError& error) {
    Failure failure = error.failure();
    if (failure.line == 0) failure.line = kLineRowTables;
    throw FailureError(failure);
  }
}

// Good results only: the row's line goes again, and with it the line before it. Returns whether it went.
bool dropUnsuitable(bool suitable, const RunSettings& settings, ResultList& results) {
  if (suitable || !settings.goodResultsOnly) return false;
  results.removeLast();
  if (results.count() > 0) results.removeLast();
  return true;
}

// Appends the row's lines and fills `out` with the results they show; returns false when the row's lines
// were dropped.
bool analyseRow(const ResistorRow& row, const RunSettings& settings, ResultList& results, WorkPoll& poll,
                RowResults& out) {
  if (row.values.size() == 1) {
    analyseSingleValue(row, settings, results, poll, out);
    return true;
  }
  ConnectionValues values = rowTablesStep([&] { return ConnectionValues(row.values, poll); });
  Lines lines;
  if (settings.mode == Mode::kCheckRows) {
    checkRowsSweep(row, values[values.size() - 1], settings, poll, [&](double shunt) {
      const UniquenessResult result = analyseUniqueness(values, row.values, settings.shuntFlag, shunt, poll);
      appendUniquenessLines(result, settings.decimalSeparator, lines);
      appendAll(lines, results);
      lines.clear();
      out.uniqueness.emplace_back(shunt, result);
    });
    return true;
  }
  if (settings.mode == Mode::kTolerance) {
    const ToleranceSettings tolerance = resolvedTolerance(settings);
    const ToleranceResult result =
        rowTablesStep([&] { return analyseTolerance(values, row.values, tolerance, poll); });
    if (dropUnsuitable(result.suitable, settings, results)) return false;
    appendToleranceLines(result, tolerance.fixedShunt > 0, settings.decimalSeparator, lines);
    appendAll(lines, results);
    out.tolerance = result;
    return true;
  }
  AccuracySettings accuracy{settings.shuntAccuracy, settings.analyserAccuracy, settings.supplyVoltage,
                            settings.shuntFlag, row.maximum};
  const AccuracyFigures figures = accuracyFigures(searchBestShunt(values, accuracy, poll), accuracy);
  if (dropUnsuitable(figures.suitable, settings, results)) return false;
  appendAccuracyLines(figures, settings.decimalSeparator, lines);
  appendAll(lines, results);
  out.accuracy = figures;
  return true;
}

}  // namespace

ToleranceSettings resolvedTolerance(const RunSettings& settings) {
  ToleranceSettings tolerance = settings.tolerance;
  tolerance.supplyVoltage = settings.supplyVoltage;
  if (tolerance.analyserError < 0) tolerance.analyserError = dE_Count(settings.analyserAccuracy, false);
  return tolerance;
}

RunOutcome runCheck(const Workbook& book, const RunSettings& settings, ResultList& results,
                    ProgressSink& progress, const std::atomic<bool>& cancel, RowObserver* observer) {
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
      // A row too long for its tables fails before its row line; the tables themselves come after it.
      rowTablesStep([&] { ConnectionValues::checkRowLength(row.values.size()); });
      results.append(rowLine(rowIndex + 1, row.text, settings.mode == Mode::kCheckRows && settings.shuntFlag,
                             settings.decimalSeparator));
      poll.check();  // the first poll of a row comes after its row line, at its first connection
      RowResults rowResults;
      rowResults.row = rowIndex + 1;
      rowResults.values = &row.values;
      if (analyseRow(row, settings, results, poll, rowResults) && observer) observer->rowResults(rowResults);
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
                        ProgressSink& progress, const std::atomic<bool>& cancel, RowObserver* observer) {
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
  return runCheck(*book, settings, results, progress, cancel, observer);
}

}  // namespace tarvelin
