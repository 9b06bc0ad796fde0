// The search on the ADC's code model: its bound never below the analysis' figure (whatever the reference),
// a part's figure never below its row's where the search prunes by it, the enumerated optimum found, and what
// would make a row suitable at its edge.
#include "suggest/adc_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "check/progress.h"
#include "suggest/e_series.h"
#include "suggest/series_search.h"
#include "support/subsets.h"

namespace tarvelin {
namespace {

struct Poll {
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll{sink, cancel};
};

// The row's whole result as the search keeps it: the evaluation with the fewest bits.
AdcResult kept(const AdcEvaluator& evaluator, const std::vector<double>& row, WorkPoll& poll) {
  AdcResult result = std::get<AdcResult>(evaluator.evaluate(row, poll));
  evaluator.addFewestBits(row, result, poll);
  return result;
}

// Random rows and chains: ratiometric and fixed references (the supply's and the reference's tolerances
// entering then), gain errors, offsets, free and standard shunts.
TEST(AdcEvaluator, BoundAndPartsHoldOnRandomRows) {
  Poll p;
  std::mt19937_64 random(7);
  const std::vector<double> series = seriesValues(ESeries::kE24, 100, 100000);
  const std::vector<double> shunts = seriesValues(ESeries::kE24, 0.01, 1e8);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  int suitableRows = 0, partsChecked = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 2 + static_cast<int>(random() % 5);
    std::vector<double> row;
    while (static_cast<int>(row.size()) < n) {
      const double v = series[random() % series.size()];
      if (std::find(row.begin(), row.end(), v) == row.end()) row.push_back(v);
    }
    std::sort(row.begin(), row.end());
    ToleranceSettings tolerance;
    tolerance.resistorTolerance = uniform(0, 0.03);
    tolerance.shuntTolerance = uniform(0, 0.01);
    tolerance.supplyTolerance = uniform(0, 0.02);
    tolerance.supplyVoltage = uniform(3, 12);
    AdcSettings adc;
    adc.bits = 6 + static_cast<int>(random() % 10);
    if (trial % 2) {
      adc.reference = tolerance.supplyVoltage * uniform(0.9, 1.5);
      adc.referenceTolerance = uniform(0, 0.01);
    }
    adc.error = uniform(0, 3);
    adc.gainError = uniform(0, 0.01);
    if (trial % 3 == 0) adc.standardShunts = shunts;
    const AdcEvaluator evaluator(tolerance, adc);
    const AdcResult result = kept(evaluator, row, p.poll);
    suitableRows += result.suitable;
    const double figure = result.maxResistorTolerance;
    EXPECT_GE(evaluator.bound(row, p.poll), figure) << trial;
    const std::vector<double> head(row.begin(), row.begin() + 2);
    EXPECT_GE(evaluator.bound(head, p.poll), figure) << trial;
    EXPECT_EQ(rankedFigures(evaluator.evaluate(row, p.poll)).maxResistorTolerance, figure);
    if (n >= 4 && evaluator.analysisBoundsSupersets()) {
      // The pruning takes a part's figure as a bound of the rows containing it.
      for (size_t drop = 0; drop < row.size(); ++drop) {
        std::vector<double> part = row;
        part.erase(part.begin() + static_cast<std::ptrdiff_t>(drop));
        EXPECT_GE(rankedFigures(evaluator.evaluate(part, p.poll)).maxResistorTolerance, figure)
            << trial << " drop " << drop;
        ++partsChecked;
      }
    }
  }
  EXPECT_GT(suitableRows, 10);
  EXPECT_GT(partsChecked, 50);
}

TEST(AdcEvaluator, SearchFindsTheEnumeratedOptimum) {
  Poll p;
  ToleranceSettings tolerance;
  tolerance.resistorTolerance = 0.005;
  for (bool standard : {false, true}) {
    AdcSettings adc;
    adc.bits = 8;
    if (standard) adc.standardShunts = seriesValues(ESeries::kE12, 0.1, 1e7);
    const AdcEvaluator evaluator(tolerance, adc);
    SearchSettings s;
    s.candidates = seriesValues(ESeries::kE12, 100, 1000);
    s.conductors = 3;
    s.count = 3;
    s.seconds = 60;
    std::vector<SuggestedRow> expected;
    testing::forEachSubset(s.candidates, 3, [&](const std::vector<double>& values) {
      SuggestedRow row{values, evaluator.evaluate(values, p.poll)};
      if (row.figures().maxResistorTolerance == 0)
        row.exactMargin = evaluator.exactMargin(values, row.result, p.poll);
      expected.push_back(row);
    });
    std::sort(expected.begin(), expected.end(), ranksBefore);
    std::atomic<bool> cancel{false};
    const SearchResult exhaustive = searchSeries(s, evaluator, cancel);
    EXPECT_TRUE(exhaustive.exhaustive);
    ASSERT_FALSE(exhaustive.rows.empty());
    // Scaled copies are one design: the search keeps one of them, so compare the figures.
    EXPECT_EQ(exhaustive.rows[0].figures().maxResistorTolerance, expected[0].figures().maxResistorTolerance);
    EXPECT_GT(expected[0].figures().maxResistorTolerance, 0);
    s.exhaustiveLimit = 0;
    s.maxRounds = 40;
    const SearchResult local = searchSeries(s, evaluator, cancel);
    ASSERT_FALSE(local.rows.empty());
    EXPECT_EQ(local.rows[0].figures().maxResistorTolerance, expected[0].figures().maxResistorTolerance)
        << standard;
  }
}

// The fewest bits are the analysis' own, and the row suits from them on; the shunt tolerance is the edge;
// there is never an analyser error.
TEST(AdcEvaluator, SuitabilityChangeIsTheEdge) {
  Poll p;
  const std::vector<double> row = {1000, 2200, 4700, 10000};
  ToleranceSettings tolerance;
  tolerance.resistorTolerance = 0.01;
  tolerance.shuntTolerance = 0.005;
  AdcSettings adc;
  adc.bits = 8;
  const AdcEvaluator evaluator(tolerance, adc);
  const AdcResult result = kept(evaluator, row, p.poll);
  ASSERT_FALSE(result.suitable);
  const std::optional<SuitabilityChange> change = evaluator.suitabilityChange(row, p.poll);
  ASSERT_TRUE(change);
  EXPECT_FALSE(change->analyserError);
  ASSERT_TRUE(change->adcBits);
  EXPECT_EQ(change->adcBits, result.minAdcBits);
  auto suits = [&](int bits, double ts) {
    AdcSettings a = adc;
    a.bits = bits;
    ToleranceSettings t = tolerance;
    t.shuntTolerance = ts;
    return rankedFigures(AdcEvaluator(t, a).evaluate(row, p.poll)).suitable;
  };
  EXPECT_TRUE(suits(*change->adcBits, tolerance.shuntTolerance));
  EXPECT_FALSE(suits(*change->adcBits - 1, tolerance.shuntTolerance));
  ASSERT_TRUE(change->shuntTolerance);
  const double ts = *change->shuntTolerance;
  EXPECT_LT(ts, tolerance.shuntTolerance);
  EXPECT_TRUE(suits(adc.bits, ts));
  EXPECT_FALSE(suits(adc.bits, ts + 2 * std::pow(10.0, std::floor(std::log10(ts)) - 2)));
}

}  // namespace
}  // namespace tarvelin
