// The search on the tolerance analysis itself: its bound never below the analysis's figure, and the
// enumerated optimum found by both methods.
#include "suggest/tolerance_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "check/progress.h"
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
    *boundSlack = std::min(*boundSlack, evaluator.bound(row.values, poll) - row.figures.maxResistorTolerance);
    // A part of the row bounds it too.
    std::vector<double> part(row.values.begin(), row.values.begin() + 2);
    *boundSlack = std::min(*boundSlack, evaluator.bound(part, poll) - row.figures.maxResistorTolerance);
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
    EXPECT_EQ(local.rows[0].figures.maxResistorTolerance, expected[0].figures.maxResistorTolerance);
  }
}

}  // namespace
}  // namespace tarvelin
