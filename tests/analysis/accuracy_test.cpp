// The accuracy analysis of whole rows: the figures of its result lines and the verdict.
#include "analysis/accuracy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "analysis/result_lines.h"
#include "check/progress.h"
#include "support/random_rows.h"

namespace tarvelin {
namespace {

Lines accuracyLines(const std::vector<double>& row, AccuracySettings settings) {
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  ConnectionValues values(row, poll);
  for (double r : row) settings.rowMaximum = std::max(settings.rowMaximum, r);
  Lines lines;
  appendAccuracyLines(accuracyFigures(searchBestShunt(values, settings, poll), settings), ".", lines);
  return lines;
}

// Rounded figures whose scaled value lands on a false half in floating point: the exact value decides.
TEST(Accuracy, FiguresRoundTheExactValue) {
  struct Case {
    std::vector<double> row;
    double shuntAccuracy, analyserAccuracy, supplyVoltage;
    size_t line;
    const char* expected;
  } cases[] = {
      {{430, 180}, 13, 3, 5, 0, "Измерит. точность шунта 0.0737704918032787 при шунте 179.999988933107Ом."},
      {{30000, 1000},
       11,
       3,
       5,
       0,
       "Измерит. точность шунта 0.00806451612903196 при шунте 999.99959844109Ом."},
      {{924.286, 924.2860000067361},
       3,
       0,
       5,
       1,
       "Минимальное напряжение для достижения выставленной точности: 551100462593.219В."},
      // The verdict follows the rounded figure: .219 is above a supply voltage of .218.
      {{924.286, 924.2860000067361},
       3,
       0,
       551100462593.218,
       3,
       "Вывод: заданные параметры НЕ подходят для использования."},
  };
  for (const Case& c : cases) {
    AccuracySettings settings;
    settings.shuntAccuracy = c.shuntAccuracy;
    settings.analyserAccuracy = c.analyserAccuracy;
    settings.supplyVoltage = c.supplyVoltage;
    Lines lines = accuracyLines(c.row, settings);
    ASSERT_GT(lines.size(), c.line);
    EXPECT_EQ(lines[c.line], c.expected);
  }
}

// A supply voltage so high that its product with the accuracy overflows still needs a finite accuracy.
TEST(Accuracy, HugeSupplyVoltageNeedsAFiniteAccuracy) {
  AccuracySettings settings;
  settings.supplyVoltage = 1e300;
  const AccuracyFigures figures = accuracyFigures(AccuracyResult{1e10, 75}, settings);
  EXPECT_EQ(figures.minAnalyserAccuracy, -310);
  EXPECT_TRUE(figures.suitable);
  const AccuracyFigures unreachable = accuracyFigures(AccuracyResult{0, 75}, settings);
  EXPECT_EQ(unreachable.minAnalyserAccuracy, std::numeric_limits<double>::infinity());
  EXPECT_EQ(unreachable.minSupplyVoltage, std::numeric_limits<double>::infinity());
}

bool sameStep(const ShuntStep& a, const ShuntStep& b) {
  return std::memcmp(&a.passMinimum, &b.passMinimum, sizeof a.passMinimum) == 0 && a.tieCount == b.tieCount;
}

// The sweep as it ran before the passes were computed together: one full scan per shunt.
AccuracyResult searchOneByOne(const ConnectionValues& values, const AccuracySettings& settings,
                              WorkPoll& poll) {
  double start = 0;
  double end = settings.shuntFlag ? settings.rowMaximum : 0;
  double step = settings.shuntFlag ? settings.rowMaximum / 10 : 1;
  const double tolerance = dE_Count(settings.shuntAccuracy, false);
  AccuracyResult result;
  for (;;) {
    result = AccuracyResult{};
    for (double shunt = start; shunt <= end;) {
      if (std::isfinite(values[values.size() - 1] + shunt)) {
        const ShuntStep found = accuracyShuntStep(values, settings.shuntFlag, shunt, poll);
        result.lastShunt = shunt;
        if (found.tieCount <= 1) {
          if (result.measuringAccuracy > found.passMinimum) break;
          result.measuringAccuracy = found.passMinimum;
        }
      }
      const double next = shunt + step;
      if (next == shunt) break;
      shunt = next;
    }
    if (!(step >= tolerance) || step == 0) return result;
    start = result.lastShunt - 2 * step;
    if (start < 0) start = 0;
    end = result.lastShunt;
    step = (end - start) / 10;
  }
}

// Bounded pairs must leave every step bit for bit as the full scan gives it, ties and their count included,
// for the shunts of real sweeps and for shunts at the edges of the bounds (0, -0, tiny, negative, huge).
TEST(Accuracy, PassStepsEqualOneScanPerShunt) {
  std::mt19937_64 random(77);
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  for (int round = 0; round < 300; ++round) {
    // Tables from 2^14 pairs up are bounded; 19 values make several chunks.
    const int n = round < 6 ? 19 : static_cast<int>(round % 2 ? 14 + random() % 3 : 2 + random() % 15);
    const std::vector<double> row = testing::hardRow(random, n);
    const double maximum = *std::max_element(row.begin(), row.end());
    WorkPoll build(sink, cancel);
    const ConnectionValues values(row, build);
    std::vector<double> shunts = {0.0, -0.0, 1e-300, -3, 1e300, maximum / 10, maximum};
    for (int k = 0; k < 10; ++k) shunts.push_back(std::uniform_real_distribution<double>(0, maximum)(random));
    // Shunts so large that only the few closest pairs round to the same sum with them: a product of 0 at one
    // pair or at a few, beside products above 0.
    std::vector<double> differences;
    for (int64_t t = 1; t < values.size(); ++t)
      if (values[t] > values[t - 1]) differences.push_back(values[t] - values[t - 1]);
    std::sort(differences.begin(), differences.end());
    for (size_t k = 0; k < std::min<size_t>(differences.size(), 4); ++k)
      for (double scale : {0x1p52, 0x1.8p52, 0x1p53}) shunts.push_back(differences[k] * scale);
    for (bool shuntFlag : {true, false}) {
      for (int threads : {1, 3}) {
        WorkPoll poll(sink, cancel, threads);
        const std::vector<ShuntStep> steps = accuracyPassSteps(values, shuntFlag, shunts, poll);
        ASSERT_EQ(steps.size(), shunts.size());
        for (size_t j = 0; j < shunts.size(); ++j) {
          const ShuntStep one = accuracyShuntStep(values, shuntFlag, shunts[j], poll);
          EXPECT_TRUE(sameStep(steps[j], one))
              << "round " << round << " n " << n << " shunt " << shunts[j] << ": " << steps[j].passMinimum
              << " × " << steps[j].tieCount << " against " << one.passMinimum << " × " << one.tieCount;
        }
      }
    }
  }
}

TEST(Accuracy, SweepEqualsOneScanPerShunt) {
  std::mt19937_64 random(78);
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(round % 2 ? 14 + random() % 3 : 2 + random() % 15);
    const std::vector<double> row = testing::hardRow(random, n);
    const ConnectionValues values(row, poll);
    AccuracySettings settings;
    settings.shuntFlag = random() % 5 != 0;
    settings.shuntAccuracy = static_cast<double>(random() % 8);
    settings.rowMaximum = *std::max_element(row.begin(), row.end());
    const AccuracyResult bounded = searchBestShunt(values, settings, poll);
    const AccuracyResult scanned = searchOneByOne(values, settings, poll);
    EXPECT_EQ(std::memcmp(&bounded, &scanned, sizeof bounded), 0)
        << "round " << round << ": " << bounded.measuringAccuracy << " at " << bounded.lastShunt
        << " against " << scanned.measuringAccuracy << " at " << scanned.lastShunt;
  }
}

}  // namespace
}  // namespace tarvelin
