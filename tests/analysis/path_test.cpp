// The tester's real path (path resistance, drift, a precise class) in the tolerance and ADC analyses against
// the literal model of tests/support/path_reference.h: the margin, its pair and the verdict at the shunt the
// analysis chose, the order of the states, and the largest tolerance, on random rows; the plain settings'
// figures unchanged; the 8-value row that suits without a path and fails with one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

#include "analysis/adc_codes.h"
#include "analysis/margin_search.h"
#include "analysis/path_ends.h"
#include "analysis/tolerance.h"
#include "check/progress.h"
#include "reference/adc_reference.h"
#include "support/path_reference.h"

namespace tarvelin {
namespace {

using testing::referenceBands;
using testing::referenceCodes;
using testing::referenceMargin;

using Fixture = testing::PathAnalyses;

// A random row and random path settings: a path of up to a few ohms (sometimes none), a drift over a
// working range (sometimes none), a precise class on random conductors (sometimes none); at least one of
// them, so the path model is the one tested.
struct Case {
  std::vector<double> row;
  ToleranceSettings s;
};

Case randomCase(std::mt19937_64& random, int trial) {
  std::uniform_real_distribution<double> unit(0, 1);
  Case c;
  const int n = 2 + static_cast<int>(random() % 5);
  for (int k = 0; k < n; ++k) c.row.push_back(std::round(std::exp(4.5 + 5 * unit(random)) * 10) / 10);
  ToleranceSettings& s = c.s;
  s.resistorTolerance = 0.01 * unit(random);
  s.shuntTolerance = 0.001;
  s.supplyTolerance = trial % 4 == 0 ? 0.005 : 0;
  s.analyserError = trial % 5 == 0 ? 0 : 0.004 * unit(random);
  const int kinds = 1 + static_cast<int>(random() % 7);  // bit 0 path, bit 1 drift, bit 2 precise
  if (kinds & 1) {
    s.pathMin = trial % 3 == 0 ? 0 : 2 * unit(random);
    s.pathMax = s.pathMin + 3 * unit(random);
  }
  if (kinds & 2) {
    s.tempco = 100 * unit(random);
    s.shuntTempco = 25 * unit(random);
    s.temperatureMin = -40;
    s.temperatureMax = 25 + 60 * unit(random);
  }
  if (kinds & 4) {
    s.preciseTolerance = s.resistorTolerance / 10;
    // Not every conductor: then the row's class decides nothing, and every tolerance below 1 suits.
    s.preciseConductors = static_cast<uint32_t>(random() % ((uint32_t{1} << n) - 2)) + 1;
  }
  if (trial % 6 == 0) s.fixedShunt = std::exp(4 + 6 * unit(random));
  return c;
}

double smallestConnection(const std::vector<double>& row) {
  double sum = 0;
  for (double r : row) sum += 1 / r;
  return 1 / sum;
}

std::vector<double> shuntsOf(const Case& c) {
  if (c.s.fixedShunt) return {*c.s.fixedShunt};
  const double largest = *std::max_element(c.row.begin(), c.row.end());
  return reference::shuntGrid(smallestConnection(c.row) / 100, largest * 100, 60);
}

// The largest reference margin over the shunts, and whether any is positive.
double bestOnGrid(const Case& c, const ToleranceSettings& s) {
  double best = -INFINITY;
  for (double shunt : shuntsOf(c))
    best = std::max(best, referenceMargin(referenceBands(c.row, s, shunt)).margin);
  return best;
}

TEST(PathModel, VoltsAgreeWithTheLiteralModelOnRandomRows) {
  Fixture f;
  std::mt19937_64 random(28);
  int suitable = 0, unsuitable = 0, withTolerance = 0;
  for (int trial = 0; trial < 120; ++trial) {
    const Case c = randomCase(random, trial);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    const ToleranceResult r = f.volts(c.row, c.s);
    const double slack = 1e-9 * c.s.supplyVoltage;
    // At the analysis' shunt: the margin, the verdict and the pair of the literal model.
    const std::vector<testing::ReferenceBand> bands = referenceBands(c.row, c.s, r.shunt);
    const testing::ReferenceMargin at = referenceMargin(bands);
    EXPECT_NEAR(r.minMargin, at.margin, slack);
    if (std::abs(at.margin) > slack) {
      EXPECT_EQ(r.suitable, at.margin > 0);
    }
    const auto named = std::find_if(bands.begin(), bands.end(), [&](const testing::ReferenceBand& b) {
      return b.mask == r.tightest.larger;
    });
    ASSERT_TRUE(named + 1 < bands.end());
    EXPECT_EQ(named[1].mask, r.tightest.smaller);
    EXPECT_NEAR(named[1].readingLo - named[0].readingHi, at.margin, slack);
    // The bands the threshold table and the chart are made of: the same order and bounds.
    const std::vector<ConnectionBand> table = connectionBands(c.row, c.s, r.shunt);
    ASSERT_EQ(table.size(), bands.size());
    for (size_t k = 0; k < bands.size(); ++k) {
      EXPECT_EQ(table[k].mask, bands[k].mask) << k;
      EXPECT_NEAR(table[k].lo, bands[k].readingLo, slack);
      EXPECT_NEAR(table[k].hi, bands[k].readingHi, slack);
    }
    // No shunt tried is better than the analysis' (nor separates where it does not).
    const double grid = bestOnGrid(c, c.s);
    if (grid > slack) {
      EXPECT_TRUE(r.suitable);
      EXPECT_GE(r.minMargin, grid - slack);
    }
    // The largest tolerance holds where it is proven, and one shown step more holds nowhere.
    ToleranceSettings looser = c.s;
    if (r.maxResistorTolerance > 0) {
      ++withTolerance;
      looser.resistorTolerance = r.maxResistorTolerance;
      EXPECT_TRUE(f.volts(c.row, looser).suitable) << r.maxResistorTolerance;
      looser.resistorTolerance += margins::shownStep(r.maxResistorTolerance);
    } else {
      looser.resistorTolerance = 0;
    }
    EXPECT_LE(bestOnGrid(c, looser), slack) << looser.resistorTolerance;
    (r.suitable ? suitable : unsuitable) += 1;
  }
  EXPECT_GT(suitable, 10);
  EXPECT_GT(unsuitable, 10);
  EXPECT_GT(withTolerance, 20);
}

TEST(PathModel, CodesAgreeWithTheLiteralModelOnRandomRows) {
  Fixture f;
  std::mt19937_64 random(29);
  int suitable = 0, unsuitable = 0, withTolerance = 0;
  for (int trial = 0; trial < 100; ++trial) {
    const Case c = randomCase(random, trial);
    AdcSettings a;
    a.bits = 8 + static_cast<int>(random() % 7);
    a.error = std::uniform_real_distribution<>(0, 2)(random);
    a.gainError = trial % 2 ? 0.002 : 0;
    if (trial % 3 == 0) {
      a.reference = 4.096;
      a.referenceTolerance = 0.001;
    }
    // Now and then a standard shunt of E12 over the connections' decades (with a fixed one, that one).
    std::vector<double> grid = shuntsOf(c);
    const bool standard = trial % 5 == 1 && !c.s.fixedShunt;
    if (standard) {
      static constexpr double kE12[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
      std::vector<double> values;
      for (double decade = 1; decade < 1e7; decade *= 10)
        for (double v : kE12) values.push_back(v * decade);
      a.standardShunts = values;
      // Those well inside the shunts searched (the connections widened 100 times on both sides).
      const double lo = grid.front() * 1.01, hi = grid.back() / 1.01;
      grid.clear();
      for (double v : values)
        if (v >= lo && v <= hi) grid.push_back(v);
    }
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " bits " << a.bits << " standard " << standard);
    const AdcResult r = f.codes(c.row, c.s, a);
    if (standard) {
      EXPECT_TRUE(r.standardShunt);
      EXPECT_NE(std::find(a.standardShunts->begin(), a.standardShunts->end(), r.shunt),
                a.standardShunts->end());
    }
    const double slack = 1e-9 * std::ldexp(1.0, a.bits);
    const testing::ReferenceCodes at = referenceCodes(c.row, c.s, a, r.shunt);
    EXPECT_EQ(r.suitable, at.toldApart);
    EXPECT_NEAR(r.minMarginLsb, at.margin, slack);
    const size_t named = static_cast<size_t>(std::find(at.masks.begin(), at.masks.end(), r.tightest.larger) -
                                             at.masks.begin());
    ASSERT_LT(named + 1, at.masks.size());
    EXPECT_EQ(at.masks[named + 1], r.tightest.smaller);
    EXPECT_NEAR(at.xLo[named + 1] - at.xHi[named], at.margin, slack);
    const AdcCodes codes = adcCodes(c.row, c.s, a, r.shunt);
    ASSERT_EQ(codes.bands.size(), at.masks.size());
    for (size_t k = 0; k < at.masks.size(); ++k) {
      EXPECT_EQ(codes.bands[k].mask, at.masks[k]) << k;
      EXPECT_NEAR(codes.bands[k].xLo, at.xLo[k], slack);
      EXPECT_NEAR(codes.bands[k].xHi, at.xHi[k], slack);
    }
    bool anyGrid = false;
    double best = -INFINITY;
    for (double shunt : grid) {
      const testing::ReferenceCodes v = referenceCodes(c.row, c.s, a, shunt);
      if (!v.toldApart) continue;
      anyGrid = true;
      best = std::max(best, v.margin);
    }
    if (anyGrid) {
      EXPECT_TRUE(r.suitable);
      EXPECT_GE(r.minMarginLsb, best - slack);
    }
    (r.suitable ? suitable : unsuitable) += 1;
    // The largest tolerance of a standard shunt is that of the one chosen, not of every shunt.
    if (standard) continue;
    ToleranceSettings looser = c.s;
    if (r.maxResistorTolerance > 0) {
      ++withTolerance;
      ASSERT_TRUE(r.toleranceShunt);
      looser.resistorTolerance = r.maxResistorTolerance;
      EXPECT_TRUE(referenceCodes(c.row, looser, a, *r.toleranceShunt).toldApart);
      looser.resistorTolerance += margins::shownStep(r.maxResistorTolerance);
    } else {
      looser.resistorTolerance = 0;
    }
    for (double shunt : shuntsOf(c))
      EXPECT_FALSE(referenceCodes(c.row, looser, a, shunt).toldApart)
          << looser.resistorTolerance << " " << shunt;
  }
  EXPECT_GT(suitable, 10);
  EXPECT_GT(unsuitable, 10);
  EXPECT_GT(withTolerance, 20);
}

// Settings that name a path, a drift or a class but amount to none (no temperature span, no precise
// conductor, a class as loose as the row's with no path) give the plain figures: bit for bit where the
// model is the plain one's, to rounding where the same model goes through every connection's ends.
TEST(PathModel, SettingsThatAmountToNoPathGiveThePlainFigures) {
  Fixture f;
  const std::vector<double> row{1000, 2150, 4640, 10000, 21500};
  ToleranceSettings plain;
  plain.resistorTolerance = 0.002;
  plain.analyserError = 0.002;
  AdcSettings a;
  a.bits = 12;
  const ToleranceResult v0 = f.volts(row, plain);
  const AdcResult c0 = f.codes(row, plain, a);
  ASSERT_TRUE(v0.suitable);
  ToleranceSettings noSpan = plain;
  noSpan.tempco = 100;
  noSpan.shuntTempco = 50;
  ToleranceSettings noConductor = plain;
  noConductor.preciseTolerance = 0.0001;
  for (const ToleranceSettings& s : {noSpan, noConductor}) {
    const ToleranceResult v = f.volts(row, s);
    EXPECT_EQ(v.shunt, v0.shunt);
    EXPECT_EQ(v.minMargin, v0.minMargin);
    EXPECT_EQ(v.maxResistorTolerance, v0.maxResistorTolerance);
    EXPECT_EQ(v.maxAnalyserError, v0.maxAnalyserError);
    const AdcResult c = f.codes(row, s, a);
    EXPECT_EQ(c.shunt, c0.shunt);
    EXPECT_EQ(c.minMarginLsb, c0.minMarginLsb);
    EXPECT_EQ(c.maxResistorTolerance, c0.maxResistorTolerance);
    EXPECT_EQ(c.minAdcBits, c0.minAdcBits);
  }
  ToleranceSettings sameClass = plain;
  sameClass.preciseTolerance = plain.resistorTolerance;
  sameClass.preciseConductors = 0b101;
  const ToleranceResult v = f.volts(row, sameClass);
  EXPECT_NEAR(v.shunt, v0.shunt, 1e-6 * v0.shunt);
  EXPECT_NEAR(v.minMargin, v0.minMargin, 1e-12);
  EXPECT_EQ(v.tightest.larger, v0.tightest.larger);
  EXPECT_EQ(v.tightest.smaller, v0.tightest.smaller);
  const AdcResult c = f.codes(row, sameClass, a);
  EXPECT_NEAR(c.minMarginLsb, c0.minMarginLsb, 1e-6);
  EXPECT_EQ(c.suitable, c0.suitable);
}

// One order of the states serves every precise mask of a row: the figures are those of an analysis that
// builds its own, bit for bit, whatever the masks before; the nominal table is not needed then.
TEST(PathModel, AnOrderBuiltOnceServesEveryPreciseMask) {
  Fixture f;
  const std::vector<double> row{1000, 2000, 4000, 8000, 16000};
  const ConnectionValues values;
  ToleranceSettings s;
  s.resistorTolerance = 0.02;
  s.analyserError = 0.002;
  s.pathMax = 0.5;
  s.preciseTolerance = 0.002;
  PathEnds order(row, s, f.poll);
  AdcSettings a;
  a.bits = 12;
  int suitable = 0;
  for (uint32_t mask : {0u, 31u, 5u, 0u, 12u, 31u, 1u, 16u}) {
    SCOPED_TRACE(mask);
    s.preciseConductors = mask;
    const ToleranceResult own = f.volts(row, s);
    const ToleranceResult shared = analyseTolerance(values, row, s, order, f.poll);
    EXPECT_EQ(shared.shunt, own.shunt);
    EXPECT_EQ(shared.minMargin, own.minMargin);
    EXPECT_EQ(shared.maxResistorTolerance, own.maxResistorTolerance);
    EXPECT_EQ(shared.tightest.larger, own.tightest.larger);
    const AdcResult ownCodes = f.codes(row, s, a);
    const AdcResult sharedCodes = analyseAdc(values, row, s, a, order, f.poll);
    EXPECT_EQ(sharedCodes.shunt, ownCodes.shunt);
    EXPECT_EQ(sharedCodes.minMarginLsb, ownCodes.minMarginLsb);
    EXPECT_EQ(sharedCodes.minAdcBits, ownCodes.minAdcBits);
    // The verdict alone, as the search of the fewest precise conductors asks it.
    const ToleranceVerdict verdict = toleranceVerdict(values, row, s, order, f.poll);
    EXPECT_EQ(verdict.suitable, own.suitable);
    suitable += own.suitable;
    if (own.suitable) {
      EXPECT_EQ(verdict.shunt, own.shunt);
      EXPECT_EQ(verdict.margin, own.minMargin);
    }
    const AdcVerdict codes = adcVerdict(values, s, a, order, f.poll);
    EXPECT_EQ(codes.suitable, ownCodes.suitable);
    if (ownCodes.suitable) {
      EXPECT_EQ(codes.shunt, ownCodes.shunt);
      EXPECT_EQ(codes.minMarginLsb, ownCodes.minMarginLsb);
    }
  }
  EXPECT_GT(suitable, 0);
  EXPECT_LT(suitable, 8);
}

// A row long enough that the order is merged in chunks on several threads: the same figures on one thread
// and on many; a cancel stops the analyses.
TEST(PathModel, SameFiguresOnAnyThreadCountAndCancels) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(100, 200);
  std::vector<double> row(17);
  for (double& r : row) r = value(random);
  ToleranceSettings s;
  s.resistorTolerance = 1e-5;
  s.shuntTolerance = 0;
  s.analyserError = 1e-6;
  s.pathMax = 1e-6;
  s.preciseTolerance = 1e-6;
  s.preciseConductors = 0b1011;
  AdcSettings a;
  a.bits = 24;
  SilentProgress silent;
  std::atomic<bool> cancel{false};
  WorkPoll one(silent, cancel, 1), many(silent, cancel, 6);
  const ConnectionValues none;
  const ToleranceResult v1 = analyseTolerance(none, row, s, one);
  const ToleranceResult vn = analyseTolerance(none, row, s, many);
  EXPECT_EQ(v1.shunt, vn.shunt);
  EXPECT_EQ(v1.minMargin, vn.minMargin);
  EXPECT_EQ(v1.tightest.larger, vn.tightest.larger);
  EXPECT_EQ(v1.tightest.smaller, vn.tightest.smaller);
  EXPECT_EQ(v1.maxResistorTolerance, vn.maxResistorTolerance);
  EXPECT_EQ(v1.maxAnalyserError, vn.maxAnalyserError);
  const AdcResult c1 = analyseAdc(none, row, s, a, one);
  const AdcResult cn = analyseAdc(none, row, s, a, many);
  EXPECT_EQ(c1.shunt, cn.shunt);
  EXPECT_EQ(c1.minMarginLsb, cn.minMarginLsb);
  EXPECT_EQ(c1.maxResistorTolerance, cn.maxResistorTolerance);
  EXPECT_EQ(c1.minAdcBits, cn.minAdcBits);
  cancel = true;
  EXPECT_THROW(analyseTolerance(none, row, s, many), RunCancelled);
  EXPECT_THROW(analyseAdc(none, row, s, a, many), RunCancelled);
}

// The 8-value row at 0.1 % with a 0.05 % shunt, read by a 16-bit ratiometric ADC with 2 LSB of error across
// the fixed shunt 81.5481 Ω: about 10 LSB to spare with the resistors alone; 0 … 0.2 Ω of path per conductor
// makes the states of conductors 1 … 7 and 1 … 8 (what a short over the whole harness gives) share about 4
// codes.
TEST(PathModel, TheEightValueRowFailsWithItsPath) {
  Fixture f;
  const std::vector<double> row{162, 324, 649, 1300, 2610, 5230, 10500, 21000};
  ToleranceSettings s;
  s.resistorTolerance = 0.001;
  s.shuntTolerance = 0.0005;
  s.fixedShunt = 81.5481;
  AdcSettings a;
  a.bits = 16;
  a.error = 2;
  const AdcResult bare = f.codes(row, s, a);
  EXPECT_TRUE(bare.suitable);
  EXPECT_NEAR(bare.minMarginLsb, 10, 1);
  s.pathMax = 0.2;
  const AdcResult path = f.codes(row, s, a);
  EXPECT_FALSE(path.suitable);
  EXPECT_TRUE(path.overlap);
  EXPECT_EQ(path.tightest.larger, 0x7Fu);
  EXPECT_EQ(path.tightest.smaller, 0xFFu);
  const AdcCodes codes = adcCodes(row, s, a, path.shunt);
  auto band = [&](uint32_t mask) {
    return *std::find_if(codes.bands.begin(), codes.bands.end(),
                         [&](const AdcBand& b) { return b.mask == mask; });
  };
  const double shared = static_cast<double>(band(0x7F).codeHi) - static_cast<double>(band(0xFF).codeLo) + 1;
  EXPECT_NEAR(shared, 4, 1);
  // In volts across the same shunt (5 V, the analyser error of one 16-bit step) the path fails it too.
  s.analyserError = 5.0 / 65536 * 2;
  EXPECT_FALSE(f.volts(row, s).suitable);
  s.pathMax = 0;
  EXPECT_TRUE(f.volts(row, s).suitable);
}

}  // namespace
}  // namespace tarvelin
