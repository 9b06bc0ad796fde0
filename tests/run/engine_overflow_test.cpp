// Rows whose connection values do not fit a double: the overflow outcome, and never "inf" or "nan" in a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "run/run_engine.h"
#include "support/memory_workbook.h"

namespace tarvelin {
namespace {

using reference::MemoryWorkbook;

struct RunResult {
  RunOutcome outcome;
  std::vector<std::string> lines;
};

RunResult runRows(const std::vector<std::vector<double>>& rows, const RunSettings& settings) {
  LineList lines;
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  RunResult run;
  run.outcome = runCheck(MemoryWorkbook::ofNumbers(rows), settings, lines, sink, cancel);
  run.lines = lines.lines();
  return run;
}

RunResult runRows(const std::vector<std::vector<double>>& rows, Mode mode, bool shuntFlag) {
  RunSettings settings;
  settings.mode = mode;
  settings.shuntFlag = shuntFlag;
  settings.decimalSeparator = ".";
  return runRows(rows, settings);
}

void expectNoNonFiniteText(const RunResult& run) {
  for (const std::string& line : run.lines) {
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
  }
}

// The row after a good one overflows: its lines so far stay, the run ends as an overflow of the row's tables.
TEST(EngineOverflow, OverflowingRowsEndTheRunAsAnOverflow) {
  struct Case {
    std::vector<double> row;
    Mode mode;
    bool shuntFlag;
  } cases[] = {
      {{1.7976931348623157e308, 1e308}, Mode::kCheckRows, false},
      {{1.7976931348623157e308, 1e308}, Mode::kAccuracy, true},
      {{1e-320, 5}, Mode::kCheckRows, false},
      {{1e-320, 5}, Mode::kAccuracy, true},
      {{1e-308, 1e-308}, Mode::kCheckRows, true},
      {{1e308, 1.5e308}, Mode::kCheckRows, true},  // fits alone, not with the shunt in series
      {{1.5e308}, Mode::kCheckRows, true},
      {{1e-320, 5}, Mode::kTolerance, true},
      {{1e306, 2e307}, Mode::kTolerance, true},  // the shunts searched reach a hundred times the largest
  };
  for (const Case& c : cases) {
    const RunResult run = runRows({{100, 200}, c.row}, c.mode, c.shuntFlag);
    EXPECT_EQ(run.outcome.kind, RunOutcome::Kind::kFailed) << c.row[0];
    EXPECT_EQ(run.outcome.failure.number, 6) << c.row[0];
    EXPECT_EQ(run.outcome.failure.line, kStatementRowValues) << c.row[0];
    EXPECT_EQ(run.outcome.rowsCompleted, 1);
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [](const std::string& line) { return line.rfind("Строка №2: ", 0) == 0; }));
    expectNoNonFiniteText(run);
  }
}

// The tolerance mode builds no ordered table where its analyses do not read it (a path, a precise class whose
// bound rules out the row's class alone), and fails on the same rows as where it does: the path's own order
// would take 1e-320 + 0.1 Ω in its stride.
TEST(EngineOverflow, RowsWithoutTheirTableOverflowAsWithIt) {
  RunSettings path;
  path.mode = Mode::kTolerance;
  path.decimalSeparator = ".";
  path.tolerance.pathMax = 0.2;
  RunSettings codes = path;
  codes.adc = AdcSettings{};
  RunSettings precise = path;
  precise.tolerance.preciseTolerance = 0.001;
  RunSettings preciseAlone = precise;
  preciseAlone.tolerance.pathMax = 0;
  const RunSettings* kinds[] = {&path, &codes, &precise, &preciseAlone};
  for (int kind = 0; kind < 4; ++kind) {
    for (const std::vector<double>& row : std::vector<std::vector<double>>{
             {1e-320, 5},                       // a reciprocal
             {1e-308, 1e-308},                  // their sum
             {5, 1.7976931348623157e308, 1e3},  // the largest value, the reciprocal of the smallest one
         }) {
      SCOPED_TRACE(testing::Message() << row[0] << " " << row[1] << ", settings " << kind);
      const RunResult run = runRows({{100, 200}, row}, *kinds[kind]);
      EXPECT_EQ(run.outcome.kind, RunOutcome::Kind::kFailed);
      EXPECT_EQ(run.outcome.failure.number, 6);
      EXPECT_EQ(run.outcome.failure.line, kStatementRowValues);
      EXPECT_EQ(run.outcome.rowsCompleted, 1);
      expectNoNonFiniteText(run);
    }
  }
}

// In the accuracy mode the shunt values whose sums with the connections do not fit are passed over: the
// row still gets its results, all of them finite.
TEST(EngineOverflow, AccuracyPassesOverShuntsThatOverflow) {
  const RunResult run = runRows({{1e308, 1.5e308}, {1e307, 1.7e308, 3e307}}, Mode::kAccuracy, true);
  EXPECT_EQ(run.outcome.kind, RunOutcome::Kind::kFinished);
  EXPECT_EQ(run.lines.size(), 12u);
  expectNoNonFiniteText(run);
}

// A number cell that is not finite is a bad cell, as a text that is no number is.
TEST(EngineOverflow, InfiniteCellIsABadCell) {
  const RunResult run = runRows({{100, std::numeric_limits<double>::infinity()}}, Mode::kCheckRows, false);
  EXPECT_EQ(run.outcome.kind, RunOutcome::Kind::kBadCell);
  EXPECT_EQ(run.outcome.bad.column, 1);
  EXPECT_TRUE(run.lines.empty());
}

}  // namespace
}  // namespace tarvelin
