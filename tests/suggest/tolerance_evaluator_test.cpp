// The search on the tolerance analysis itself: its bound never below the analysis's figure, and the
// enumerated optimum found by both methods.
#include "suggest/tolerance_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "check/progress.h"
#include "common/failure.h"
#include "suggest/e_series.h"
#include "suggest/series_search.h"
#include "support/subsets.h"

namespace tarvelin {
namespace {

std::vector<SuggestedRow> allRowsRanked(const std::vector<double>& candidates, int n,
                                        const ToleranceEvaluator& evaluator, double* boundSlack) {
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  std::vector<SuggestedRow> rows;
  testing::forEachSubset(candidates, n, [&](const std::vector<double>& values) {
    SuggestedRow row{values, evaluator.evaluate(values, poll)};
    *boundSlack =
        std::min(*boundSlack, evaluator.bound(row.values, poll) - row.figures().maxResistorTolerance);
    // A part of the row bounds it too.
    std::vector<double> part(row.values.begin(), row.values.begin() + 2);
    *boundSlack = std::min(*boundSlack, evaluator.bound(part, poll) - row.figures().maxResistorTolerance);
    rows.push_back(row);
  });
  std::sort(rows.begin(), rows.end(), ranksBefore);
  return rows;
}

TEST(ToleranceEvaluator, SearchFindsTheEnumeratedOptimumAndTheBoundHolds) {
  struct Case {
    ESeries series;
    double low, high;
    int n;
    ToleranceSettings tolerance;
  };
  ToleranceSettings loose;
  loose.resistorTolerance = 0.02;
  loose.shuntTolerance = 0.005;
  loose.supplyTolerance = 0.002;
  loose.analyserError = 0.02;
  loose.supplyVoltage = 3.3;
  ToleranceSettings exact;
  exact.resistorTolerance = 0.001;
  exact.shuntTolerance = 0;
  exact.analyserError = 0;
  for (const Case& c : {Case{ESeries::kE6, 100, 1000, 3, {}}, Case{ESeries::kE12, 100, 1000, 4, loose},
                        Case{ESeries::kE24, 1000, 10000, 3, exact}}) {
    ToleranceEvaluator evaluator(c.tolerance);
    SearchSettings s;
    s.candidates = seriesValues(c.series, c.low, c.high);
    s.conductors = c.n;
    s.count = 3;
    s.seconds = 60;
    double slack = 1;
    std::vector<SuggestedRow> expected = allRowsRanked(s.candidates, c.n, evaluator, &slack);
    EXPECT_GE(slack, 0) << seriesName(c.series);
    std::atomic<bool> cancel{false};
    SearchResult exhaustive = searchSeries(s, evaluator, cancel);
    EXPECT_TRUE(exhaustive.exhaustive);
    ASSERT_EQ(exhaustive.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(exhaustive.rows[i].values, expected[i].values);
    s.exhaustiveLimit = 0;
    s.maxRounds = 40;
    SearchResult local = searchSeries(s, evaluator, cancel);
    ASSERT_FALSE(local.rows.empty());
    EXPECT_EQ(local.rows[0].values, expected[0].values) << seriesName(c.series) << " n=" << c.n;
    EXPECT_EQ(local.rows[0].figures().maxResistorTolerance, expected[0].figures().maxResistorTolerance);
  }
}

// The screen's bound is bound()'s; for rows it gives no tolerance the analysis finds none, and its margin is
// the exact-resistor margin bit for bit where it says so, never below it elsewhere. Every row of a small
// space and rows of 10 and 12 values, where most rows fall in the exact case; with ts = 0 connections of
// equal value (100 and 150 || 300) take the bound.
TEST(ToleranceEvaluator, ScreenGivesTheExactMarginOrBoundsIt) {
  ToleranceSettings loose;
  loose.shuntTolerance = 0.005;
  loose.supplyTolerance = 0.002;
  loose.analyserError = 0.02;
  loose.supplyVoltage = 3.3;
  ToleranceSettings exactShunt;
  exactShunt.shuntTolerance = 0;
  exactShunt.analyserError = 0;
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  for (const ToleranceSettings& settings : {ToleranceSettings{}, loose, exactShunt}) {
    ToleranceEvaluator evaluator(settings);
    int exact = 0, bounded = 0;
    auto check = [&](const std::vector<double>& row) {
      const RowScreen screen = evaluator.screen(row, poll);
      EXPECT_EQ(screen.toleranceBound, evaluator.bound(row, poll));
      if (screen.toleranceBound > 0) return;
      const RowResult result = evaluator.evaluate(row, poll);
      EXPECT_EQ(rankedFigures(result).maxResistorTolerance, 0);
      const double margin = evaluator.exactMargin(row, result, poll);
      if (screen.marginExact) {
        ++exact;
        EXPECT_EQ(screen.marginBound, margin) << row.front() << " … " << row.back();
      } else {
        ++bounded;
        EXPECT_GE(screen.marginBound, margin) << row.front() << " … " << row.back();
      }
    };
    testing::forEachSubset(seriesValues(ESeries::kE6, 100, 10000), 5, check);
    check({100, 150, 300});
    const std::vector<double> e24 = seriesValues(ESeries::kE24, 100, 100000);
    for (int n : {10, 12})
      for (size_t start = 0; start + 2 * n <= e24.size(); start += 5) {
        std::vector<double> row;
        for (int i = 0; i < n; ++i) row.push_back(e24[start + 2 * i + (i * 7 % 3 == 0)]);
        check(row);
      }
    EXPECT_GT(settings.shuntTolerance > 0 ? exact : bounded, 0);
  }
}

// What would make an unsuitable row suitable is the edge itself: the row suits at the figure, not a step
// beyond it (two steps of the shown digits for the shunt tolerance, 1 % for the analyser error); and where
// no shunt or no analyser would do, there is no figure. The row tolerates 0.192 % at ts 0.1 %, e 1 mV.
TEST(ToleranceEvaluator, SuitabilityChangeIsTheEdge) {
  const std::vector<double> row = {430, 910, 1800, 3600, 7500, 15000, 30000};
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll(sink, cancel);
  struct Case {
    double shunt, error;
    bool shuntHelps, analyserHelps;
  };
  for (const Case& c : {Case{0.002, 0.001, true, false}, Case{0.001, 0.05, false, true}}) {
    ToleranceSettings settings;
    settings.resistorTolerance = 0.0015;
    settings.shuntTolerance = c.shunt;
    settings.analyserError = c.error;
    ToleranceEvaluator evaluator(settings);
    ASSERT_FALSE(rankedFigures(evaluator.evaluate(row, poll)).suitable);
    std::optional<SuitabilityChange> change = evaluator.suitabilityChange(row, poll);
    ASSERT_TRUE(change);
    EXPECT_FALSE(change->adcBits);
    auto suits = [&](double ts, double e) {
      ToleranceSettings s = settings;
      s.shuntTolerance = ts;
      s.analyserError = e;
      return rankedFigures(ToleranceEvaluator(s).evaluate(row, poll)).suitable;
    };
    if (c.shuntHelps) {
      ASSERT_TRUE(change->shuntTolerance);
    }
    if (c.analyserHelps) {
      ASSERT_TRUE(change->analyserError);
    }
    if (change->shuntTolerance) {
      const double ts = *change->shuntTolerance;
      EXPECT_LT(ts, c.shunt);
      EXPECT_TRUE(suits(ts, c.error));
      EXPECT_FALSE(suits(ts + 2 * std::pow(10.0, std::floor(std::log10(ts)) - 2), c.error));
    } else {
      EXPECT_FALSE(suits(0, c.error));
    }
    if (change->analyserError) {
      EXPECT_TRUE(suits(c.shunt, *change->analyserError * 0.99));
      EXPECT_FALSE(suits(c.shunt, *change->analyserError * 1.01));
    } else {
      EXPECT_FALSE(suits(c.shunt, 0));
    }
  }
}

// A stock table gives every positive number in it once, ascending, inside the range; headers, notes, zero
// and negative numbers, blank lines and cells are passed over.
TEST(ToleranceEvaluator, StockValuesFromATable) {
  const std::string path = ::testing::TempDir() + "stock.csv";
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(file);
    std::fputs("Номинал,Количество\n4700,12\n\n1000,-5,,,,2200\nнет,0,1e9\n1000,4700,330\n", file);
    std::fclose(file);
  }
  EXPECT_EQ(stockValues(path, 100, 1e6, "."), (std::vector<double>{330, 1000, 2200, 4700}));
  EXPECT_EQ(stockValues(path, 1, 1e10, "."), (std::vector<double>{12, 330, 1000, 2200, 4700, 1e9}));
  EXPECT_THROW(stockValues(path + ".missing", 1, 10, "."), FailureError);
}

// A stock table saved under Russian regional settings: ";" between cells and decimal commas, whatever the
// program's own regional separator; the header with its comma in a cell does not make it a "," file.
TEST(ToleranceEvaluator, StockValuesFromASemicolonTable) {
  const std::string path = ::testing::TempDir() + "stock_semicolon.csv";
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(file);
    std::fputs("Номинал, Ом;Количество\r\n4,7;12\r\n2200,5;3\r\n1 000;\"0,5\"\r\n", file);
    std::fclose(file);
  }
  for (const char* separator : {".", ","})
    EXPECT_EQ(stockValues(path, 0.1, 1e6, separator), (std::vector<double>{0.5, 3, 4.7, 12, 1000, 2200.5}))
        << separator;
}

}  // namespace
}  // namespace tarvelin
