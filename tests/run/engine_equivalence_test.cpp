// The engine against the step-by-step reference: random tables in both modes and several settings must give
// the very same result lines, character for character.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/texts.h"
#include "reference/reference_run.h"
#include "run/run_engine.h"
#include "support/memory_workbook.h"
#include "support/random_rows.h"

namespace tarvelin {
namespace {

using reference::LineList;
using reference::MemoryWorkbook;

// The E12 series between 1 and 10.
const double kE12[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};

RunSettings randomSettings(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  RunSettings s;
  s.mode = unit(rng) < 0.5 ? Mode::kCheckRows : Mode::kAccuracy;
  // The modes normally come with their own shunt state; the other state is reachable through the settings
  // file.
  const bool usual = unit(rng) < 0.8;
  s.shuntFlag = (s.mode == Mode::kAccuracy) == usual;
  const double shuntAccuracies[] = {0, 3, 6};
  s.shuntAccuracy = shuntAccuracies[std::uniform_int_distribution<int>(0, 2)(rng)];
  const double analyserAccuracies[] = {1, 3, 6};
  s.analyserAccuracy = analyserAccuracies[std::uniform_int_distribution<int>(0, 2)(rng)];
  const double voltages[] = {0.5, 5, 24};
  s.supplyVoltage = voltages[std::uniform_int_distribution<int>(0, 2)(rng)];
  s.goodResultsOnly = unit(rng) < 0.5;
  return s;
}

std::string describe(const RunSettings& s, const std::vector<std::vector<double>>& rows) {
  std::ostringstream out;
  out << "mode=" << (s.mode == Mode::kCheckRows ? "rows" : "accuracy") << " shunt=" << s.shuntFlag
      << " shuntAcc=" << s.shuntAccuracy << " analyserAcc=" << s.analyserAccuracy << " V=" << s.supplyVoltage
      << " goodOnly=" << s.goodResultsOnly << "\n";
  char buffer[32];
  for (const auto& row : rows) {
    out << " ";
    for (double v : row) {
      std::snprintf(buffer, sizeof buffer, " %.17g", v);
      out << buffer;
    }
    out << "\n";
  }
  return out.str();
}

// Runs both on the same table and start list; false with a description of the first difference.
::testing::AssertionResult sameRun(const std::vector<std::vector<double>>& rows, const RunSettings& settings,
                                   const std::vector<std::string>& initial) {
  const MemoryWorkbook book = MemoryWorkbook::ofNumbers(rows);
  const std::atomic<bool> cancel{false};
  LineList expected(initial), actual(initial);
  const RunOutcome ref = reference::referenceRun(book, settings, expected, cancel);
  reference::SilentProgress progress;
  const RunOutcome got = runCheck(book, settings, actual, progress, cancel);
  if (ref.kind != got.kind || ref.rowsCompleted != got.rowsCompleted) {
    return ::testing::AssertionFailure()
           << "outcome " << static_cast<int>(got.kind) << "/" << got.rowsCompleted << " instead of "
           << static_cast<int>(ref.kind) << "/" << ref.rowsCompleted << " for " << describe(settings, rows);
  }
  const auto& e = expected.lines();
  const auto& a = actual.lines();
  for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string want = i < e.size() ? e[i] : "<none>";
    const std::string have = i < a.size() ? a[i] : "<none>";
    if (want != have) {
      return ::testing::AssertionFailure()
             << "line " << i << ":\n  engine:    " << have << "\n  reference: " << want << "\nfor "
             << describe(settings, rows);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(EngineEquivalence, RandomTablesGiveTheReferenceLines) {
  std::mt19937_64 rng(20240611);
  const std::vector<std::string> starts[] = {
      {}, {std::string(texts::kSeparatorLength, '_')}, {"Строка №1: 100 200.", ".", std::string(110, '_')}};
  int rowsChecked = 0;
  for (int table = 0; table < 30; ++table) {
    const RunSettings settings = randomSettings(rng);
    std::vector<std::vector<double>> rows;
    for (int r = 0; r < 10; ++r)
      rows.push_back(testing::hardRow(rng, std::uniform_int_distribution<int>(1, 12)(rng)));
    rowsChecked += static_cast<int>(rows.size());
    EXPECT_TRUE(sameRun(rows, settings, starts[table % 3])) << "table " << table;
  }
  EXPECT_EQ(rowsChecked, 300);
}

TEST(EngineEquivalence, EveryModeAndShuntStateOnTheSameRows) {
  std::mt19937_64 rng(7);
  std::vector<std::vector<double>> rows;
  for (int n = 1; n <= 10; ++n) rows.push_back(testing::hardRow(rng, n));
  for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy}) {
    for (bool shunt : {false, true}) {
      for (double shuntAccuracy : {0.0, 3.0, 6.0}) {
        for (bool goodOnly : {false, true}) {
          RunSettings s;
          s.mode = mode;
          s.shuntFlag = shunt;
          s.shuntAccuracy = shuntAccuracy;
          s.goodResultsOnly = goodOnly;
          if (mode == Mode::kCheckRows && (shuntAccuracy != 3 || goodOnly)) continue;  // no part in that mode
          EXPECT_TRUE(sameRun(rows, s, {}));
        }
      }
    }
  }
}

// Rows long enough for the bounded accuracy passes (15 values and more), of standard values drawn with
// repeats: equal connections give a step product of 0 at every shunt, so every shunt ties and the passes
// settle shunts early; the rows without repeats tie only where sums coincide.
TEST(EngineEquivalence, LongRowsOfRepeatedStandardValues) {
  const double kE6[] = {1.0, 1.5, 2.2, 3.3, 4.7, 6.8};
  std::mt19937_64 rng(2612);
  std::vector<std::vector<double>> rows;
  std::vector<double> e6, e12, once;
  for (int i = 0; i < 15; ++i) {
    e6.push_back(std::round(kE6[rng() % 6] * std::pow(10.0, 2 + static_cast<double>(rng() % 2))));
    e12.push_back(std::round(kE12[rng() % 12] * std::pow(10.0, 2 + static_cast<double>(rng() % 3))));
    once.push_back(std::round(kE12[i % 12] * (i < 12 ? 100 : 1000)));  // each value once: sums may coincide
  }
  RunSettings s;
  s.mode = Mode::kAccuracy;
  s.shuntFlag = true;
  EXPECT_TRUE(sameRun({e6, e12, once}, s, {}));
}

// Shunt accuracy 13 drives the step below the spacing of the shunt values, so that a pass stops moving.
TEST(EngineEquivalence, FinestShuntAccuracy) {
  RunSettings s;
  s.mode = Mode::kAccuracy;
  s.shuntFlag = true;
  s.shuntAccuracy = 13;
  EXPECT_TRUE(sameRun({{1000, 2200, 4700}, {1500, 3300, 6800, 10000}, {100, 100, 220}}, s, {}));
}

// Values far outside ordinary resistors: differences above the running minimum's start, tiny and huge sums.
TEST(EngineEquivalence, ExtremeValues) {
  const std::vector<std::vector<double>> rows = {
      {1e16, 3e16}, {1e-300, 3e-300}, {1e300, 1e300}, {1e-5, 1e5, 0.5}};
  for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy}) {
    RunSettings s;
    s.mode = mode;
    s.shuntFlag = mode == Mode::kAccuracy;
    EXPECT_TRUE(sameRun(rows, s, {}));
  }
}

TEST(EngineEquivalence, DecimalPointSeparator) {
  std::mt19937_64 rng(99);
  std::vector<std::vector<double>> rows;
  for (int n = 2; n <= 8; ++n) rows.push_back(testing::hardRow(rng, n));
  for (Mode mode : {Mode::kCheckRows, Mode::kAccuracy}) {
    RunSettings s;
    s.mode = mode;
    s.shuntFlag = mode == Mode::kAccuracy;
    s.decimalSeparator = ".";
    EXPECT_TRUE(sameRun(rows, s, {}));
  }
}

}  // namespace
}  // namespace tarvelin
