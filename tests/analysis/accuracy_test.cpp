// The accuracy analysis of whole rows: the figures of its result lines and the verdict.
#include "analysis/accuracy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "analysis/result_lines.h"
#include "check/progress.h"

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

}  // namespace
}  // namespace tarvelin
