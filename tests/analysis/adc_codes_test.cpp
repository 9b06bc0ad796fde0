// The ADC code analysis against the literal reference (every state from its mask, a dense shunt grid, the
// formulas as written) on random rows, and its thresholds, open state, standard and fixed shunts.
#include "analysis/adc_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <random>

#include "analysis/margin_search.h"
#include "check/progress.h"
#include "reference/adc_reference.h"

namespace tarvelin {
namespace {

using reference::adcStates;
using reference::adcVerdict;

// The poll is built from the sink and the cancel flag, so it must stay declared after both:
// members are initialised in declaration order. One fixture serves several analyses in a row.
struct Fixture {
  SilentProgress silent;
  std::atomic<bool> cancel{false};
  WorkPoll poll{silent, cancel, 2};
  AdcResult analyse(const std::vector<double>& row, const ToleranceSettings& t, const AdcSettings& a) {
    const ConnectionValues values(row, poll);
    return analyseAdc(values, row, t, a, poll);
  }
};

// Whether some shunt of the grid tells every pair apart.
bool someGridShunt(const std::vector<reference::AdcState>& states, const std::vector<double>& grid,
                   const ToleranceSettings& t, const AdcSettings& a, int bits, double tr,
                   double* bestMargin) {
  // The scan goes on after a hit because `bestMargin` needs the largest margin of the whole grid.
  // Only shunts that tell every pair apart count towards it. The caller sets its starting value,
  // and null skips it.
  bool any = false;
  for (double s : grid) {
    const reference::AdcVerdict v = adcVerdict(states, t, a, bits, tr, s);
    if (v.toldApart) {
      any = true;
      if (bestMargin) *bestMargin = std::max(*bestMargin, v.margin);
    }
  }
  return any;
}

TEST(AdcCodes, AgreesWithTheLiteralReferenceOnRandomRows) {
  Fixture f;
  std::mt19937 random(19);
  int suitable = 0, unsuitable = 0;
  for (int trial = 0; trial < 60; ++trial) {
    // Rows have 2 to 5 resistors of about 55 to 60000, rounded to whole values.
    const int n = 2 + static_cast<int>(random() % 4);
    std::vector<double> row;
    for (int k = 0; k < n; ++k)
      row.push_back(std::round(std::exp(std::uniform_real_distribution<>(4, 11)(random))));
    ToleranceSettings t;
    t.resistorTolerance = std::uniform_real_distribution<>(0, 0.03)(random);
    t.shuntTolerance = 0.001;
    // Supply tolerance and a reference of its own come together on every third trial, gain error
    // on every second, so six consecutive trials cover each combination of the two.
    t.supplyTolerance = trial % 3 == 0 ? 0.01 : 0;
    AdcSettings a;
    a.bits = 6 + static_cast<int>(random() % 7);
    a.error = std::uniform_real_distribution<>(0, 2)(random);
    a.gainError = trial % 2 ? 0.002 : 0;
    if (trial % 3 == 0) {
      a.reference = 4.096;
      a.referenceTolerance = 0.001;
    }
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " n " << n << " bits " << a.bits);
    const AdcResult r = f.analyse(row, t, a);
    const auto states = adcStates(row);
    // The reference judges the analysis at the shunt the analysis chose, so verdict and margin are
    // checked apart from how good that choice is.
    const reference::AdcVerdict at = adcVerdict(states, t, a, a.bits, t.resistorTolerance, r.shunt);
    EXPECT_EQ(r.suitable, at.toldApart);
    EXPECT_NEAR(r.minMarginLsb, at.margin, 1e-9 * std::ldexp(1.0, a.bits));
    EXPECT_EQ(r.overlap.has_value(), !r.suitable);

    const double lo = row.size() ? *std::min_element(row.begin(), row.end()) : 1;
    // 1 / sum is the resistance of the whole row in parallel. For a row of 1000 and 1000 it is
    // 500, and the grid runs from 5 to 100000.
    double sum = 0;
    for (double v : row) sum += 1 / v;
    const std::vector<double> grid = reference::shuntGrid(1 / sum / 100, lo * 100, 400);
    double gridBest = -INFINITY;
    const bool anyGrid = someGridShunt(states, grid, t, a, a.bits, t.resistorTolerance, &gridBest);
    // The check goes one way: a hit on the grid obliges the analysis to find a shunt at least as
    // good, but a grid without hits proves nothing, as a suitable shunt may lie between its
    // points.
    if (anyGrid) {
      EXPECT_TRUE(r.suitable);
      EXPECT_GE(r.minMarginLsb, gridBest - 1e-9 * std::ldexp(1.0, a.bits));
    }
    (r.suitable ? suitable : unsuitable) += 1;

    // The largest tolerance is bounded from both sides: it holds at its own shunt, and one shown
    // step more fails at every grid shunt. Zero means that even exact resistors fail on the whole
    // grid.
    if (r.maxResistorTolerance > 0) {
      ASSERT_TRUE(r.toleranceShunt);
      EXPECT_TRUE(adcVerdict(states, t, a, a.bits, r.maxResistorTolerance, *r.toleranceShunt).toldApart);
      const double next = r.maxResistorTolerance + margins::shownStep(r.maxResistorTolerance);
      EXPECT_FALSE(someGridShunt(states, grid, t, a, a.bits, next, nullptr)) << r.maxResistorTolerance;
    } else {
      EXPECT_FALSE(someGridShunt(states, grid, t, a, a.bits, 0, nullptr));
    }
    if (r.minAdcBits) {
      // One bit fewer must fail on the grid; the guard keeps the reference from being asked about
      // 0 bits.
      if (*r.minAdcBits > 1) {
        EXPECT_FALSE(someGridShunt(states, grid, t, a, *r.minAdcBits - 1, t.resistorTolerance, nullptr));
      }
      // A suitable row already works with the given bits, so the minimum cannot exceed them.
      EXPECT_LE(*r.minAdcBits, r.suitable ? a.bits : 32);
    }
  }
  // Without enough rows of both verdicts, the checks above could pass while hardly exercising one
  // of them.
  EXPECT_GT(suitable, 5);
  EXPECT_GT(unsuitable, 5);
}

// The figures of a free shunt against the literal model: the verdict and margin at the shunt named, a
// dense search that finds no better told-apart shunt, no shunt of the grid one shown step above the largest
// tolerance, and none with one bit fewer. Returns whether the shunt found has a margin below 1 LSB (where
// only the integer rule, not the margin, tells the pairs apart).
bool checkAgainstDenseSearch(Fixture& f, const std::vector<double>& row, const ToleranceSettings& t,
                             const AdcSettings& a, int perDecade) {
  const AdcResult r = f.analyse(row, t, a);
  const auto states = adcStates(row);
  const double slack = 1e-9 * std::ldexp(1.0, a.bits);
  const reference::AdcVerdict at = adcVerdict(states, t, a, a.bits, t.resistorTolerance, r.shunt);
  EXPECT_EQ(r.suitable, at.toldApart);
  EXPECT_NEAR(r.minMarginLsb, at.margin, slack);
  double sum = 0;
  for (double v : row) sum += 1 / v;
  const double largest = *std::max_element(row.begin(), row.end());
  const std::vector<double> grid = reference::shuntGrid(1 / sum / 1e4, largest * 100, perDecade);
  const reference::AdcSearch dense = reference::adcSearch(states, t, a, a.bits, t.resistorTolerance, grid);
  if (dense.any) {
    EXPECT_TRUE(r.suitable) << "told apart at " << dense.shunt;
    EXPECT_GE(r.minMarginLsb, dense.best - slack) << "better at " << dense.shunt;
  }
  if (r.maxResistorTolerance > 0) {
    EXPECT_TRUE(r.toleranceShunt &&
                adcVerdict(states, t, a, a.bits, r.maxResistorTolerance, *r.toleranceShunt).toldApart);
    const double next = r.maxResistorTolerance + margins::shownStep(r.maxResistorTolerance);
    EXPECT_FALSE(reference::adcSearch(states, t, a, a.bits, next, grid).any) << r.maxResistorTolerance;
  } else {
    EXPECT_FALSE(reference::adcSearch(states, t, a, a.bits, 0, grid).any);
  }
  if (r.minAdcBits && *r.minAdcBits > 1) {
    EXPECT_FALSE(reference::adcSearch(states, t, a, *r.minAdcBits - 1, t.resistorTolerance, grid).any);
  }
  if (r.suitable) {
    EXPECT_TRUE(r.minAdcBits && *r.minAdcBits <= a.bits);
  }
  return r.suitable && r.minMarginLsb < 1;
}

TEST(AdcCodes, AFreeShuntAgreesWithADenseLiteralSearchAt16To24Bits) {
  Fixture f;
  std::mt19937 random(7);
  int belowOneLsb = 0;
  for (int trial = 0; trial < 24; ++trial) {
    // Two values a share delta apart (and maybe a third), with resistors near the tolerance at which they
    // overlap: margins of a few LSB or below at these resolutions.
    const double v = std::round(std::exp(std::uniform_real_distribution<>(5, 10)(random)));
    const double delta = std::exp(std::uniform_real_distribution<>(std::log(1e-5), std::log(1e-2))(random));
    std::vector<double> row{v, v * (1 + delta)};
    if (trial % 2) row.push_back(std::round(std::exp(std::uniform_real_distribution<>(5, 10)(random))));
    const int n = static_cast<int>(row.size());
    ToleranceSettings t;
    AdcSettings a;
    a.bits = 16 + static_cast<int>(random() % 9);
    t.resistorTolerance = delta / 2 * std::uniform_real_distribution<>(0.9, 1)(random);
    t.shuntTolerance = 0;
    a.error = std::array<double, 4>{0, 0.5, 1, 2}[random() % 4];
    a.gainError = trial % 3 == 0 ? 1e-4 : 0;
    if (trial % 4 == 1) a.reference = 2.5;  // below the supply: the top states read full scale
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " n " << n << " bits " << a.bits << " tr "
                                      << t.resistorTolerance << " E " << a.error);
    belowOneLsb += checkAgainstDenseSearch(f, row, t, a, 2000);
  }
  EXPECT_GT(belowOneLsb, 0);  // the walk over the codes was needed somewhere
}

// Rows whose readings reach full scale, and rows whose best shunt lies where a window of codes around the
// middle of the searched shunts never looked.
TEST(AdcCodes, FullScaleAndHighResolutionCases) {
  struct Case {
    const char* name;
    std::vector<double> row;
    double tr, ts, gain, error, voltage;
    int bits;
    std::optional<double> reference, fixed;
    bool suitable;
    double marginFrom, marginTo;  // LSB
    std::optional<int> fewestBits;
  };
  const std::vector<double> four{1000, 2200, 4700, 10000};
  const std::vector<double> nine{6800, 220000, 22, 220, 22000, 68000, 2200, 68, 680};
  const Case cases[] = {
      // «1 2 3 4» reads full scale above about 161 ohms: the margin there is 1023 - x_hi(«1 2 3»).
      {"reference 1.1 V", four, 0.01, 0.001, 0, 1, 5, 10, 1.1, {}, true, 26.6, 26.7, {}},
      {"at the shunt named before", four, 0.0105, 0.001, 0, 1, 5, 10, 1.1, 166.888, false, -1, 0, {}},
      {"reference 1 V", four, 0.01, 0.001, 0, 1, 5, 12, 1.0, {}, true, 115.4, 115.6, {}},
      {"reference 3.3 V, supply 5 V", four, 0.01, 0.001, 0, 1, 5, 10, 3.3, {}, true, 12, 13, 8},
      {"two values at 17 bits", {620, 2400}, 0.033, 0.006, 0.0075, 2, 5, 17, {}, {}, true, 4032, 4033, {}},
      {"nine values at 20 bits", nine, 2.12e-5, 9.8e-6, 0, 0.5, 5, 20, {}, {}, true, 0, 1, 20},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToleranceSettings t;
    t.resistorTolerance = c.tr;
    t.shuntTolerance = c.ts;
    t.supplyVoltage = c.voltage;
    t.fixedShunt = c.fixed;
    AdcSettings a;
    a.bits = c.bits;
    a.error = c.error;
    a.gainError = c.gain;
    a.reference = c.reference;
    const AdcResult r = f.analyse(c.row, t, a);
    EXPECT_EQ(r.suitable, c.suitable);
    EXPECT_GE(r.minMarginLsb, c.marginFrom);
    EXPECT_LE(r.minMarginLsb, c.marginTo);
    if (c.fewestBits) {
      EXPECT_EQ(r.minAdcBits, c.fewestBits);
    }
    if (!c.fixed) checkAgainstDenseSearch(f, c.row, t, a, c.row.size() > 4 ? 500 : 20000);
  }
}

TEST(AdcCodes, StatesAtFullScaleReadTheTopCode) {
  // Above about 161 ohms the top state reads only code 1023; at 166.888 ohms «1 2 3» reaches it too.
  const std::vector<double> row{1000, 2200, 4700, 10000};
  ToleranceSettings t;
  t.resistorTolerance = 0.0105;
  AdcSettings a;
  a.bits = 10;
  a.reference = 1.1;
  const AdcCodes codes = adcCodes(row, t, a, 166.888);
  const AdcBand& top = codes.bands.back();
  const AdcBand& below = codes.bands[codes.bands.size() - 2];
  EXPECT_EQ(top.mask, 15u);
  EXPECT_EQ(top.codeLo, 1023u);
  EXPECT_EQ(top.codeHi, 1023u);
  EXPECT_EQ(below.codeHi, 1023u);
  EXPECT_EQ(codes.thresholds.back(), 1023u);
  t.fixedShunt = 166.888;
  Fixture f;
  const AdcResult r = f.analyse(row, t, a);
  ASSERT_TRUE(r.overlap);
  EXPECT_EQ(r.overlap->larger, 7u);
  EXPECT_EQ(r.overlap->smaller, 15u);
  EXPECT_EQ(r.minMarginLsb, 0);  // both read full scale
}

TEST(AdcCodes, CodesAndThresholdsFollowTheFormulas) {
  const std::vector<double> row{1000, 2200, 4700};
  ToleranceSettings t;
  AdcSettings a;
  a.bits = 10;
  a.error = 1.5;
  const double shunt = 1800;
  const AdcCodes codes = adcCodes(row, t, a, shunt);
  const auto states = adcStates(row);
  ASSERT_EQ(codes.bands.size(), states.size());
  ASSERT_EQ(codes.thresholds.size(), states.size() - 1);
  EXPECT_EQ(codes.bands[0].mask, 0u);
  EXPECT_EQ(codes.bands[0].codeLo, 0u);
  EXPECT_EQ(codes.bands[0].codeHi, 1u);  // floor(E)
  for (size_t k = 0; k < states.size(); ++k) {
    EXPECT_EQ(codes.bands[k].mask, states[k].mask);
    const double lo = reference::adcLo(t, a, a.bits, t.resistorTolerance, shunt, states[k].value);
    const double hi = reference::adcHi(t, a, a.bits, t.resistorTolerance, shunt, states[k].value);
    // The clamp comes before the cast because converting a negative double to an unsigned integer
    // is undefined. With 10 bits the top code is 1023.
    EXPECT_EQ(codes.bands[k].codeLo, static_cast<uint32_t>(std::clamp(std::floor(lo), 0.0, 1023.0)));
    EXPECT_EQ(codes.bands[k].codeHi, static_cast<uint32_t>(std::clamp(std::floor(hi), 0.0, 1023.0)));
    if (k + 1 < states.size()) {
      const uint32_t th = codes.thresholds[k];
      EXPECT_GT(th, codes.bands[k].codeHi);
      EXPECT_LE(th, codes.bands[k + 1].codeLo);
      // The midpoint rounds up, so a threshold is the first code of the upper band's side. Between
      // codes 4 and 5 it is (4 + 5 + 1) / 2 = 5; rounding down would give 4, which still belongs
      // to the lower band.
      EXPECT_EQ(th, (codes.bands[k].codeHi + codes.bands[k + 1].codeLo + 1) / 2);
    }
  }
  // Readings beyond full scale read the top code; below zero, code 0.
  EXPECT_EQ(adcCode(5000, 12), 4095u);
  EXPECT_EQ(adcCode(-3, 12), 0u);
  // Codes are cut down, not rounded to the nearest.
  EXPECT_EQ(adcCode(4094.99, 12), 4094u);
  EXPECT_EQ(adcFullScale(32), 0xFFFFFFFFu);
}

TEST(AdcCodes, TheOpenStateIsAPairOfItsOwn) {
  // A large offset: the open state's codes reach the first connection's at any shunt of few bits.
  Fixture f;
  const std::vector<double> row{100000, 220000};
  ToleranceSettings t;
  AdcSettings a;
  a.bits = 4;
  a.error = 3;
  t.fixedShunt = 1000;  // the first connection reads about 0.2 LSB
  const AdcResult r = f.analyse(row, t, a);
  ASSERT_TRUE(r.overlap);
  EXPECT_EQ(r.overlap->larger, 0u);
  EXPECT_EQ(r.shunt, 1000);
  EXPECT_FALSE(r.suitable);
}

TEST(AdcCodes, AStandardShuntIsOneOfTheGivenValuesWithTheFiguresAtIt) {
  Fixture f;
  const std::vector<double> row{1000, 2000, 3900, 8200};
  ToleranceSettings t;
  AdcSettings a;
  a.bits = 12;
  std::vector<double> standard;
  for (double decade = 1; decade <= 1e6; decade *= 10)
    for (double v : {1.0, 1.5, 2.2, 3.3, 4.7, 6.8}) standard.push_back(v * decade);
  a.standardShunts = standard;
  const AdcResult r = f.analyse(row, t, a);
  EXPECT_TRUE(r.standardShunt);
  // The match is exact, so the result must be an entry of the list itself, not a value near one.
  EXPECT_NE(std::find(standard.begin(), standard.end(), r.shunt), standard.end());
  EXPECT_TRUE(r.suitable);
  const auto states = adcStates(row);
  // No other standard value tells every pair apart with a larger margin.
  for (double s : standard) {
    const reference::AdcVerdict v = adcVerdict(states, t, a, a.bits, t.resistorTolerance, s);
    // Only values from a hundredth of the smallest resistor to a hundred times the largest
    // compete, here 10 to 820000.
    if (v.toldApart && s >= 1000.0 / 100 && s <= 8200 * 100) {
      EXPECT_LE(v.margin, r.minMarginLsb + 1e-9);
    }
  }
  // Its figures are those of the shunt fixed at that value.
  ToleranceSettings fixed = t;
  fixed.fixedShunt = r.shunt;
  AdcSettings free = a;
  // The list is dropped so that the fixed value alone decides the shunt; the figures must then
  // agree exactly, without slack.
  free.standardShunts.reset();
  const AdcResult atValue = f.analyse(row, fixed, free);
  EXPECT_EQ(atValue.maxResistorTolerance, r.maxResistorTolerance);
  EXPECT_EQ(atValue.minAdcBits, r.minAdcBits);
  EXPECT_EQ(atValue.minMarginLsb, r.minMarginLsb);
}

TEST(AdcCodes, AStandardShuntOfARowNoneTellsApartIsThatOfItsLargestTolerance) {
  Fixture f;
  const std::vector<double> row{1000, 2200, 4700, 10000};
  ToleranceSettings t;
  t.resistorTolerance = 0.03;  // beyond what any shunt allows
  AdcSettings a;
  a.bits = 12;
  std::vector<double> standard;
  for (double decade = 1; decade <= 1e7; decade *= 10)
    for (double v : {1.0, 1.5, 2.2, 3.3, 4.7, 5.6, 6.8}) standard.push_back(v * decade);
  a.standardShunts = standard;
  const AdcResult r = f.analyse(row, t, a);
  EXPECT_TRUE(r.standardShunt);
  EXPECT_FALSE(r.suitable);
  ASSERT_GT(r.maxResistorTolerance, 0.02);
  ASSERT_TRUE(r.toleranceShunt);
  // With no suitable shunt at 3 %, the choice falls to the value that allows the largest
  // tolerance, so both reported shunts coincide.
  EXPECT_EQ(*r.toleranceShunt, r.shunt);
  // Proven at the chosen value, and no value of the searched range tells every pair apart one step above it.
  const auto states = adcStates(row);
  EXPECT_TRUE(adcVerdict(states, t, a, a.bits, r.maxResistorTolerance, r.shunt).toldApart);
  for (double s : standard)
    if (s >= 1000.0 / 100 && s <= 10000.0 * 100) {
      EXPECT_FALSE(adcVerdict(states, t, a, a.bits, r.maxResistorTolerance + 1e-5, s).toldApart) << s;
    }
}

}  // namespace
}  // namespace tarvelin
