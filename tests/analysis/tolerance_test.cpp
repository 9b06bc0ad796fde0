// The tolerance analysis against a brute-force evaluation of the model's formulas, and the promise of its
// thresholds: parts drawn anywhere within their tolerances never read across a threshold.
#include "analysis/tolerance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

#include "analysis/result_lines.h"
#include "check/progress.h"

namespace tarvelin {
namespace {

struct Connection {
  uint32_t mask;
  double value;
};

// Every connection straight from its mask, in ascending reading (descending value).
std::vector<Connection> enumerate(const std::vector<double>& row) {
  std::vector<Connection> all;
  for (uint32_t mask = 1; mask < (uint32_t{1} << row.size()); ++mask) {
    double sum = 0;
    for (size_t b = 0; b < row.size(); ++b)
      if (mask & (uint32_t{1} << b)) sum += 1 / row[b];
    all.push_back({mask, 1 / sum});
  }
  std::sort(all.begin(), all.end(),
            [](const Connection& x, const Connection& y) { return x.value > y.value; });
  return all;
}

double lo(const ToleranceSettings& s, double tr, double e, double rs, double rc) {
  return s.supplyVoltage * (1 - s.supplyTolerance) * rs * (1 - s.shuntTolerance) /
             (rs * (1 - s.shuntTolerance) + rc * (1 + tr)) -
         e;
}
double hi(const ToleranceSettings& s, double tr, double e, double rs, double rc) {
  return s.supplyVoltage * (1 + s.supplyTolerance) * rs * (1 + s.shuntTolerance) /
             (rs * (1 + s.shuntTolerance) + rc * (1 - tr)) +
         e;
}

struct Margin {
  double value;
  size_t pair;  // connections pair and pair + 1 of the enumeration
};

Margin margin(const std::vector<Connection>& all, const ToleranceSettings& s, double tr, double e,
              double rs) {
  Margin m{INFINITY, 0};
  for (size_t k = 0; k + 1 < all.size(); ++k) {
    const double v = lo(s, tr, e, rs, all[k + 1].value) - hi(s, tr, e, rs, all[k].value);
    if (v < m.value) m = {v, k};
  }
  return m;
}

// The largest margin over a fine logarithmic grid of shunts from lowest to highest.
Margin gridBest(const std::vector<Connection>& all, const ToleranceSettings& s, double tr, double lowest,
                double highest, int points = 40000) {
  const double low = std::log(lowest), high = std::log(highest);
  Margin best{-INFINITY, 0};
  for (int p = 0; p <= points; ++p) {
    const double rs = std::exp(low + (high - low) * p / points);
    const Margin m = margin(all, s, tr, s.analyserError, rs);
    if (m.value > best.value) best = m;
  }
  return best;
}

// Over the swept shunts: the connection values widened a hundredfold on both sides.
Margin gridBest(const std::vector<Connection>& all, const ToleranceSettings& s, double tr) {
  return gridBest(all, s, tr, all.back().value / 100, all.front().value * 100);
}

// Over far more shunts: with e = 0 and tu > 0 the shunts that separate reach down towards 0.
Margin wideGridBest(const std::vector<Connection>& all, const ToleranceSettings& s, double tr) {
  return gridBest(all, s, tr, all.back().value * 1e-7, all.front().value * 100, 80000);
}

// The step (fraction) the largest tolerance is shown in: 0.001 %, or its third significant digit when finer.
double shownStep(double tr) {
  double step = 1e-5;
  while (tr > 0 && tr < step * 100) step /= 10;
  return step;
}

ToleranceResult analyse(const std::vector<double>& row, const ToleranceSettings& s, int threads = 1) {
  SilentProgress progress;
  std::atomic<bool> cancel{false};
  WorkPoll poll(progress, cancel, threads);
  ConnectionValues values(row, poll);
  return analyseTolerance(values, row, s, poll);
}

ToleranceSettings settingsOf(double tr, double ts, double tu, double e, double u = 5) {
  ToleranceSettings s;
  s.resistorTolerance = tr;
  s.shuntTolerance = ts;
  s.supplyTolerance = tu;
  s.analyserError = e;
  s.supplyVoltage = u;
  return s;
}

struct Case {
  std::vector<double> row;
  ToleranceSettings settings;
};

std::vector<Case> cases() {
  return {
      {{100, 200, 400}, settingsOf(0.01, 0.001, 0, 0.001)},
      {{100, 200, 400, 800}, settingsOf(0.02, 0.005, 0.01, 0.002, 12)},
      {{100, 150, 220, 330, 470, 680}, settingsOf(0.01, 0.001, 0, 0.001)},  // not separable
      {{1000, 2000, 4000, 8000, 16000}, settingsOf(0.001, 0.0005, 0, 0.0001)},
      {{47, 100, 220, 470, 1000, 2200, 4700}, settingsOf(0.001, 0, 0.002, 0)},
      {{3.3, 6.8, 15, 33, 68}, settingsOf(0, 0, 0, 0)},
      {{100, 200, 400, 800}, settingsOf(0.01, 0.001, 0.005, 0)},
      {{470, 1000, 2200, 4700, 10000, 22000}, settingsOf(0.01, 0.001, 0, 0.001)},  // 0.4 % at best
  };
}

TEST(Tolerance, MatchesBruteForceOfTheFormulas) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(::testing::PrintToString(c.row));
    const std::vector<Connection> all = enumerate(c.row);
    const ToleranceResult result = analyse(c.row, c.settings);
    const double tr = c.settings.resistorTolerance;
    // The reported margin and pair are the formulas' at the reported shunt.
    const Margin at = margin(all, c.settings, tr, c.settings.analyserError, result.shunt);
    EXPECT_NEAR(result.minMargin, at.value, 1e-12);
    EXPECT_EQ(result.suitable, result.minMargin > 0);
    EXPECT_EQ(result.tightest.larger, all[at.pair].mask);
    EXPECT_EQ(result.tightest.smaller, all[at.pair + 1].mask);
    // Half the error-free margin at the same shunt.
    const Margin errorFree = margin(all, c.settings, tr, 0, result.shunt);
    EXPECT_NEAR(result.maxAnalyserError, std::max(0.0, errorFree.value / 2), 1e-12);
    // The largest tolerance is a whole number of its shown steps, proven at a shunt; a step more fails.
    const double largest = result.maxResistorTolerance;
    const double step = shownStep(largest);
    EXPECT_NEAR(largest / step, std::round(largest / step), 1e-6) << largest;
    if (largest > 0) {
      EXPECT_GT(wideGridBest(all, c.settings, largest).value, 0);
    }
    EXPECT_LE(wideGridBest(all, c.settings, largest + step).value, 0);
    if (result.suitable) {
      // No shunt does better at the set tolerances.
      EXPECT_GE(result.minMargin, wideGridBest(all, c.settings, tr).value - 1e-12);
      const Margin grid = gridBest(all, c.settings, tr);
      EXPECT_LE(result.minMargin, grid.value + 1e-4);  // the grid is fine enough to come close
    } else {
      // Inside the swept shunts or below them, never at their ends.
      EXPECT_LT(result.shunt, all.front().value * 99);
      EXPECT_TRUE(result.shunt < all.back().value / 99 || result.shunt > all.back().value / 101)
          << result.shunt;
      if (largest > 0) {
        // The best shunt at the largest tolerance: separates with such resistors, and no shunt does better.
        const Margin loosest = margin(all, c.settings, largest, c.settings.analyserError, result.shunt);
        EXPECT_GT(loosest.value, 0);
        EXPECT_GE(loosest.value, wideGridBest(all, c.settings, largest).value - 1e-12);
      }
    }
  }
}

// With e = 0 neighbours separate at small shunts exactly when r (1 - tu)(1 - ts)(1 - tr) > (1 + tu)(1 + ts)
// (1 + tr) for their ratio r (a supply tolerance also bounds the shunt from above), so the largest tolerance
// follows from the smallest neighbour ratio alone, and the shunts that reach it can lie far below the row.
TEST(Tolerance, ErrorFreeToleranceIsTheRatioFormula) {
  struct RatioCase {
    std::vector<double> row;
    double ts, tu;
    double percent;  // the closed form shown, for the record (2.8488 % shown as 2.848 %)
  };
  const std::vector<RatioCase> ratioCases = {
      {{100, 200, 400, 800}, 0.001, 0.005, 2.848},
      {{47, 100, 220, 470, 1000, 2200, 4700}, 0, 0.002, 0.0692},
      {{100, 101}, 0.001, 0.001, 0.297},
      {{1000, 2000, 4000, 8000, 16000}, 0.0005, 0, 1.589},
  };
  for (const RatioCase& c : ratioCases) {
    SCOPED_TRACE(::testing::PrintToString(c.row));
    const std::vector<Connection> all = enumerate(c.row);
    double ratio = INFINITY;
    for (size_t k = 0; k + 1 < all.size(); ++k) ratio = std::min(ratio, all[k].value / all[k + 1].value);
    const double q = (1 + c.tu) * (1 + c.ts) / ((1 - c.tu) * (1 - c.ts) * ratio);
    const double closedForm = (1 - q) / (1 + q);
    const double step = shownStep(closedForm);
    const double expected = std::floor(closedForm / step) * step;
    EXPECT_NEAR(expected * 100, c.percent, 1e-9);
    // Suitable at 1 %, and beyond the largest tolerance, where the named shunt is the one that reaches it.
    for (double tr : {0.01, 0.05}) {
      const ToleranceSettings s = settingsOf(tr, c.ts, c.tu, 0);
      const ToleranceResult result = analyse(c.row, s);
      EXPECT_NEAR(result.maxResistorTolerance, expected, expected * 1e-12) << tr;
      EXPECT_EQ(result.suitable, tr < closedForm);
      if (!result.suitable) {
        EXPECT_GT(margin(all, s, result.maxResistorTolerance, 0, result.shunt).value, 0) << result.shunt;
        if (c.tu > 0) {
          EXPECT_LT(result.shunt, all.back().value / 100);  // below the swept shunts
        }
      }
    }
  }
}

// A 16-value binary ladder with an analyser error of 0.1 uV tolerates about 0.00075 %: far below 0.001 %,
// yet shown to 3 significant digits, and the same figure whether the set resistors suit or not.
TEST(Tolerance, BinaryLadderShowsItsTinyTolerance) {
  std::vector<double> row;
  for (int k = 0; k < 16; ++k) row.push_back(100.0 * (1 << k));
  const std::vector<Connection> all = enumerate(row);
  const ToleranceSettings tight = settingsOf(0.000001, 0, 0, 0.0000001);
  const ToleranceSettings loose = settingsOf(0.00001, 0, 0, 0.0000001);
  const ToleranceResult suitable = analyse(row, tight, 4);
  const ToleranceResult unsuitable = analyse(row, loose, 4);
  EXPECT_TRUE(suitable.suitable);
  EXPECT_FALSE(unsuitable.suitable);
  EXPECT_EQ(suitable.maxResistorTolerance, unsuitable.maxResistorTolerance);
  const double largest = unsuitable.maxResistorTolerance;
  Lines lines;
  appendToleranceLines(suitable, false, ",", lines);
  EXPECT_EQ(lines[2], "Наибольший допуск резисторов: 0,000754 %.");
  // Proven at the unsuitable row's shunt; the next shown value fails around it.
  EXPECT_GT(margin(all, loose, largest, loose.analyserError, unsuitable.shunt).value, 0);
  const double next = largest + 1e-8;
  EXPECT_LE(gridBest(all, loose, next, unsuitable.shunt * 0.98, unsuitable.shunt * 1.02, 200).value, 0);
}

// When even exact resistors fail, the shunt named is where exact resistors read without error separate
// best, or, when they do not separate either, the geometric mean of the smallest and the largest connection.
TEST(Tolerance, RowThatExactResistorsFailNamesAnInnerShunt) {
  const std::vector<double> row{100, 150, 220, 330, 470, 680};  // neighbours 0.04 % apart
  const std::vector<Connection> all = enumerate(row);
  const ToleranceSettings noShuntTolerance = settingsOf(0.01, 0, 0, 0.001);
  const ToleranceResult errorFails = analyse(row, noShuntTolerance);
  EXPECT_FALSE(errorFails.suitable);
  EXPECT_EQ(errorFails.maxResistorTolerance, 0);
  const ToleranceSettings exact = settingsOf(0, 0, 0, 0);
  const double at = margin(all, exact, 0, 0, errorFails.shunt).value;
  EXPECT_GT(at, 0);
  EXPECT_GE(at, gridBest(all, exact, 0).value - 1e-15);
  // A shunt tolerance of 0.1 % alone overlaps neighbours 0.04 % apart; equal connections never separate.
  for (const std::vector<double>& failing : {row, std::vector<double>{100, 100, 50}}) {
    const std::vector<Connection> connections = enumerate(failing);
    const ToleranceResult result = analyse(failing, settingsOf(0.01, 0.001, 0, 0.001));
    EXPECT_FALSE(result.suitable);
    EXPECT_NEAR(result.shunt, std::sqrt(connections.front().value * connections.back().value), 1e-9);
  }
}

// A found shunt is shown to 6 significant digits, a fixed one as given; the largest tolerance to its own
// precision.
TEST(ToleranceLines, ShuntDigitsAndTolerancePrecision) {
  ToleranceResult result;
  result.shunt = 9732700.00000001;
  result.maxResistorTolerance = 0.02848;
  Lines lines;
  appendToleranceLines(result, false, ",", lines);
  result.shunt = 50.0009004047079;
  result.maxResistorTolerance = 0.00000753;
  appendToleranceLines(result, false, ",", lines);
  appendToleranceLines(result, true, ",", lines);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "Оптимальный шунт: 9732700 Ом.");
  EXPECT_EQ(lines[2], "Наибольший допуск резисторов: 2,848 %.");
  EXPECT_EQ(lines[5], "Оптимальный шунт: 50,0009 Ом.");
  EXPECT_EQ(lines[7], "Наибольший допуск резисторов: 0,000753 %.");
  EXPECT_EQ(lines[10], "Заданный шунт: 50,0009004047079 Ом.");
}

TEST(Tolerance, SameResultsForAnyThreadCount) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(100, 200);
  std::vector<double> row(17);
  for (double& r : row) r = value(random);
  const ToleranceSettings s = settingsOf(0.00001, 0, 0, 0.000001);
  const ToleranceResult one = analyse(row, s, 1);
  const ToleranceResult many = analyse(row, s, 8);
  EXPECT_EQ(one.shunt, many.shunt);
  EXPECT_EQ(one.minMargin, many.minMargin);
  EXPECT_EQ(one.tightest.larger, many.tightest.larger);
  EXPECT_EQ(one.tightest.smaller, many.tightest.smaller);
  EXPECT_EQ(one.maxResistorTolerance, many.maxResistorTolerance);
  EXPECT_EQ(one.maxAnalyserError, many.maxAnalyserError);
}

TEST(Tolerance, FixedShuntIsKept) {
  const ToleranceSettings free = settingsOf(0.01, 0.001, 0, 0.001);
  ToleranceSettings fixed = free;
  fixed.fixedShunt = 50;
  const std::vector<double> row{100, 200, 400};
  const ToleranceResult result = analyse(row, fixed);
  EXPECT_EQ(result.shunt, 50);
  const std::vector<Connection> all = enumerate(row);
  EXPECT_NEAR(result.minMargin, margin(all, fixed, 0.01, 0.001, 50).value, 1e-12);
  EXPECT_LE(result.minMargin, analyse(row, free).minMargin);
  // The tolerance at the fixed shunt: proven there, and a step more fails there.
  EXPECT_GT(margin(all, fixed, result.maxResistorTolerance, 0.001, 50).value, 0);
  EXPECT_LE(margin(all, fixed, result.maxResistorTolerance + 1e-5, 0.001, 50).value, 0);
}

TEST(Tolerance, EqualConnectionsNeverSeparate) {
  // 100 || 100 equals 50, so two connections share a value; the tightest pair is such a pair.
  const ToleranceResult result = analyse({100, 100, 50}, settingsOf(0.01, 0.001, 0, 0.001));
  EXPECT_FALSE(result.suitable);
  EXPECT_LT(result.minMargin, 0);
  EXPECT_EQ(result.maxResistorTolerance, 0);
  EXPECT_EQ(result.maxAnalyserError, 0);
  const std::pair<uint32_t, uint32_t> pair = std::minmax(result.tightest.larger, result.tightest.smaller);
  EXPECT_TRUE((pair == std::pair<uint32_t, uint32_t>{3, 4} || pair == std::pair<uint32_t, uint32_t>{1, 2}))
      << result.tightest.larger << " " << result.tightest.smaller;
}

// The tightest pair is two neighbours of the threshold table, the first listed first, whatever values repeat
// (rows of standard values drawn with repeats, equal resistors alone); the margin and the largest analyser
// error are the table's, bit for bit.
TEST(Tolerance, TightestPairAndMarginsAreTheTables) {
  const double kE6[] = {100, 150, 220, 330, 470, 680};
  std::mt19937_64 random(11);
  std::vector<std::vector<double>> rows = {
      {1000, 1000},    {1000, 1000, 1000},        {100, 100, 50},           {220, 100, 220},
      {100, 200, 400}, {1000, 2200, 4700, 10000}, {47, 100, 220, 470, 1000}};
  for (int r = 0; r < 40; ++r) {
    std::vector<double> row;
    const size_t n = 2 + random() % 9;
    while (row.size() < n) row.push_back(kE6[random() % 6] * (random() % 2 ? 10 : 1));
    rows.push_back(row);
  }
  const std::vector<ToleranceSettings> settings = {settingsOf(0.01, 0.001, 0, 0.001),
                                                   settingsOf(0, 0, 0, 0.0001)};
  for (const std::vector<double>& row : rows) {
    for (const ToleranceSettings& s : settings) {
      SCOPED_TRACE(::testing::PrintToString(row));
      const ToleranceResult result = analyse(row, s, 3);
      const std::vector<ConnectionBand> bands = connectionBands(row, s, result.shunt);
      size_t at = 0;
      while (at < bands.size() && bands[at].mask != result.tightest.larger) ++at;
      ASSERT_LT(at + 1, bands.size()) << result.tightest.larger;
      EXPECT_EQ(bands[at + 1].mask, result.tightest.smaller) << result.tightest.larger;
      // The pair named is the pair of the smallest margin; half the smallest margin without reading error.
      EXPECT_EQ(bands[at + 1].lo - bands[at].hi, result.minMargin);
      ToleranceSettings exact = s;
      exact.analyserError = 0;
      const std::vector<ConnectionBand> errorFree = connectionBands(row, exact, result.shunt);
      double smallest = INFINITY;
      for (size_t k = 0; k + 1 < errorFree.size(); ++k)
        smallest = std::min(smallest, errorFree[k + 1].lo - errorFree[k].hi);
      EXPECT_EQ(result.maxAnalyserError, smallest > 0 ? smallest / 2 : 0);
    }
  }
  // Two equal resistors: 1, then 2; three: the first two of their pairs, 1 2 (mask 3), then 1 3 (mask 5).
  const ToleranceResult two = analyse({1000, 1000}, settingsOf(0.01, 0.001, 0, 0.001));
  EXPECT_EQ(two.tightest.larger, 1u);
  EXPECT_EQ(two.tightest.smaller, 2u);
  const ToleranceResult three = analyse({1000, 1000, 1000}, settingsOf(0.01, 0.001, 0, 0.001));
  EXPECT_EQ(three.tightest.larger, 3u);
  EXPECT_EQ(three.tightest.smaller, 5u);
}

TEST(Tolerance, UnsuitableRowNamesItsClosestPair) {
  // Connections 101, 100 and 50.2: the closest are the two resistors alone.
  const ToleranceResult result = analyse({100, 101}, settingsOf(0.01, 0.001, 0, 0.001));
  EXPECT_FALSE(result.suitable);
  EXPECT_EQ(result.tightest.larger, 2u);
  EXPECT_EQ(result.tightest.smaller, 1u);
}

// Parts drawn within their tolerances read between the thresholds of the table at the best shunt.
TEST(Tolerance, SuitableRowStaysSeparableUnderRandomParts) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  int suitable = 0;
  for (const Case& c : cases()) {
    const ToleranceResult result = analyse(c.row, c.settings);
    if (!result.suitable) continue;
    ++suitable;
    const ToleranceSettings& s = c.settings;
    const std::vector<ConnectionBand> bands = connectionBands(c.row, s, result.shunt);
    for (int trial = 0; trial < 2000; ++trial) {
      std::vector<double> parts = c.row;
      for (double& r : parts) r *= 1 + s.resistorTolerance * unit(random);
      const double shunt = result.shunt * (1 + s.shuntTolerance * unit(random));
      const double supply = s.supplyVoltage * (1 + s.supplyTolerance * unit(random));
      for (size_t k = 0; k < bands.size(); ++k) {
        double sum = 0;
        for (size_t b = 0; b < parts.size(); ++b)
          if (bands[k].mask & (1u << b)) sum += 1 / parts[b];
        const double reading = supply * shunt / (shunt + 1 / sum) + s.analyserError * unit(random);
        if (k > 0) {
          ASSERT_GT(reading, (bands[k - 1].hi + bands[k].lo) / 2);
        }
        if (k + 1 < bands.size()) {
          ASSERT_LT(reading, (bands[k].hi + bands[k + 1].lo) / 2);
        }
      }
    }
  }
  EXPECT_GE(suitable, 3);
}

TEST(ToleranceBands, EveryConnectionInAscendingReading) {
  const std::vector<double> row{100, 200, 300};
  const ToleranceSettings s = settingsOf(0.01, 0.001, 0.002, 0.001);
  const std::vector<ConnectionBand> bands = connectionBands(row, s, 75);
  const std::vector<Connection> all = enumerate(row);
  ASSERT_EQ(bands.size(), all.size());
  for (size_t k = 0; k < bands.size(); ++k) {
    EXPECT_EQ(bands[k].mask, all[k].mask);
    EXPECT_NEAR(bands[k].resistance, all[k].value, 1e-12);
    EXPECT_DOUBLE_EQ(bands[k].reading, 5 * 75 / (75 + all[k].value));
    EXPECT_DOUBLE_EQ(bands[k].lo, lo(s, 0.01, 0.001, 75, all[k].value));
    EXPECT_DOUBLE_EQ(bands[k].hi, hi(s, 0.01, 0.001, 75, all[k].value));
    if (k > 0) {
      EXPECT_GT(bands[k].reading, bands[k - 1].reading);
    }
  }
}

}  // namespace
}  // namespace tarvelin
