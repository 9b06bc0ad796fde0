// The yield: a worst-case suitable row gives every sampled tester right, an overlapping one loses testers at
// the overlapping state, the figure does not depend on the threads nor change for a seed, and long rows are
// refused.
#include "analysis/yield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "analysis/code_reading.h"
#include "analysis/yield_testing.h"
#include "check/progress.h"

namespace tarvelin {
namespace {

// Runs the yield with a poll of its own that nobody cancels, so a test gets either a finished
// result or the exception of a refused row. Passing no ADC settings has the testers judged in
// volts instead of codes.
YieldResult run(const std::vector<double>& row, const ToleranceSettings& t,
                const std::optional<AdcSettings>& a, double shunt, const YieldSettings& y, int threads) {
  SilentProgress silent;
  std::atomic<bool> cancel{false};
  WorkPoll poll(silent, cancel, threads);
  return analyseYield(row, t, a, shunt, y, poll);
}

TEST(Yield, ASuitableRowGivesEveryTesterRightInBothDistributions) {
  const std::vector<double> row{1000, 2200, 4700};
  ToleranceSettings t;  // 1 %, 0.1 %
  AdcSettings a;
  a.bits = 12;
  ASSERT_GT(adcCodes(row, t, a, 1800).bands.size(), 0u);
  for (YieldDistribution d : {YieldDistribution::kUniform, YieldDistribution::kNormal}) {
    // The seed is fixed, so both distributions draw the same testers on every run of the test.
    const YieldResult adc = run(row, t, a, 1800, YieldSettings{2000, d, 7}, 2);
    EXPECT_EQ(adc.good, 2000);
    EXPECT_EQ(adc.percent, 100);
    EXPECT_FALSE(adc.mostMisread);
    const YieldResult volts = run(row, t, std::nullopt, 1800, YieldSettings{2000, d, 7}, 2);
    EXPECT_EQ(volts.good, 2000);
  }
}

TEST(Yield, AnOverlappingRowLosesTestersTheSameForAnyThreads) {
  const std::vector<double> row{1000, 1050, 2200, 4700};
  ToleranceSettings t;
  // At 5 % the 1000 resistor reaches up to 1050 and the 1050 one down to 997.5, so the two can
  // swap order and some testers must misread.
  t.resistorTolerance = 0.05;
  AdcSettings a;
  a.bits = 8;
  a.error = 1;
  a.reference = 5.0;
  a.referenceTolerance = 0.01;
  const YieldSettings y{3000, YieldDistribution::kUniform, 42};
  const YieldResult one = run(row, t, a, 1500, y, 1);
  const YieldResult many = run(row, t, a, 1500, y, 5);
  // Equal counts alone could hide a tie between states settled by thread order, so the state and
  // its count are compared too.
  EXPECT_EQ(one.good, many.good);
  EXPECT_EQ(one.mostMisread, many.mostMisread);
  EXPECT_EQ(one.mostMisreadCount, many.mostMisreadCount);
  // A yield of none or all would agree for any thread count without proving anything about the
  // draws.
  EXPECT_LT(one.good, 3000);
  EXPECT_GT(one.good, 0);
  ASSERT_TRUE(one.mostMisread);
  EXPECT_GT(one.mostMisreadCount, 0);
  EXPECT_LE(one.intervalLo, one.percent);
  EXPECT_GE(one.intervalHi, one.percent);
  // Another seed draws other testers.
  EXPECT_NE(run(row, t, a, 1500, YieldSettings{3000, YieldDistribution::kUniform, 43}, 3).good, one.good);
}

// Twelve blocks of testers on up to seven threads: the figure, the state misread most and its count are
// those the generator's stream gives for this seed (they change only with the order of the draws).
TEST(Yield, ManyBlocksGiveTheSeedsFigureOnAnyThreads) {
  const std::vector<double> row{1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 512000};
  ToleranceSettings t;
  t.resistorTolerance = 0.001;
  t.shuntTolerance = 0;
  t.analyserError = 1e-4;
  for (const int threads : {1, 2, 7}) {
    const YieldResult r =
        run(row, t, std::nullopt, 4000, YieldSettings{3000, YieldDistribution::kNormal, 9}, threads);
    EXPECT_EQ(r.good, 2625) << threads;
    EXPECT_EQ(r.mostMisread, std::optional<uint32_t>(303)) << threads;
    EXPECT_EQ(r.mostMisreadCount, 104) << threads;
  }
}

// The same in codes: an overlapping row of a 10-bit ADC with a fixed reference, its figure that of the seed.
TEST(Yield, AdcFigureOfTheSeedOnAnyThreads) {
  const std::vector<double> row{1000, 1050, 2200, 4700, 10000};
  ToleranceSettings t;
  t.resistorTolerance = 0.012;
  AdcSettings a;
  a.bits = 10;
  a.reference = 5.0;
  a.referenceTolerance = 0.01;
  a.gainError = 0.002;
  for (const int threads : {1, 4}) {
    const YieldResult r = run(row, t, a, 1500, YieldSettings{5000, YieldDistribution::kUniform, 11}, threads);
    EXPECT_EQ(r.good, 1339) << threads;
    EXPECT_EQ(r.mostMisread, std::optional<uint32_t>(30)) << threads;
    EXPECT_EQ(r.mostMisreadCount, 2943) << threads;
  }
}

// The tester's path: each conductor within [R (1 - t)(1 - d) + a, R (1 + t)(1 + d) + b] of its own class,
// drift and path, the shunt within its tolerance and drift, every range reached near both ends over the
// testers and each quantity drawn per conductor (two conductors of a tester differ).
TEST(Yield, PathDrawsStayWithinEachConductorsBoundsAndReachBothEnds) {
  const std::vector<double> row{1000, 2200, 4700};
  struct Case {
    const char* name;
    double tolerance, precise;
    uint32_t preciseConductors;
    double pathMin, pathMax, tempco, shuntTempco, temperatureMin, temperatureMax;
  };
  const Case cases[] = {
      {"path", 0, 0, 0, 0.5, 3, 0, 0, 25, 25},
      {"precise class", 0.01, 0.001, 0b010, 0, 0, 0, 0, 25, 25},
      {"drift", 0, 0, 0, 0, 0, 100, 50, -40, 85},
      {"drift at one temperature", 0, 0, 0, 0, 0, 200, 0, 85, 85},
      {"all of them", 0.01, 0.002, 0b101, 0.1, 0.2, 50, 20, -10, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToleranceSettings t;
    t.resistorTolerance = c.tolerance;
    t.shuntTolerance = 0;
    if (c.precise > 0) t.preciseTolerance = c.precise;
    t.preciseConductors = c.preciseConductors;
    t.pathMin = c.pathMin;
    t.pathMax = c.pathMax;
    t.tempco = c.tempco;
    t.shuntTempco = c.shuntTempco;
    t.temperatureMin = c.temperatureMin;
    t.temperatureMax = c.temperatureMax;
    const std::vector<SampledPath> paths = samplePaths(row, t, 1800, YieldDistribution::kUniform, 5, 20000);
    const double d = t.drift();
    const double ds = t.shuntDrift();
    for (size_t b = 0; b < row.size(); ++b) {
      const double tb = t.toleranceOf(static_cast<int>(b));
      const double lo = row[b] * (1 - tb) * (1 - d) + t.pathMin;
      const double hi = row[b] * (1 + tb) * (1 + d) + t.pathMax;
      double least = hi, most = lo;
      for (const SampledPath& p : paths) {
        least = std::min(least, p.conductors[b]);
        most = std::max(most, p.conductors[b]);
      }
      EXPECT_GE(least, lo * (1 - 1e-12)) << b;
      EXPECT_LE(most, hi * (1 + 1e-12)) << b;
      // Several quantities add up, so their extremes come together rarely: 15 % of the range at each end.
      EXPECT_LT(least, lo + 0.15 * (hi - lo)) << b;
      EXPECT_GT(most, hi - 0.15 * (hi - lo)) << b;
    }
    double shuntLeast = 1800, shuntMost = 1800;
    for (const SampledPath& p : paths) {
      shuntLeast = std::min(shuntLeast, p.shunt);
      shuntMost = std::max(shuntMost, p.shunt);
      EXPECT_NE(p.conductors[0] / row[0], p.conductors[1] / row[1]);
    }
    EXPECT_GE(shuntLeast, 1800 * (1 - ds) * (1 - 1e-12));
    EXPECT_LE(shuntMost, 1800 * (1 + ds) * (1 + 1e-12));
    if (ds > 0) {
      EXPECT_LT(shuntLeast, 1800 * (1 - 0.7 * ds));
    }
  }
}

// Path settings that cannot vary draw nothing: a range of temperatures without a tempco, a tempco at 25 °C
// alone, a precise class given to no conductor, leave the seed's figure (and every draw) as it was.
TEST(Yield, PathSettingsThatCannotVaryLeaveTheSeedsFigure) {
  const std::vector<double> row{1000, 1050, 2200, 4700, 10000};
  AdcSettings a;
  a.bits = 10;
  a.reference = 5.0;
  a.referenceTolerance = 0.01;
  a.gainError = 0.002;
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    ToleranceSettings t;
    t.resistorTolerance = 0.012;
    if (variant == 0) {
      t.temperatureMin = -40;
      t.temperatureMax = 85;
    } else if (variant == 1) {
      t.tempco = 100;
      t.shuntTempco = 50;
    } else {
      t.preciseTolerance = 0.001;
    }
    const YieldResult r = run(row, t, a, 1500, YieldSettings{5000, YieldDistribution::kUniform, 11}, 3);
    EXPECT_EQ(r.good, 1339);
    EXPECT_EQ(r.mostMisread, std::optional<uint32_t>(30));
    EXPECT_EQ(r.mostMisreadCount, 2943);
  }
}

// Precise resistors on the conductors of the tight pairs: the testers built with them read right more
// often than those of the coarse class alone.
TEST(Yield, PreciseConductorsRaiseTheYield) {
  const std::vector<double> row{1000, 1050, 2200, 4700};
  ToleranceSettings t;
  t.resistorTolerance = 0.02;
  AdcSettings a;
  a.bits = 10;
  const YieldSettings y{4000, YieldDistribution::kUniform, 3};
  const YieldResult coarse = run(row, t, a, 1500, y, 2);
  t.preciseTolerance = 0.001;
  t.preciseConductors = 0b1111;
  const YieldResult precise = run(row, t, a, 1500, y, 2);
  EXPECT_LT(coarse.good, 4000);
  EXPECT_GT(precise.good, coarse.good);
}

// The three outcomes, against a literal reading of every state: exact testers (no tolerance, no error) with
// a path in series that the thresholds and bands, made for 1 % resistors and no path, do not know. Each
// state's code is read as the checked decoder reads it: its own state, none (between bands) or another
// state; a tester with some other state is misread, else one with some none is flagged. As the path grows
// the testers go from right to flagged to misread, and the yield says so for each path.
TEST(Yield, ThreeOutcomesOfTestersTheThresholdsWereNotMadeFor) {
  const std::vector<double> row{1000, 2200, 4700};
  ToleranceSettings model;
  model.resistorTolerance = 0.01;
  model.shuntTolerance = 0;
  AdcSettings a;
  a.bits = 10;
  a.error = 0;
  a.firmwareBands = true;
  const double shunt = 1800;
  const AdcCodes codes = adcCodes(row, model, a, shunt);
  ToleranceSettings exact = model;
  exact.resistorTolerance = 0;
  int seen[3] = {0, 0, 0};  // right, flagged, misread
  for (double path = 0; path <= 400; path += 2.5) {
    SCOPED_TRACE(path);
    exact.pathMin = exact.pathMax = path;
    int outcome = 0;
    for (uint32_t mask = 1; mask < 8; ++mask) {
      // The sums of reciprocals as the yield adds them: the lowest conductor last.
      double sum = 0;
      for (int b = 2; b >= 0; --b)
        if (mask >> b & 1u) sum += 1 / (row[static_cast<size_t>(b)] + path);
      const double x = 1024 * shunt / (shunt + 1 / sum);
      const std::optional<size_t> state = checkedState(codes, adcCode(x, a.bits));
      if (!state)
        outcome = std::max(outcome, 1);
      else if (codes.bands[*state].mask != mask)
        outcome = 2;
    }
    ++seen[outcome];
    SilentProgress silent;
    std::atomic<bool> cancel{false};
    WorkPoll poll(silent, cancel, 2);
    const YieldResult r = analyseYieldAgainst(row, exact, model, a, shunt,
                                              YieldSettings{3, YieldDistribution::kUniform, 1}, poll);
    EXPECT_TRUE(r.bands);
    EXPECT_EQ(r.good, outcome == 0 ? 3 : 0);
    EXPECT_EQ(r.flagged, outcome == 1 ? 3 : 0);
    EXPECT_EQ(r.misread, outcome == 2 ? 3 : 0);
    EXPECT_EQ(r.flaggedPercent, outcome == 1 ? 100 : 0);
    // The thresholds alone read every code as some state: no tester is flagged.
    AdcSettings plain = a;
    plain.firmwareBands = false;
    const YieldResult p = analyseYieldAgainst(row, exact, model, plain, shunt,
                                              YieldSettings{3, YieldDistribution::kUniform, 1}, poll);
    EXPECT_FALSE(p.bands);
    EXPECT_EQ(p.flagged, 0);
    EXPECT_EQ(p.misread, 3 - p.good);
    EXPECT_GE(p.misread, r.misread);
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

// Testers of the settings the thresholds were made for never read outside their bands: with the bands
// checked a suitable row stays at every tester right and an overlapping one keeps its figure, its losses
// all misread (a reading in the overlap lies in the band of the state the thresholds give it).
TEST(Yield, HealthyTestersAreNeverFlagged) {
  const std::vector<double> row{1000, 1050, 2200, 4700, 10000};
  ToleranceSettings t;
  t.resistorTolerance = 0.012;
  AdcSettings a;
  a.bits = 10;
  a.reference = 5.0;
  a.referenceTolerance = 0.01;
  a.gainError = 0.002;
  a.firmwareBands = true;
  const YieldResult r = run(row, t, a, 1500, YieldSettings{5000, YieldDistribution::kUniform, 11}, 3);
  EXPECT_EQ(r.good, 1339);
  EXPECT_EQ(r.flagged, 0);
  EXPECT_EQ(r.misread, 5000 - 1339);
  EXPECT_EQ(r.mostMisread, std::optional<uint32_t>(30));
  const YieldResult suitable = run({1000, 2200, 4700}, ToleranceSettings{}, a, 1800,
                                   YieldSettings{2000, YieldDistribution::kNormal, 7}, 2);
  EXPECT_EQ(suitable.good, 2000);
  EXPECT_EQ(suitable.flagged + suitable.misread, 0);
}

TEST(Yield, WilsonIntervalAndRefusal) {
  const ShareInterval none = wilsonInterval(0, 10);
  // With no successes the upper end is z²/(n + z²): 3.8415 / 13.8415 = 0.27753 for z = 1.96.
  EXPECT_DOUBLE_EQ(none.lo, 0);
  EXPECT_NEAR(none.hi, 0.27753, 1e-5);
  const ShareInterval half = wilsonInterval(50, 100);
  EXPECT_NEAR(half.lo, 0.40383, 1e-5);
  EXPECT_NEAR(half.hi, 0.59617, 1e-5);
  // Twenty resistors are the longest row accepted; the refusal of 21 names the count.
  EXPECT_FALSE(yieldRefusal(20));
  ASSERT_TRUE(yieldRefusal(21));
  EXPECT_NE(yieldRefusal(21)->find("21"), std::string::npos);
  EXPECT_THROW(
      run(std::vector<double>(21, 1000.0), ToleranceSettings{}, std::nullopt, 100, YieldSettings{}, 1),
      std::invalid_argument);
}

TEST(Yield, StopsOnCancel) {
  SilentProgress silent;
  // Set before the work starts, so the exception does not depend on timing.
  std::atomic<bool> cancel{true};
  WorkPoll poll(silent, cancel, 2);
  EXPECT_THROW(analyseYield({1000, 2200, 4700, 10000}, ToleranceSettings{}, AdcSettings{}, 1800,
                            YieldSettings{}, poll),
               RunCancelled);
}

}  // namespace
}  // namespace tarvelin
