// The series search under the tester's path and drift: the bounds it prunes by never below the analyses'
// figures (and proven by the literal model's ends), the parts of a row bounding it, and the best rows of a
// small space found as evaluating every row finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

#include "check/progress.h"
#include "suggest/adc_evaluator.h"
#include "suggest/e_series.h"
#include "suggest/series_search.h"
#include "suggest/tolerance_evaluator.h"
#include "support/path_reference.h"
#include "support/subsets.h"

namespace tarvelin {
namespace {

struct Poll {
  SilentProgress sink;
  std::atomic<bool> cancel{false};
  WorkPoll poll{sink, cancel};
};

// Whether some two states of `row` overlap at every shunt at the settings' tolerance, by the literal ends:
// the lower end of the one of larger middle value, times (1 - ts)(1 - ds), at most the upper end of the
// other, times (1 + ts)(1 + ds).
bool overlapsAtEveryShunt(const std::vector<double>& row, const ToleranceSettings& s) {
  const std::vector<testing::ReferenceBand> bands = testing::referenceBands(row, s, 1);
  const double p = (1 - s.shuntTolerance) * (1 - s.shuntDrift());
  const double q = (1 + s.shuntTolerance) * (1 + s.shuntDrift());
  for (const testing::ReferenceBand& x : bands)
    for (const testing::ReferenceBand& y : bands)
      if (x.mask != y.mask && x.middle >= y.middle && x.rLo * p <= y.rHi * q) return true;
  return false;
}

// Random rows of 10 Ω … 10 kΩ and paths from none to an analog switch's tens of ohms, equal ends or not,
// with and without a drift of resistors and shunt.
struct Case {
  std::vector<double> row;
  ToleranceSettings s;
};

Case randomCase(std::mt19937_64& random, int trial) {
  std::uniform_real_distribution<double> unit(0, 1);
  const std::vector<double> series = seriesValues(ESeries::kE24, 10, 10000);
  Case c;
  const int n = 2 + static_cast<int>(random() % 5);
  while (static_cast<int>(c.row.size()) < n) {
    const double v = series[random() % series.size()];
    if (std::find(c.row.begin(), c.row.end(), v) == c.row.end()) c.row.push_back(v);
  }
  std::sort(c.row.begin(), c.row.end());
  ToleranceSettings& s = c.s;
  s.resistorTolerance = 0.02 * unit(random);
  s.shuntTolerance = trial % 3 == 0 ? 0 : 0.005 * unit(random);
  s.supplyTolerance = trial % 4 == 0 ? 0.005 : 0;
  s.analyserError = trial % 5 == 0 ? 0 : 0.004 * unit(random);
  switch (trial % 5) {
    case 0:  // a drift alone
      break;
    case 1:
      s.pathMax = 2 * unit(random);
      break;
    case 2:
      s.pathMin = s.pathMax = 3 * unit(random);
      break;
    case 3:
      s.pathMin = 20 + 10 * unit(random);
      s.pathMax = s.pathMin + 20 * unit(random);
      break;
    default:
      s.pathMin = 0.1 * unit(random);
      s.pathMax = s.pathMin + 0.3 * unit(random);
      break;
  }
  if (trial % 5 == 0 || trial % 2 == 0) {
    s.tempco = 200 * unit(random);
    s.shuntTempco = trial % 3 == 0 ? 0 : 50 * unit(random);
    s.temperatureMin = -40;
    s.temperatureMax = 25 + 100 * unit(random);
  }
  return c;
}

// The bound, of the row and of a part of it, is never below the figure; where it is below 1 the literal
// ends overlap there (so no shunt separates at any larger tolerance); a part's figure, which the enumeration
// prunes by, bounds the row's; the screen's margin bounds the margin with exact resistors. Volts and codes,
// whose fewest bits, added after the ranking, are the whole analysis'.
TEST(PathSearch, BoundsHoldOnRandomRowsWithPathsAndDrifts) {
  Poll p;
  std::mt19937_64 random(28);
  int separating = 0, proven = 0, zeroBounds = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const Case c = randomCase(random, trial);
    AdcSettings adc;
    adc.bits = 8 + static_cast<int>(random() % 7);
    adc.error = trial % 2 ? 0.5 : 0;
    const ToleranceEvaluator volts(c.s);
    const AdcEvaluator codes(c.s, adc);
    const bool path = c.s.pathMin != 0 || c.s.pathMax != 0;
    EXPECT_EQ(volts.boundOfRatio(2).has_value(), !path);
    EXPECT_EQ(volts.scaleFree(), !path);
    if (trial % 4 == 0) {
      // The fewest bits added to a ranked result are those of the whole analysis.
      AdcResult ranked = std::get<AdcResult>(codes.evaluate(c.row, p.poll));
      codes.addFewestBits(c.row, ranked, p.poll);
      const ConnectionValues values(c.row, p.poll);
      EXPECT_EQ(ranked.minAdcBits, analyseAdc(values, c.row, c.s, adc, p.poll).minAdcBits) << trial;
    }
    for (const RowEvaluator* evaluator :
         {static_cast<const RowEvaluator*>(&volts), static_cast<const RowEvaluator*>(&codes)}) {
      const RowResult result = evaluator->evaluate(c.row, p.poll);
      const double figure = rankedFigures(result).maxResistorTolerance;
      separating += figure > 0;
      const double bound = evaluator->bound(c.row, p.poll);
      ASSERT_GE(bound, figure) << trial;
      const std::vector<double> head(c.row.begin(), c.row.begin() + 2);
      EXPECT_GE(evaluator->bound(head, p.poll), figure) << trial;
      if (bound < 1) {
        ToleranceSettings at = c.s;
        at.resistorTolerance = std::min(1.0, bound * (1 + 1e-6) + 1e-12);
        EXPECT_TRUE(overlapsAtEveryShunt(c.row, at)) << trial;
        ++proven;
      }
      if (c.row.size() >= 3 && evaluator->analysisBoundsSupersets())
        for (size_t drop = 0; drop < c.row.size(); ++drop) {
          std::vector<double> part = c.row;
          part.erase(part.begin() + static_cast<std::ptrdiff_t>(drop));
          const double own = rankedFigures(evaluator->evaluate(part, p.poll)).maxResistorTolerance;
          EXPECT_GE(own * 1.002 + 1e-5, figure) << trial << " drop " << drop;
        }
      const RowScreen screen = evaluator->screen(c.row, p.poll);
      EXPECT_EQ(screen.toleranceBound, bound);
      if (bound == 0) {
        ++zeroBounds;
        EXPECT_EQ(figure, 0);
        const double margin = evaluator->exactMargin(c.row, result, p.poll);
        if (screen.marginExact)
          EXPECT_EQ(screen.marginBound, margin) << trial;
        else
          EXPECT_GE(screen.marginBound, margin) << trial;
      }
    }
  }
  EXPECT_GT(separating, 100);
  EXPECT_GT(proven, 300);
  EXPECT_GT(zeroBounds, 10);
}

// A drift folds into the ratio bound exactly: at the bound r (1 - tr)(1 - d)(1 - ts)(1 - ds) equals (1 + tr)
// (1 + d)(1 + ts)(1 + ds); a path that all but vanishes leaves the path's bound at the drift's.
TEST(PathSearch, DriftFoldsIntoTheRatioBoundAndAVanishingPathKeepsIt) {
  Poll p;
  ToleranceSettings s;
  s.shuntTolerance = 0.002;
  s.tempco = 100;
  s.shuntTempco = 20;
  s.temperatureMin = -40;
  s.temperatureMax = 85;
  const double d = s.drift(), ds = s.shuntDrift();
  for (double r : {1.02, 1.05, 1.3}) {
    const double t = toleranceLimitOfRatio(r, s);
    ASSERT_GT(t, 0);
    EXPECT_NEAR(r * (1 - t) * (1 - d) * (1 - s.shuntTolerance) * (1 - ds),
                (1 + t) * (1 + d) * (1 + s.shuntTolerance) * (1 + ds), 1e-12);
  }
  EXPECT_EQ(toleranceLimitOfRatio(1.01, s), 0);  // the drift alone overlaps such neighbours
  ToleranceSettings plain;
  plain.shuntTolerance = 0.002;
  EXPECT_EQ(toleranceLimitOfRatio(1.05, plain), toleranceLimitOfRatio(1.05, 0.002));

  const std::vector<double> row = {162, 324, 649, 1300, 2610, 5230};
  const ToleranceEvaluator drift(s);
  ToleranceSettings slight = s;
  slight.pathMax = 1e-9;
  EXPECT_NEAR(ToleranceEvaluator(slight).bound(row, p.poll), drift.bound(row, p.poll), 1e-9);
}

// Every row of a small space evaluated and ranked: the search finds the same best rows, in volts with a
// path and drift and in codes with a path; with a path no row stands for its scaled copies (10 … 100 Ω and
// 100 Ω … 1 kΩ rows differ in their figures), so the ranks are those of all rows.
TEST(PathSearch, SearchUnderAPathFindsTheBestOfEveryRow) {
  Poll p;
  ToleranceSettings volts;
  volts.resistorTolerance = 0.01;
  volts.pathMin = 0.5;
  volts.pathMax = 2;
  volts.tempco = 50;
  volts.temperatureMin = 0;
  volts.temperatureMax = 70;
  ToleranceSettings codes;
  codes.resistorTolerance = 0.005;
  codes.pathMax = 1;
  AdcSettings adc;
  adc.bits = 10;
  const ToleranceEvaluator voltsEvaluator(volts);
  const AdcEvaluator codesEvaluator(codes, adc);
  for (const RowEvaluator* evaluator : {static_cast<const RowEvaluator*>(&voltsEvaluator),
                                        static_cast<const RowEvaluator*>(&codesEvaluator)}) {
    SearchSettings s;
    s.candidates = seriesValues(ESeries::kE12, 10, 1000);
    s.conductors = 3;
    s.count = 3;
    s.seconds = 60;
    std::vector<SuggestedRow> expected;
    testing::forEachSubset(s.candidates, 3, [&](const std::vector<double>& values) {
      SuggestedRow row{values, evaluator->evaluate(values, p.poll)};
      if (row.figures().maxResistorTolerance == 0)
        row.exactMargin = evaluator->exactMargin(values, row.result, p.poll);
      expected.push_back(row);
    });
    std::sort(expected.begin(), expected.end(), ranksBefore);
    ASSERT_GT(expected[0].figures().maxResistorTolerance, 0);
    std::atomic<bool> cancel{false};
    const SearchResult exhaustive = searchSeries(s, *evaluator, cancel);
    EXPECT_TRUE(exhaustive.exhaustive);
    ASSERT_EQ(exhaustive.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(exhaustive.rows[i].values, expected[i].values) << i;
      EXPECT_EQ(exhaustive.rows[i].scaledCopies, 0);
    }
    s.exhaustiveLimit = 0;
    s.maxRounds = 40;
    const SearchResult local = searchSeries(s, *evaluator, cancel);
    ASSERT_FALSE(local.rows.empty());
    EXPECT_EQ(local.rows[0].values, expected[0].values);
  }
}

}  // namespace
}  // namespace tarvelin
